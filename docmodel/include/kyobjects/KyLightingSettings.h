// Every lighting value of a document except the sun's own (CKySun): which sources light the
// scene, the sky, global illumination, lighting channels, fog and the four backgrounds.
// Plain value, copyable and comparable. CKyDoc holds one and exposes each value through its
// named operations; lighting schemes and presets write them all at once.
#pragma once

#include "KyBackground.h"

#include <array>
#include <string>

struct KyLightingSettings {
    // Sources: 1 on, 0 off.
    int m_SunOn = 1;
    int m_SkyOn = 1;
    // 1 automatic physical sky (from the sun), 2 HDR image (m_HdrFilename), 3 colour and image
    // (background target 3), 4 image (older documents; the lighting tab turns it into 3 with
    // the sky's background image on).
    int m_SkyType = 1;
    // The sky is seen directly / in reflections (1) or only lights the scene (0).
    int m_SkyVisibilityOn = 1;
    int m_SkyReflectedOn = 1;
    // 1: "Studio Brightness": the sky is scaled so an indoor-like exposure results.
    int m_SkyStudioOn = 0;
    // Artificial lights (luminaires and every CKyLight of the document).
    int m_LuminairesOn = 1;

    // Sky type 2: the HDR image lighting the scene, found with CKyToolkit::FindFile; its
    // intensity multiplier and its blur 0 (sharp) ... 1 (fully diffuse; larger values stay 1).
    std::u16string m_HdrFilename;
    float m_HdrIntensity = 1.0f;
    float m_HdrBlur = 0.0f;
    // Sky type 1: intensity multiplier of the physical sky and saturation of its colour
    // (1 = physical, 0 = grey).
    float m_SkyIntensity = 1.0f;
    float m_SkylightSaturation = 1.0f;
    // Lighting channel 0 ... 7 of the sky's light.
    int m_SkyChannel = 0;

    // Indirect lighting: 0 off, 1 interior (more bounces, finer gathering), 2 exterior.
    int m_IndirectLightingOn = 2;
    // Diffuse bounces 1 ... 4 of indirect light.
    int m_NumIndirectBounces = 2;
    // Standard engine ambient estimate: 1 high, 2 medium, 3 low quality; and its multiplier.
    int m_AmbientType = 2;
    float m_AmbientMultiplier = 1.0f;
    // 1: glossy reflections are sampled (Monte Carlo) rather than approximated.
    int m_MonteCarloReflectionsOn = 0;
    // 1: no caustics (light through or off specular surfaces lights nothing).
    int m_CausticsDisabled = 0;
    // 1: transparent objects do not make the image's alpha transparent.
    int m_NoTransparentAlpha = 0;
    // 1: window openings become daylight portals automatically.
    int m_AutoDaylightPortalsOn = 0;
    // Maximum depth of specular reflection and refraction paths, 0 ... 100.
    int m_ReflectiveBounces = 6;
    int m_RefractiveBounces = 8;
    // Artificial lights sampled per pixel and pass, 1 ... 10000.
    int m_LightsPerPass = 1;
    // How much a surface's colour tints the indirect light it passes on: 0 none ... 1 full.
    float m_ColorBleed = 1.0f;

    // Lighting channels in use, 1 ... 8; names of channels 0 ... 7 and of the background (8).
    int m_NumLightingChannels = 1;
    std::array<std::u16string, 9> m_ChannelNames = {u"Channel 1", u"Channel 2", u"Channel 3", u"Channel 4",
                                                    u"Channel 5", u"Channel 6", u"Channel 7", u"Channel 8",
                                                    u"Background"};
    // Lighting channel 0 ... 7 into which glowing materials emit.
    int m_GlowChannel = 0;

    // Fog (participating medium filling the scene), used by the path-tracing engines.
    int m_FogEnabled = 0;
    float m_FogDensity = 0.05f;          // scattering 0 ... 1 (per metre, scaled)
    float m_FogAbsorption = 0.0f;        // absorption 0 ... 1
    float m_FogScatterDirection = 0.0f;  // -1 back ... 0 even ... 1 forward scattering
    float m_FogColor[3] = {1.0f, 1.0f, 1.0f};

    // Whether each target has its own background:
    // visible: 0 the sky, nonzero its own (m_Backgrounds[0]);
    // reflected: 0 the sky, 2 same as visible, other its own (m_Backgrounds[1]);
    // refracted: 0 same as visible, 2 the sky, other its own (m_Backgrounds[2]).
    int m_CustomVisibleSkyOn = 0;
    int m_CustomReflectedSkyOn = 0;
    int m_CustomRefractedSkyOn = 0;
    // 0 visible, 1 reflected, 2 refracted, 3 the sky's colour-and-image / HDR background.
    std::array<KyBackground, 4> m_Backgrounds{};

    bool operator==(const KyLightingSettings&) const = default;
};
