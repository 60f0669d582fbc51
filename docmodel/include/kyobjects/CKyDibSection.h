// A 24-bit picture buffer: rows of B, G, R bytes, the first row at the top, each row padded to
// a multiple of 4 bytes. Owns its pixels; movable, not copyable. Any thread, one at a time.
#pragma once

#include "KyVersion.h"

#include <cstdint>
#include <memory>

class KY_EXPORT CKyDibSection {
public:
    // Largest width or height accepted (larger requests make an empty section).
    static constexpr int kMaxSide = 32768;

    CKyDibSection() = default;
    // Allocates width x height pixels of bitsPerPixel (only 24 is supported), all black.
    // A failed or unsupported request leaves the section empty (Bits() null).
    CKyDibSection(int width, int height, int bitsPerPixel = 24);
    CKyDibSection(CKyDibSection&&) noexcept = default;
    CKyDibSection& operator=(CKyDibSection&&) noexcept = default;
    ~CKyDibSection();

    // Same as the constructor on an existing section; returns false (and leaves it empty) when
    // the request is refused.
    bool Create(int width, int height, int bitsPerPixel = 24);

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    // Bytes per row.
    int Linelen() const { return m_Linelen; }
    // First byte of the top row; null when empty.
    std::uint8_t* Bits() { return m_pBits.get(); }
    const std::uint8_t* Bits() const { return m_pBits.get(); }

private:
    int m_Width = 0;
    int m_Height = 0;
    int m_Linelen = 0;
    std::unique_ptr<std::uint8_t[]> m_pBits;
};
