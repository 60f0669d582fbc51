/*
 * Creates picture buffers whose size was checked before any allocation, and reports failure as
 * null instead of throwing. The pixels start uninitialised, so the creator has to fill them.
 */
#include "lighting/KyColorPicker/PixelBuffer24.h"

#include <limits>
#include <new>

namespace zem {

std::unique_ptr<PixelBuffer24> PixelBuffer24::create(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    // The row length is rounded up in 64 bits: width 5 gives 15 + 3 = 18, and 18 / 4 * 4 = 16.
    const std::int64_t linelen = (static_cast<std::int64_t>(width) * 3 + 3) / 4 * 4;
    const std::int64_t bytes = linelen * height;
    if (linelen > std::numeric_limits<int>::max() ||
        bytes > static_cast<std::int64_t>(std::numeric_limits<std::ptrdiff_t>::max()))
        return nullptr;
    std::unique_ptr<std::uint8_t[]> bits(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes)]);
    if (!bits) return nullptr;
    auto* buffer = new (std::nothrow) PixelBuffer24(width, height, static_cast<int>(linelen), std::move(bits));
    return std::unique_ptr<PixelBuffer24>(buffer);
}

PixelBuffer24::PixelBuffer24(int width, int height, int linelen, std::unique_ptr<std::uint8_t[]> bits)
    : m_Width(width), m_Height(height), m_Linelen(linelen), m_Bits(std::move(bits)) {}

}  // namespace zem
