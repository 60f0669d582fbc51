// The colour model of a colour picker or colour control: one colour held both as RGB (each 0 to 1)
// and as HSV (hue in degrees, saturation and value 0 to 1), kept in step, and the gradient pictures
// of the bars that show it. One model per window, used on that window's UI thread only; the model
// owns its picture buffers and re-creates one only when its bar's size changes.
#pragma once

#include "lighting/KyColorPicker/PixelBuffer24.h"

#include <cstdint>
#include <memory>

namespace KyColorPicker {

class CColorPickerNative {
public:
    // The largest hue the model holds, in degrees (a single-precision constant).
    static constexpr float kMaxHue = 359.9999084472656f;

    CColorPickerNative();
    ~CColorPickerNative();
    CColorPickerNative(const CColorPickerNative&) = delete;
    CColorPickerNative& operator=(const CColorPickerNative&) = delete;

    void GetRGB(float* rgb) const;
    const float* GetRGB() const { return m_Rgb; }
    void SetRGB(const float* rgb);  // derives hsv; a grey keeps the previous hue
    void GetHSV(float* hsv) const;
    const float* GetHSV() const { return m_Hsv; }
    void SetHSV(const float* hsv);  // derives rgb

    // Each returns the first (top) row of a 24-bit blue-green-red picture of the given size and
    // its row length in bytes through linelen, or null when no buffer could be made.
    std::uint8_t* DrawRGBColorBar(int index, int width, int height, int* linelen);
    std::uint8_t* DrawHSVColorBar(int index, int width, int height, int* linelen);
    std::uint8_t* DrawVerticalHueBar(int width, int height, int* linelen);
    std::uint8_t* DrawSVPalette(int index, int width, int height, int* linelen);  // index unused

    // HSV to RGB in single precision; for a hue whose sector is outside 0 to 5, rgb is left as it is.
    static void HSVtoRGB(const float* hsv, float* rgb);
    // RGB to HSV in single precision; when the saturation is 0 the hue in hsv is left as it is.
    static void RGBtoHSV(const float* rgb, float* hsv);
    // A component 0 to 1 as a byte: truncate(c * 255 + 0.5), held within 0 to 255.
    static std::uint8_t ToByte(float c);

private:
    // The buffer in slot, re-created when its size differs from the request; null on failure.
    zem::PixelBuffer24* Buffer(std::unique_ptr<zem::PixelBuffer24>& slot, int width, int height);
    static void FillRowsFromFirst(zem::PixelBuffer24& buffer);

    std::unique_ptr<zem::PixelBuffer24> m_RgbBars[3];
    std::unique_ptr<zem::PixelBuffer24> m_HsvBars[3];
    std::unique_ptr<zem::PixelBuffer24> m_HueStrip;
    std::unique_ptr<zem::PixelBuffer24> m_Palette;
    float m_Rgb[3] = {0.0f, 0.0f, 0.0f};
    float m_Hsv[3] = {0.0f, 0.0f, 0.0f};
};

}  // namespace KyColorPicker
