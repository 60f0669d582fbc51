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

}  // namespace

int CKyDoc::SetLightingFromPreset(int preset)
{
    const int code = preset == -1 ? m_LightingPreset : preset;
    if (code != kPresetStudio && code != kPresetExterior && code != kPresetInteriorDaylight &&
        code != kPresetInteriorLighting)
        return 0;

    KyLightingSettings& L = m_L;
    // Common to every preset: the sky is seen and reflected where it lights, every target
    // shows the sky (or what the sky shows), physical strengths.
    L.m_SkyVisibilityOn = 1;
    L.m_SkyReflectedOn = 1;
    L.m_CustomVisibleSkyOn = 0;
    L.m_CustomReflectedSkyOn = 0;
    L.m_CustomRefractedSkyOn = 0;
    L.m_SkyIntensity = 1.0f;
    L.m_SkylightSaturation = 1.0f;
    L.m_AmbientMultiplier = 1.0f;
    m_Sun.SetIntensity(1.0f);
    m_Sun.SetHighlight(1.0f);

    switch (code) {
    case kPresetStudio: {
        // An object on a seamless grey backdrop: soft light from a bright gradient dome.
        L.m_SunOn = 0;
        L.m_SkyOn = 1;
        L.m_SkyType = 3;
        L.m_SkyStudioOn = 1;
        L.m_LuminairesOn = 1;
        L.m_IndirectLightingOn = 2;
        L.m_NumIndirectBounces = 2;
        L.m_AmbientType = 1;
        L.m_AutoDaylightPortalsOn = 0;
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
        // Daylight outdoors: sun and physical sky, one exterior indirect bounce set.
        L.m_SunOn = 1;
        L.m_SkyOn = 1;
        L.m_SkyType = 1;
        L.m_SkyStudioOn = 0;
        L.m_LuminairesOn = 0;
        L.m_IndirectLightingOn = 2;
        L.m_NumIndirectBounces = 2;
        L.m_AmbientType = 2;
        L.m_AutoDaylightPortalsOn = 0;
        m_Sun.SetCloudiness(0.0f);
        break;
    case kPresetInteriorDaylight:
        // Rooms lit by the daylight entering through their windows.
        L.m_SunOn = 1;
        L.m_SkyOn = 1;
        L.m_SkyType = 1;
        L.m_SkyStudioOn = 0;
        L.m_LuminairesOn = 0;
        L.m_IndirectLightingOn = 1;
        L.m_NumIndirectBounces = 4;
        L.m_AmbientType = 1;
        L.m_AutoDaylightPortalsOn = 1;
        break;
    case kPresetInteriorLighting:
        // Rooms at night, lit by their own lights; windows show a dark night background.
        L.m_SunOn = 0;
        L.m_SkyOn = 0;
        L.m_SkyStudioOn = 0;
        L.m_LuminairesOn = 1;
        L.m_IndirectLightingOn = 1;
        L.m_NumIndirectBounces = 3;
        L.m_AmbientType = 1;
        L.m_AutoDaylightPortalsOn = 0;
        L.m_CustomVisibleSkyOn = 1;
        setSolidBackground(L.m_Backgrounds[0], 0.02f, 0.025f, 0.04f);
        break;
    }
    m_LightingPreset = code;
    m_LightingPresetName[0] = 0;
    return 1;
}
