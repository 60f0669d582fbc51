/*
 * Holds one decoded picture as 8-bit or float samples, stored row by row from the top, and serves
 * reads whose y counts from the bottom. The format set at construction decides which of the two
 * buffers is read. Sample returns the values without colour conversion, while LinearTexture turns
 * 8-bit samples from sRGB into linear ones and keeps the texture for later calls.
 */
#include "kyobjects/CKyImagePixels.h"

#include "KyImageCodec.h"

#include <algorithm>
#include <cstdlib>

#include <sys/mman.h>

void* KyAllocatePixels(std::size_t bytes)
{
    constexpr std::size_t kHuge = std::size_t(2) << 20;
    void* p = nullptr;
    if (bytes >= 2 * kHuge) {
        // aligned_alloc wants a size that is a multiple of the alignment, so 5 MiB is rounded up
        // to 6 MiB.
        const std::size_t rounded = (bytes + kHuge - 1) & ~(kHuge - 1);
        p = std::aligned_alloc(kHuge, rounded);
        if (p)
            ::madvise(p, rounded, MADV_HUGEPAGE); // a hint: refusal costs nothing
    } else {
        // malloc(0) may return null, which the check below would take for a failure.
        p = std::malloc(bytes ? bytes : 1);
    }
    if (!p)
        throw std::bad_alloc();
    return p;
}

void KyFreePixels(void* p) noexcept
{
    // free accepts memory from both malloc and aligned_alloc, so the caller need not know which
    // branch was taken.
    std::free(p);
}

bool CKyImagePixels::FitsLimits(long long width, long long height, int channels, Format format)
{
    // Has to precede the casts below, where a negative side would become a huge size_t.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || channels < 1 || channels > 4)
        return false;
    const std::size_t sampleBytes = format == Format::UInt8 ? 1 : sizeof(float);
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * std::size_t(channels) * sampleBytes;
    return bytes <= kMaxBytes;
}

CKyImagePixels::CKyImagePixels(int width, int height, int channels, ByteBuffer samples)
    : m_Width(width), m_Height(height), m_Channels(channels), m_Format(Format::UInt8), m_Bytes(std::move(samples))
{
}

CKyImagePixels::CKyImagePixels(int width, int height, int channels, FloatBuffer samples)
    : m_Width(width), m_Height(height), m_Channels(channels), m_Format(Format::Float32), m_Floats(std::move(samples))
{
}

void CKyImagePixels::Sample(int x, int y, float rgba[4]) const
{
    x = std::clamp(x, 0, m_Width - 1);
    y = std::clamp(y, 0, m_Height - 1);
    // With a width of 4, a height of 10 and 3 channels, x = 2 and y = 0 give row 9 and at = (9 * 4
    // + 2) * 3 = 114.
    const std::size_t row = std::size_t(m_Height - 1 - y); // stored top-down
    const std::size_t at = (row * std::size_t(m_Width) + std::size_t(x)) * std::size_t(m_Channels);
    float v[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int c = 0; c < m_Channels; ++c)
        v[c] = m_Format == Format::UInt8 ? float(m_Bytes[at + std::size_t(c)]) / 255.0f : m_Floats[at + std::size_t(c)];
    switch (m_Channels) {
    case 1:
        rgba[0] = rgba[1] = rgba[2] = v[0];
        rgba[3] = 1.0f;
        break;
    case 2:
        rgba[0] = rgba[1] = rgba[2] = v[0];
        rgba[3] = v[1];
        break;
    default:
        rgba[0] = v[0];
        rgba[1] = v[1];
        rgba[2] = v[2];
        rgba[3] = m_Channels == 4 ? v[3] : 1.0f;
        break;
    }
}

std::shared_ptr<const kycore::Texture> CKyImagePixels::LinearTexture() const
{
    // Threads that arrive together wait for one build. If it throws, the flag stays unset and the
    // next call tries again.
    std::call_once(m_TextureOnce, [this] {
        const std::size_t nc = std::size_t(m_Channels);
        const bool isFloat = m_Format == Format::Float32;
        m_pTexture = kycore::Texture::make(
            m_Width, m_Height, false, false, isFloat ? kycore::TexelPrecision::Float : kycore::TexelPrecision::Linear16,
            [&](int x, int row, float out[4]) {
                // Stored from the top; the texture runs from the bottom.
                const std::size_t at = (std::size_t(m_Height - 1 - row) * std::size_t(m_Width) + std::size_t(x)) * nc;
                for (std::size_t c = 0; c < 3; ++c) {
                    // With one or two channels the first is grey and is repeated for red, green
                    // and blue; float samples are taken as linear already.
                    const std::size_t k = at + (nc < 3 ? 0 : c);
                    out[c] = isFloat ? m_Floats[k] : kyimg::srgbByteToLinear(m_Bytes[k]);
                }
            });
    });
    return m_pTexture;
}
