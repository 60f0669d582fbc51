// The decoded pixels of one picture, immutable once made. Image maps, decals and HDR images
// share one CKyImagePixels through std::shared_ptr<const CKyImagePixels>, so copying a map
// never copies pixels and a new picture is a new object (copy-on-write by replacement).
// Any thread may read a CKyImagePixels; nothing ever changes it after construction.
#pragma once

#include "KyVersion.h"

#include "kycore/Texture.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

// Allocator of pixel buffers: large buffers are aligned to 2 MiB and offered to the kernel for
// huge pages (a 4096 x 4096 picture then costs a few dozen page faults instead of twelve
// thousand), and elements are not value-initialised (decoders write every sample).
KY_EXPORT void* KyAllocatePixels(std::size_t bytes); // throws std::bad_alloc
KY_EXPORT void KyFreePixels(void* p) noexcept;

template <class T>
struct KyPixelAllocator {
    using value_type = T;
    KyPixelAllocator() = default;
    template <class U>
    KyPixelAllocator(const KyPixelAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(KyAllocatePixels(n * sizeof(T))); }
    void deallocate(T* p, std::size_t) noexcept { KyFreePixels(p); }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) { ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...); }
    template <class U>
    void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U>
    bool operator==(const KyPixelAllocator<U>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const KyPixelAllocator<U>&) const noexcept { return false; }
};

class KY_EXPORT CKyImagePixels {
public:
    using ByteBuffer = std::vector<std::uint8_t, KyPixelAllocator<std::uint8_t>>;
    using FloatBuffer = std::vector<float, KyPixelAllocator<float>>;

    // How each sample is stored.
    enum class Format {
        UInt8,  // 0..255, sRGB-encoded as the file holds them (PNG, JPEG, TIFF, BMP, GIF, ...)
        Float32 // linear radiance values as the file holds them (HDR, EXR)
    };

    // Refusal limits for untrusted pictures, checked before anything is allocated.
    static constexpr int kMaxSide = 32768;                          // pixels per side
    static constexpr std::size_t kMaxBytes = std::size_t(1) << 30; // decoded bytes (1 GiB)

    // Whether a picture of this size can be held; false for empty, too wide or too large.
    static bool FitsLimits(long long width, long long height, int channels, Format format);

    // Takes the samples in file order: rows from the top of the picture, pixels left to right,
    // `channels` (1 grey, 2 grey+alpha, 3 RGB, 4 RGBA) samples per pixel. The caller has checked
    // FitsLimits; `samples` must hold width * height * channels values of the format.
    CKyImagePixels(int width, int height, int channels, ByteBuffer samples);
    CKyImagePixels(int width, int height, int channels, FloatBuffer samples);
    CKyImagePixels(const CKyImagePixels&) = delete;
    CKyImagePixels& operator=(const CKyImagePixels&) = delete;

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    int Channels() const { return m_Channels; }
    Format SampleFormat() const { return m_Format; }
    bool HasAlpha() const { return m_Channels == 2 || m_Channels == 4; }

    // Row-major samples, row 0 = top row of the picture (file order). Exactly one of the two is
    // non-null, according to SampleFormat().
    const std::uint8_t* Bytes() const { return m_Bytes.empty() ? nullptr : m_Bytes.data(); }
    const float* Floats() const { return m_Floats.empty() ? nullptr : m_Floats.data(); }

    // Pixel (x, y) with row 0 at the BOTTOM of the picture (the document's convention), clamped
    // into the picture. rgba receives red, green, blue and alpha: for UInt8 pictures the stored
    // values / 255 (still sRGB-encoded), for Float32 pictures the linear values; alpha is 1 when
    // the picture has none.
    void Sample(int x, int y, float rgba[4]) const;

    // The picture as the renderer's colour texture: linear RGB (8-bit pictures decoded from
    // sRGB), row 0 at the bottom. Made on first use, then shared by every caller and every
    // copy of the maps holding these pixels; any thread.
    std::shared_ptr<const kycore::Texture> LinearTexture() const;

private:
    int m_Width;
    int m_Height;
    int m_Channels;
    Format m_Format;
    ByteBuffer m_Bytes;
    FloatBuffer m_Floats;
    mutable std::once_flag m_TextureOnce;
    mutable std::shared_ptr<const kycore::Texture> m_pTexture;
};
