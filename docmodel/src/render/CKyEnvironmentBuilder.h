// Turns a document's sun, sky and background values into the kernel's scene environment
// (kycore::SceneEnvironment): the sun from CKyToolkit::SolarAngleCalculator or its given angles
// turned by North, the automatic, HDR or colour-and-image sky, and the visible, reflected and
// refracted backgrounds. Pictures are found with CKyToolkit::FindPath; one that cannot be found
// or read is left out (an HDR sky without its file casts no light). Called on the thread that
// prepares a render; the result is immutable and shared with the render threads.
#pragma once

#include "CKyDoc.h"
#include "CKyToolkit.h"
#include "kycore/DaylightSky.h"
#include "kycore/HdrFiles.h"
#include "kycore/SceneEnvironment.h"

#include <memory>

class CKyEnvironmentBuilder {
public:
    // Luminance in cd/m^2 of an HDR picture value of 1 when its file states none.
    static constexpr float kHdrUnitCandela = kycore::kFileWhiteLuminance;
    // Colours and 8-bit pictures of skies and backgrounds have no unit of their own: a colour of
    // 1 (times its multiplier) is as bright as a white diffuse card lying in the daylight that
    // is on (the sun's and the automatic sky's horizontal illuminance over pi), so a backdrop
    // shows as its own colour beside the lit scene. Without daylight 1 is this many cd/m^2.
    static constexpr float kNightColourLuminance = 1.0f;
    static float ColourLuminance(const kycore::DaylightSky& daylight, bool sunOn, bool skyOn);

    // view: the camera frame that planar pictures fill.
    static std::shared_ptr<const kycore::SceneEnvironment> Build(const CKyDoc& doc, const CKyToolkit& toolkit,
                                                                 const kycore::Backdrop::View& view = {});
    // Unit vector toward the sun in the drawing (+Z up, +Y the drawing's north before North).
    static kycore::Vec3 SunDirection(const CKySun& sun);
    // The blur of an HDR (0 sharp .. 1 fully diffuse) as a standard deviation in radians.
    static float BlurSigma(float blur);
};
