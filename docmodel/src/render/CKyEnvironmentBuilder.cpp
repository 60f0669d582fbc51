/*
 * Turns a document's sun, sky and background settings into the SceneEnvironment used for
 * rendering. Build first sets up the daylight, whose brightness gives the luminance for colour
 * backgrounds, then the sky, then what is visible, reflected and refracted. The backdrops are made
 * by makeBackdrop, with pictures found through the toolkit. A picture that cannot be loaded is
 * left out and does not stop the build.
 */
#include "render/CKyEnvironmentBuilder.h"

using namespace kycore;

namespace {

// Returns null for an empty name, a file not found and a failed load alike. The error text is
// dropped, so callers cannot tell these cases apart.
std::shared_ptr<const EnvironmentMap> loadPicture(const CKyToolkit& toolkit, const std::u16string& name)
{
    if (name.empty())
        return nullptr;
    const std::filesystem::path path = toolkit.FindPath(name);
    if (path.empty())
        return nullptr;
    auto map = std::make_shared<EnvironmentMap>();
    std::string error;
    if (!map->load(path, error))
        return nullptr;
    return map;
}

std::shared_ptr<const Backdrop> makeBackdrop(const KyBackground& bg, const CKyToolkit& toolkit, const Backdrop::View& view,
                                             bool forceSpherical, float colourLuminance)
{
    auto b = std::make_shared<Backdrop>();
    b->view = view;
    // A negative multiplier becomes 0 and a NaN or infinite one becomes 1, so a damaged setting
    // cannot spread through the rendered values.
    b->multiplier = std::isfinite(bg.m_Multiplier) ? std::max(bg.m_Multiplier, 0.0f) : 1.0f;
    b->colourLuminance = colourLuminance;
    if (bg.m_Type == 2 || bg.m_Type == 3) {
        // An HDR picture over black, in the luminances its file states (kycore/HdrFiles.h).
        auto map = loadPicture(toolkit, bg.m_HdrFile);
        if (map) {
            EnvironmentMap adjusted = map->adjusted(1.0f, std::max(bg.m_HdrSaturation, 0.0f));
            const float sigma = CKyEnvironmentBuilder::BlurSigma(bg.m_HdrBlur);
            // Blurring is skipped when sigma is 0, which leaves the adjusted picture as it is.
            b->picture.map = std::make_shared<const EnvironmentMap>(sigma > 0.0f ? adjusted.blurred(sigma) : adjusted);
        }
        b->colours[0] = Rgb(0.0f);
        b->picture.rotation = bg.m_HdrRotation;
        b->picture.projection = (bg.m_Type == 2 || forceSpherical) ? Backdrop::Projection::Spherical
            : (bg.m_Projection == 1 ? Backdrop::Projection::Cylindrical : Backdrop::Projection::Planar);
    } else {
        // The stored number is clamped before the cast, because a value outside the enumeration
        // would select no gradient.
        b->gradient = static_cast<Backdrop::Gradient>(std::clamp(bg.m_ColorType, 0, 2));
        for (int i = 0; i < 3; ++i) {
            b->colours[static_cast<size_t>(i)] = Rgb(bg.m_Colors[i][0], bg.m_Colors[i][1], bg.m_Colors[i][2]);
            b->angles[static_cast<size_t>(i)] = bg.m_GradientAngles[i];
        }
        // Type 1 (older documents) is a colour background with its picture on.
        if (bg.m_UseImage || bg.m_Type == 1) {
            b->picture.map = loadPicture(toolkit, bg.m_ImageFile);
            b->picture.rotation = bg.m_ImageRotation;
            b->picture.projection = forceSpherical ? Backdrop::Projection::Spherical
                                                   : static_cast<Backdrop::Projection>(std::clamp(bg.m_Projection, 0, 2));
        }
    }
    // These placement values apply to both kinds of background, so they are set after the
    // branches.
    b->picture.bottom = bg.m_ImageAngles[0];
    b->picture.top = bg.m_ImageAngles[1];
    b->picture.width = bg.m_WidthAngle;
    b->picture.xScale = bg.m_XScale;
    b->picture.yScale = bg.m_YScale;
    b->picture.xOffset = bg.m_XOffset;
    b->picture.yOffset = bg.m_YOffset;
    return b;
}

}  // namespace

float CKyEnvironmentBuilder::ColourLuminance(const DaylightSky& daylight, bool sunOn, bool skyOn)
{
    // A white card lying in the open: the horizontal illuminance of the daylight that is on,
    // over pi.
    float lux = 0.0f;
    // The z component of the direction is the sine of the sun's altitude, which converts
    // illuminance facing the sun to that on level ground. A sun below the horizon adds nothing.
    // With 100000 lux at z = 0.5 and 10000 from the sky, the sum is 60000 and the result about
    // 19099.
    if (sunOn && daylight.sun().isLit())
        lux += daylight.sun().normalIlluminance().luminance() * std::max(0.0f, daylight.sun().direction().z);
    if (skyOn)
        lux += daylight.skyIlluminance().luminance();
    const float white = lux * kInvPi;
    // The night value is the lower limit and also replaces a result that is not finite, so colour
    // backgrounds do not turn black when no daylight is on.
    return std::isfinite(white) && white > kNightColourLuminance ? white : kNightColourLuminance;
}

float CKyEnvironmentBuilder::BlurSigma(float blur)
{
    // Maps 0 to 1 onto 0 to a quarter turn in radians: 0.2 gives about 0.314. Values outside are
    // clamped and non-finite ones mean no blur.
    return std::isfinite(blur) ? std::clamp(blur, 0.0f, 1.0f) * 0.5f * kPi : 0.0f;
}

Vec3 CKyEnvironmentBuilder::SunDirection(const CKySun& sun)
{
    float azimuth = sun.Azimuth(), altitude = sun.Altitude();
    // Unless the angles were given directly, the stored ones serve only as initial values and are
    // replaced by those calculated from date, time and place.
    if ((sun.Flags() & CKySun::kAnglesGivenDirectly) == 0)
        CKyToolkit::SolarAngleCalculator(sun.Date(), sun.Time(), sun.DaylightTime(), sun.Latitude(), sun.Longitude(),
                                         sun.TimeZone(), azimuth, altitude);
    const float a = azimuth + sun.North();
    // Azimuth runs from +y towards +x: at altitude 0, an azimuth of 0 gives (0, 1, 0) and a
    // quarter turn gives (1, 0, 0).
    return normalize(Vec3{std::cos(altitude) * std::sin(a), std::cos(altitude) * std::cos(a), std::sin(altitude)});
}

std::shared_ptr<const SceneEnvironment> CKyEnvironmentBuilder::Build(const CKyDoc& doc, const CKyToolkit& toolkit,
                                                                     const Backdrop::View& view)
{
    const KyLightingSettings& l = doc.LightingSettings();
    const CKySun& sun = *doc.Sun();
    SceneEnvironment::Setup setup;
    // Type 4 is handled as type 3 with the picture switched on, so the later tests need only 1, 2
    // and 3.
    const int skyType = l.m_SkyType == 4 ? 3 : l.m_SkyType;
    setup.skyOn = l.m_SkyOn != 0;
    setup.sunOn = l.m_SunOn != 0;
    setup.skyChannel = l.m_SkyChannel;
    setup.sunChannel = sun.Channel();
    setup.sunHighlight = sun.Highlight();
    setup.skyVisible = l.m_SkyVisibilityOn != 0;
    setup.skyReflected = l.m_SkyReflectedOn != 0;

    // The daylight model provides the sun even when another sky lights the scene.
    DaylightSettings daylight;
    daylight.sunDirection = SunDirection(sun);
    daylight.cloudiness = sun.Cloudiness();
    daylight.sunIntensity = sun.Intensity();
    daylight.skyIntensity = l.m_SkyIntensity;
    daylight.skySaturation = l.m_SkylightSaturation;
    daylight.studioBrightness = l.m_SkyStudioOn != 0;
    auto sky = std::make_shared<const DaylightSky>(daylight);
    if (skyType == 1 || setup.sunOn)
        setup.daylight = sky;
    // The sky's share counts only when the daylight model is the sky and is on; under an HDR or
    // colour sky only the sun contributes.
    const float colourLuminance = ColourLuminance(*sky, setup.sunOn, skyType == 1 && setup.skyOn);
    if (skyType == 2) {
        // A copy, as the document is const and the fields below are overridden for this build
        // alone.
        KyBackground hdr = l.m_Backgrounds[3];
        hdr.m_Type = 2;
        // The sky's HDR as the sky form stores it (background 3), else the document's sky file.
        if (hdr.m_HdrFile.empty())
            hdr.m_HdrFile = l.m_HdrFilename;
        hdr.m_HdrBlur = l.m_HdrBlur;
        hdr.m_Multiplier = l.m_HdrIntensity;
        auto backdrop = makeBackdrop(hdr, toolkit, view, true, colourLuminance);
        // An HDR that does not cover the whole sphere, for instance because it failed to load,
        // gives no backdrop, and the sky is then switched off below.
        setup.skyBackdrop = backdrop->coversSphere() ? backdrop : nullptr;
    } else if (skyType == 3) {
        KyBackground colour = l.m_Backgrounds[3];
        if (l.m_SkyType == 4)
            colour.m_UseImage = 1;
        colour.m_Type = 0;
        setup.skyBackdrop = makeBackdrop(colour, toolkit, view, false, colourLuminance);
    }
    if (skyType != 1) {
        // The sky is the HDR or colour one; the daylight only lends its sun.
        setup.daylightIsSky = false;
        if (!setup.skyBackdrop)
            setup.skyOn = false;
    }

    auto own = [&](int target) {
        // Target 1, the reflected background, is forced to a spherical projection; the other two
        // keep the one they were set to.
        return SceneEnvironment::Background{false, makeBackdrop(l.m_Backgrounds[static_cast<size_t>(target)], toolkit, view, target == 1, colourLuminance)};
    };
    const SceneEnvironment::Background skyBg{true, nullptr};
    // The visible background must be settled first, since the other two may copy it. Their codes
    // differ: for reflection 0 means the sky and 2 the visible background, for refraction it is
    // the reverse. Any other value selects the background's own settings.
    setup.visible = l.m_CustomVisibleSkyOn == 0 ? skyBg : own(0);
    setup.reflected = l.m_CustomReflectedSkyOn == 0 ? skyBg : (l.m_CustomReflectedSkyOn == 2 ? setup.visible : own(1));
    setup.refracted = l.m_CustomRefractedSkyOn == 0 ? setup.visible : (l.m_CustomRefractedSkyOn == 2 ? skyBg : own(2));
    return std::make_shared<const SceneEnvironment>(std::move(setup));
}
