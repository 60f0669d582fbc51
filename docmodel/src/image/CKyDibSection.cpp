/*
 * Holds a zero-filled 24-bit pixel buffer whose rows are padded to four bytes. Create drops the
 * old buffer first, so a refused size or a failed allocation leaves the object empty with zero
 * dimensions.
 */
#include "kyobjects/CKyDibSection.h"

#include <cstring>
#include <new>

CKyDibSection::CKyDibSection(int width, int height, int bitsPerPixel)
{
    Create(width, height, bitsPerPixel);
}

CKyDibSection::~CKyDibSection() = default;

bool CKyDibSection::Create(int width, int height, int bitsPerPixel)
{
    m_pBits.reset();
    m_Width = m_Height = m_Linelen = 0;
    if (bitsPerPixel != 24 || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return false;
    // Rounds the row up to a multiple of four: width 5 needs 15 bytes and gets 16.
    const int linelen = ((width * 3) + 3) & ~3;
    const std::size_t bytes = static_cast<std::size_t>(linelen) * static_cast<std::size_t>(height);
    std::unique_ptr<std::uint8_t[]> bits(new (std::nothrow) std::uint8_t[bytes]);
    if (!bits)
        return false;
    std::memset(bits.get(), 0, bytes);
    m_pBits = std::move(bits);
    m_Width = width;
    m_Height = height;
    m_Linelen = linelen;
    return true;
}
