/*
 * Holds one colour in two forms and draws the gradient pictures that let a user pick it. Setting
 * either form derives the other at once, so a reader of either gets the same colour. The draw
 * methods take the current colour, sweep one or two components across the picture and convert each
 * step to bytes. Their pictures live in buffers owned by the model: a returned pointer is good
 * until the same bar is drawn at another size, and drawing again at the same size overwrites the
 * pixels.
 */
#include "lighting/KyColorPicker/CColorPickerNative.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KyColorPicker {

namespace {

// Bytes go out blue, green, red, the reverse of the float order.
void PutPixel(std::uint8_t* p, const float* rgb) {
    p[0] = CColorPickerNative::ToByte(rgb[2]);
    p[1] = CColorPickerNative::ToByte(rgb[1]);
    p[2] = CColorPickerNative::ToByte(rgb[0]);
}

// The colour of sector i at fraction f of a hue, for a saturation other than 0.
inline void SectorToRGB(int i, float f, float saturation, float value, float* rgb) {
    // p is the weakest component, q falls and t rises as f goes from 0 to 1. Hue 90 with
    // saturation and value 1 gives sector 1 and f 0.5, so p is 0, q is 0.5 and the colour is (0.5,
    // 1, 0).
    const float p = value * (1.0f - saturation);
    const float q = value * (1.0f - saturation * f);
    const float t = value * (1.0f - saturation * (1.0f - f));
    switch (i) {
    case 0: rgb[0] = value; rgb[1] = t; rgb[2] = p; break;
    case 1: rgb[0] = q; rgb[1] = value; rgb[2] = p; break;
    case 2: rgb[0] = p; rgb[1] = value; rgb[2] = t; break;
    case 3: rgb[0] = p; rgb[1] = q; rgb[2] = value; break;
    case 4: rgb[0] = t; rgb[1] = p; rgb[2] = value; break;
    case 5: rgb[0] = value; rgb[1] = p; rgb[2] = q; break;
    default: break;
    }
}

struct Sector {
    int i;
    float f;
};

inline Sector SectorOf(float hue) {
    // Six sectors of 60 degrees: hue 200 gives 3.33, so sector 3 and fraction 0.33. A negative hue
    // floors to sector -1, for which SectorToRGB writes nothing.
    const float h = hue / 60.0f;
    const int i = static_cast<int>(std::floor(h));
    return {i, h - static_cast<float>(i)};
}

}  // namespace

CColorPickerNative::CColorPickerNative() = default;
CColorPickerNative::~CColorPickerNative() = default;

void CColorPickerNative::GetRGB(float* rgb) const { std::copy(m_Rgb, m_Rgb + 3, rgb); }

void CColorPickerNative::SetRGB(const float* rgb) {
    std::copy(rgb, rgb + 3, m_Rgb);
    // m_Hsv is passed with its old contents on purpose: RGBtoHSV leaves the hue entry alone for a
    // grey, which is how the previous hue survives.
    RGBtoHSV(m_Rgb, m_Hsv);
}

void CColorPickerNative::GetHSV(float* hsv) const { std::copy(m_Hsv, m_Hsv + 3, hsv); }

void CColorPickerNative::SetHSV(const float* hsv) {
    // The hue is stored even when saturation or value is 0, where RGB alone could not bring it
    // back.
    std::copy(hsv, hsv + 3, m_Hsv);
    HSVtoRGB(m_Hsv, m_Rgb);
}

void CColorPickerNative::HSVtoRGB(const float* hsv, float* rgb) {
    const float saturation = hsv[1];
    const float value = hsv[2];
    if (saturation == 0.0f) {
        rgb[0] = rgb[1] = rgb[2] = value;
        return;
    }
    const Sector sector = SectorOf(hsv[0]);
    SectorToRGB(sector.i, sector.f, saturation, value, rgb);
}

void CColorPickerNative::RGBtoHSV(const float* rgb, float* hsv) {
    const float r = rgb[0];
    const float g = rgb[1];
    const float b = rgb[2];
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float delta = max - min;
    hsv[2] = max;
    // Black has max 0 and would divide by zero. Any grey gives saturation 0 and returns below,
    // before delta, then 0, is used as a divisor.
    hsv[1] = max != 0.0f ? delta / max : 0.0f;
    if (hsv[1] == 0.0f) return;  // a grey keeps the hue it had
    float hue;
    if (max == r)
        hue = (g - b) / delta;
    else if (max == g)
        hue = 2.0f + (b - r) / delta;
    else
        hue = 4.0f + (r - g) / delta;
    hue *= 60.0f;
    // Reds that lean to blue come out negative: (1, 0, 0.5) gives -0.5, then -30 degrees, stored
    // as 330.
    if (hue < 0.0f) hue += 360.0f;
    // A tiny negative hue plus 360 can round to exactly 360, which would be sector 6 and have no
    // colour; the clamp keeps it in sector 5.
    hsv[0] = std::clamp(hue, 0.0f, kMaxHue);
}

std::uint8_t CColorPickerNative::ToByte(float c) {
    const float scaled = c * 255.0f + 0.5f;
    if (!(scaled >= 0.0f)) return 0;  // also NaN
    // The range is tested before the cast because converting an out-of-range float to an integer
    // is undefined. A component of 1.2 scales to 306.5 and gives 255.
    if (scaled >= 255.0f) return 255;
    return static_cast<std::uint8_t>(static_cast<int>(scaled));
}

zem::PixelBuffer24* CColorPickerNative::Buffer(std::unique_ptr<zem::PixelBuffer24>& slot, int width,
                                               int height) {
    if (slot && slot->Width() == width && slot->Height() == height) return slot.get();
    // The old buffer is released before the new one is made, and the slot stays empty if that
    // fails, so the next call tries again.
    slot.reset();
    slot = zem::PixelBuffer24::create(width, height);
    return slot.get();
}

void CColorPickerNative::FillRowsFromFirst(zem::PixelBuffer24& buffer) {
    std::uint8_t* first = buffer.Bits();
    // Only the pixel bytes are copied; rows are Linelen() bytes apart, which need not equal width
    // times 3.
    const std::size_t rowBytes = static_cast<std::size_t>(buffer.Width()) * 3;
    for (int y = 1; y < buffer.Height(); ++y)
        std::memcpy(first + static_cast<std::ptrdiff_t>(y) * buffer.Linelen(), first, rowBytes);
}

std::uint8_t* CColorPickerNative::DrawRGBColorBar(int index, int width, int height, int* linelen) {
    if (index < 0 || index > 2) return nullptr;
    zem::PixelBuffer24* buffer = Buffer(m_RgbBars[index], width, height);
    if (!buffer) return nullptr;
    float rgb[3] = {m_Rgb[0], m_Rgb[1], m_Rgb[2]};
    const float step = 1.0f / static_cast<float>(width);
    // The swept component starts at 0 and the other two keep the current colour, so the bar shows
    // what moving along it would give.
    rgb[index] = 0.0f;
    std::uint8_t* p = buffer->Bits();
    for (int x = 0; x < width; ++x, p += 3) {
        PutPixel(p, rgb);
        rgb[index] += step;
    }
    FillRowsFromFirst(*buffer);
    if (linelen) *linelen = buffer->Linelen();
    return buffer->Bits();
}

std::uint8_t* CColorPickerNative::DrawHSVColorBar(int index, int width, int height, int* linelen) {
    if (index < 0 || index > 2) return nullptr;
    zem::PixelBuffer24* buffer = Buffer(m_HsvBars[index], width, height);
    if (!buffer) return nullptr;
    float hsv[3] = {m_Hsv[0], m_Hsv[1], m_Hsv[2]};
    float rgb[3] = {m_Rgb[0], m_Rgb[1], m_Rgb[2]};
    // Hue sweeps up to kMaxHue rather than 360, which keeps the columns within sectors 0 to 5.
    const float step = (index == 0 ? kMaxHue : 1.0f) / static_cast<float>(width);
    hsv[index] = 0.0f;
    std::uint8_t* p = buffer->Bits();
    for (int x = 0; x < width; ++x, p += 3) {
        HSVtoRGB(hsv, rgb);
        PutPixel(p, rgb);
        hsv[index] += step;
    }
    FillRowsFromFirst(*buffer);
    if (linelen) *linelen = buffer->Linelen();
    return buffer->Bits();
}

std::uint8_t* CColorPickerNative::DrawVerticalHueBar(int width, int height, int* linelen) {
    zem::PixelBuffer24* buffer = Buffer(m_HueStrip, width, height);
    if (!buffer) return nullptr;
    // The top row has the largest hue and the bottom row the smallest, at full saturation and
    // value whatever the current colour is.
    float hsv[3] = {kMaxHue, 1.0f, 1.0f};
    float rgb[3] = {1.0f, 0.0f, 0.0f};
    const float step = kMaxHue / static_cast<float>(height);
    for (int y = 0; y < height; ++y) {
        HSVtoRGB(hsv, rgb);
        std::uint8_t* p = buffer->Bits() + static_cast<std::ptrdiff_t>(y) * buffer->Linelen();
        for (int x = 0; x < width; ++x, p += 3) PutPixel(p, rgb);
        hsv[0] -= step;
        // Accumulated rounding may carry the hue just below 0, into a sector without a colour.
        if (hsv[0] < 0.0f) hsv[0] = 0.0f;
    }
    if (linelen) *linelen = buffer->Linelen();
    return buffer->Bits();
}

std::uint8_t* CColorPickerNative::DrawSVPalette(int /*index*/, int width, int height, int* linelen) {
    zem::PixelBuffer24* buffer = Buffer(m_Palette, width, height);
    if (!buffer) return nullptr;
    float rgb[3] = {m_Rgb[0], m_Rgb[1], m_Rgb[2]};
    const float sStep = 1.0f / static_cast<float>(width);
    const float vStep = 1.0f / static_cast<float>(height);
    // The hue is the same for every pixel, so its sector is found once; each pixel then goes
    // through the same single-precision steps as HSVtoRGB.
    const Sector sector = SectorOf(m_Hsv[0]);
    // Value falls from 1 at the top row, saturation rises from 0 at the left column.
    float value = 1.0f;
    for (int y = 0; y < height; ++y) {
        float saturation = 0.0f;
        std::uint8_t* p = buffer->Bits() + static_cast<std::ptrdiff_t>(y) * buffer->Linelen();
        for (int x = 0; x < width; ++x, p += 3) {
            if (saturation == 0.0f)
                rgb[0] = rgb[1] = rgb[2] = value;
            else
                SectorToRGB(sector.i, sector.f, saturation, value, rgb);
            PutPixel(p, rgb);
            saturation += sStep;
        }
        value -= vStep;
    }
    if (linelen) *linelen = buffer->Linelen();
    return buffer->Bits();
}

}  // namespace KyColorPicker
