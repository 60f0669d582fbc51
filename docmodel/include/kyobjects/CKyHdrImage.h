// A high-dynamic-range picture opened for display: the windows show HDR skies and backgrounds
// on buttons through it. Init decodes a Radiance HDR or OpenEXR file (or any picture
// OpenImageIO reads) into shared linear pixels; Color gives tone-mapped display values.
// A value object; one thread at a time.
#pragma once

#include "CKyImagePixels.h"
#include "KyVersion.h"

#include <memory>

class KY_EXPORT CKyHdrImage {
public:
    // Kind of picture (Kind()), from its shape.
    enum HdrKind {
        kNone = 0,     // nothing loaded
        kPlanar = 1,   // an ordinary picture, shown flat
        kLatLong = 2   // a spherical latitude-longitude panorama (width = 2 x height): its left and
                       // right can be swapped, as seen from inside the sphere or from outside
    };

    CKyHdrImage();
    CKyHdrImage(const CKyHdrImage&);
    CKyHdrImage& operator=(const CKyHdrImage&);
    virtual ~CKyHdrImage();

    // Loads the picture; nonzero when loaded. On failure the object keeps what it had.
    int Init(const char16_t* path);

    int Width() const { return m_pPixels ? m_pPixels->Width() : 0; }
    int Height() const { return m_pPixels ? m_pPixels->Height() : 0; }
    int Kind() const { return m_Kind; } // an HdrKind value

    // Display colour of pixel (x, y), row 0 at the bottom, clamped into the picture; each
    // component 0..1. Tone mapping: linear values v (8-bit pictures are linearised from sRGB) are
    // scaled by k = 0.18 / Lw, where Lw is the picture's log-average luminance
    // exp(mean(log(1e-4 + Y))), then compressed with x / (1 + x) and sRGB-encoded. Black when
    // nothing is loaded.
    void Color(int x, int y, float rgb[3]) const;

    // The picture's linear values as stored (no tone mapping), for renderers.
    const std::shared_ptr<const CKyImagePixels>& Pixels() const { return m_pPixels; }
    // The exposure factor k used by Color.
    float DisplayScale() const { return m_DisplayScale; }

private:
    std::shared_ptr<const CKyImagePixels> m_pPixels;
    int m_Kind = kNone;
    float m_DisplayScale = 1.0f;
};
