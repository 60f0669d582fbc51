#include "kycore/ToneMapper.h"

namespace kycore {

ToneMapper::ToneMapper(const ToneSettings& settings, float adaptationLuminance)
{
    const float la = adaptationLuminance > 0.0f ? adaptationLuminance : 1.0f;
    const float brightness = std::clamp(settings.brightness, -1.0f, 1.0f);
    m_scale = 0.18f / la * std::exp2(2.0f * brightness);
    // White point: luminance (after exposure) that maps to display white.
    const float burn = std::clamp(settings.burn, -1.0f, 1.0f);
    const float white = std::exp2(4.0f * (1.0f - burn)) * 0.5f + 0.5f;
    m_invWhite2 = 1.0f / (white * white);
    m_saturation = std::max(0.0f, settings.saturation);
}

}  // namespace kycore
