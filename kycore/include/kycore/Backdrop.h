// What a ray sees where nothing stands: a solid colour or a two- or three-colour vertical
// gradient, optionally overlaid with a picture projected onto the surroundings (planar across
// the camera's view, cylindrical round the horizon, or spherical), all scaled by a multiplier.
// Colours (and 8- and 16-bit pictures) have no unit of their own: a value of 1 is
// colourLuminance cd/m^2. HDR and EXR pictures keep theirs (EnvironmentMap::whiteLuminance). Used for the colour-and-image sky, for the HDR sky and for the
// backgrounds of each ray kind. A value type; const members are safe from any thread.
#pragma once

#include "kycore/EnvironmentMap.h"

#include <array>
#include <memory>

namespace kycore {

struct Backdrop {
    enum class Gradient { Solid = 0, TwoColour = 1, ThreeColour = 2 };
    enum class Projection { Planar = 0, Cylindrical = 1, Spherical = 2 };

    // The camera frame that a planar picture spans: the picture fills the view.
    struct View {
        Vec3 forward{0.0f, 1.0f, 0.0f};
        Vec3 right{1.0f, 0.0f, 0.0f};
        Vec3 up{0.0f, 0.0f, 1.0f};
        float tanHalfWidth = 1.0f;
        float tanHalfHeight = 1.0f;
    };

    struct Picture {
        std::shared_ptr<const EnvironmentMap> map;  // lat-long for spherical, the picture itself otherwise
        Projection projection = Projection::Spherical;
        float rotation = 0.0f;                      // azimuth, radians
        float bottom = -0.5f * kPi, top = 0.5f * kPi;  // cylinder elevations, radians
        float width = 2.0f * kPi;                   // cylinder's azimuth span, radians
        float xScale = 1.0f, yScale = 1.0f, xOffset = 0.0f, yOffset = 0.0f;  // planar
    };

    Gradient gradient = Gradient::Solid;
    std::array<Rgb, 3> colours{};           // 0 bottom (the solid colour), 1 middle, 2 top
    std::array<float, 3> angles{0.0f, 0.0f, 0.0f};  // elevations of the colours, radians
    float multiplier = 1.0f;
    float colourLuminance = 1.0f;           // cd/m^2 of a colour of 1
    Picture picture;                        // used when picture.map is set and not empty
    View view;

    // Radiance in cd/m^2 arriving from direction (unit, away from the scene).
    Rgb radiance(const Vec3& direction) const;
    // The gradient alone (without multiplier) at an elevation in radians.
    Rgb gradientColour(float elevation) const;
    // cd/m^2 of a picture value of 1, the multiplier included.
    float pictureScale() const;
    // True when the picture covers the whole sphere (a spherical picture).
    bool coversSphere() const;

private:
    bool pictureColour(const Vec3& direction, Rgb& out) const;
};

}  // namespace kycore
