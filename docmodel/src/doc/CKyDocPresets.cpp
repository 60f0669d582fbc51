// The built-in lighting presets (docs/lighting-presets.md describes them for users).
#include "kyobjects/CKyDoc.h"

namespace {

void setSolidBackground(KyBackground& bg, float r, float g, float b)
{
    bg.m_Type = 0;
    bg.m_UseImage = 0;
    bg.m_ColorType = 0;
    bg.m_Colors[0][0] = r;
    bg.m_Colors[0][1] = g;
    bg.m_Colors[0][2] = b;
    bg.m_Multiplier = 1.0f;
}

// The switches a preset sets; a negative sky type leaves the sky type as it is.
struct PresetSwitches {
    int code;
    int sun, sky, skyType, studio, luminaires, indirect, bounces, ambient, autoPortals, customVisibleSky;
};

constexpr PresetSwitches kPresetSwitches[] = {
    // An object on a seamless grey backdrop: soft light from a bright gradient dome.
    {CKyDoc::kPresetStudio, 0, 1, 3, 1, 1, 2, 2, 1, 0, 0},
    // Daylight outdoors: sun and physical sky, one exterior indirect bounce set.
    {CKyDoc::kPresetExterior, 1, 1, 1, 0, 0, 2, 2, 2, 0, 0},
    // Rooms lit by the daylight entering through their windows.
    {CKyDoc::kPresetInteriorDaylight, 1, 1, 1, 0, 0, 1, 4, 1, 1, 0},
    // Rooms at night, lit by their own lights; windows show a dark night background.
    {CKyDoc::kPresetInteriorLighting, 0, 0, -1, 0, 1, 1, 3, 1, 0, 1},
};

}  // namespace

int CKyDoc::SetLightingFromPreset(int preset)
{
    const int code = preset == -1 ? m_LightingPreset : preset;
    const PresetSwitches* switches = nullptr;
    for (const PresetSwitches& p : kPresetSwitches)
        if (p.code == code)
            switches = &p;
    if (!switches)
        return 0;

    KyLightingSettings& L = m_L;
    // Common to every preset: the sky is seen and reflected where it lights, every target
    // shows the sky (or what the sky shows), physical strengths.
    L.m_SkyVisibilityOn = 1;
    L.m_SkyReflectedOn = 1;
    L.m_CustomReflectedSkyOn = 0;
    L.m_CustomRefractedSkyOn = 0;
    L.m_SkyIntensity = 1.0f;
    L.m_SkylightSaturation = 1.0f;
    L.m_AmbientMultiplier = 1.0f;
    m_Sun.SetIntensity(1.0f);
    m_Sun.SetHighlight(1.0f);

    L.m_SunOn = switches->sun;
    L.m_SkyOn = switches->sky;
    if (switches->skyType >= 0)
        L.m_SkyType = switches->skyType;
    L.m_SkyStudioOn = switches->studio;
    L.m_LuminairesOn = switches->luminaires;
    L.m_IndirectLightingOn = switches->indirect;
    L.m_NumIndirectBounces = switches->bounces;
    L.m_AmbientType = switches->ambient;
    L.m_AutoDaylightPortalsOn = switches->autoPortals;
    L.m_CustomVisibleSkyOn = switches->customVisibleSky;

    switch (code) {
    case kPresetStudio: {
        KyBackground& sky = L.m_Backgrounds[3];
        sky.m_Type = 0;
        sky.m_UseImage = 0;
        sky.m_ColorType = 1;
        const float bottom[3] = {0.35f, 0.35f, 0.35f};
        const float top[3] = {0.9f, 0.9f, 0.9f};
        for (int c = 0; c < 3; ++c) {
            sky.m_Colors[0][c] = bottom[c];
            sky.m_Colors[1][c] = 0.5f * (bottom[c] + top[c]);
            sky.m_Colors[2][c] = top[c];
        }
        sky.m_GradientAngles[0] = -0.2f;
        sky.m_GradientAngles[1] = 0.4f;
        sky.m_GradientAngles[2] = 1.5707964f;
        sky.m_Multiplier = 1.0f;
        break;
    }
    case kPresetExterior:
        m_Sun.SetCloudiness(0.0f);
        break;
    case kPresetInteriorLighting:
        setSolidBackground(L.m_Backgrounds[0], 0.02f, 0.025f, 0.04f);
        break;
    default:
        break;
    }
    m_LightingPreset = code;
    m_LightingPresetName[0] = 0;
    return 1;
}
