// A 24-bit picture in memory: rows of blue, green, red bytes, each row padded to a multiple of
// four bytes, the first row being the top row on screen. Used by the colour model for the
// pictures of its bars. Not thread-safe; owned by whoever created it.
#pragma once

#include <cstdint>
#include <memory>

namespace zem {

class PixelBuffer24 {
public:
    // A buffer of the given size, or null when the size is not positive or memory runs out.
    static std::unique_ptr<PixelBuffer24> create(int width, int height);

    PixelBuffer24(const PixelBuffer24&) = delete;
    PixelBuffer24& operator=(const PixelBuffer24&) = delete;

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    int Linelen() const { return m_Linelen; }  // bytes per row
    std::uint8_t* Bits() { return m_Bits.get(); }  // first byte of the top row
    const std::uint8_t* Bits() const { return m_Bits.get(); }

private:
    PixelBuffer24(int width, int height, int linelen, std::unique_ptr<std::uint8_t[]> bits);

    int m_Width;
    int m_Height;
    int m_Linelen;
    std::unique_ptr<std::uint8_t[]> m_Bits;
};

}  // namespace zem
