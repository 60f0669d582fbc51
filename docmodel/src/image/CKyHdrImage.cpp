/*
 * Loads a picture and shows it at a brightness suited to a display. Init reads and decodes the
 * file, measures its typical luminance and derives one scale from it; Color then applies that
 * scale and a curve to single pixels. Both treat float samples as linear light and decode others
 * from sRGB.
 */
#include "kyobjects/CKyHdrImage.h"

#include "KyImageCodec.h"
#include "kyobjects/CKyImageMap.h"
#include "kyobjects/KyText.h"

#include <algorithm>
#include <cmath>

CKyHdrImage::CKyHdrImage() = default;
CKyHdrImage::CKyHdrImage(const CKyHdrImage&) = default;
CKyHdrImage& CKyHdrImage::operator=(const CKyHdrImage&) = default;
CKyHdrImage::~CKyHdrImage() = default;

// Members are assigned only once decoding has succeeded, so a failed call returns 0 and keeps the
// earlier picture.
int CKyHdrImage::Init(const char16_t* path)
{
    if (!path || !*path)
        return 0;
    std::vector<std::uint8_t> bytes;
    const std::u16string name(path);
    if (kyimg::readFile(ky::toPath(name), CKyImageMap::kMaxFileBytes, bytes) != kyimg::ReadStatus::Ok)
        return 0;
    kyimg::Decoded decoded = kyimg::decode(bytes.data(), bytes.size(), ky::toUtf8(name));
    if (decoded.result != CKyImageMap::kLoaded)
        return 0;
    const CKyImagePixels& px = *decoded.pixels;
    // Log-average luminance over a subsample of at most ~1M pixels keeps Init fast on huge panoramas.
    const int step = std::max(1, int(std::sqrt(double(px.Width()) * px.Height() / 1.0e6)));
    double logSum = 0.0;
    long long n = 0;
    const bool isFloat = px.SampleFormat() == CKyImagePixels::Format::Float32;
    for (int y = 0; y < px.Height(); y += step)
        for (int x = 0; x < px.Width(); x += step) {
            float rgba[4];
            px.Sample(x, y, rgba);
            float v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = isFloat ? std::max(rgba[c], 0.0f) : kyimg::srgbToLinear(rgba[c]);
            // The small offset keeps the logarithm finite for black pixels.
            logSum += std::log(1.0e-4 + 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2]);
            ++n;
        }
    const double average = std::exp(logSum / double(std::max(n, 1LL)));
    m_pPixels = std::move(decoded.pixels);
    // A pixel of average luminance lands on 0.18, which the curve in Color turns into 0.18 / 1.18,
    // about 0.15 linear.
    m_DisplayScale = float(0.18 / average);
    m_Kind = (m_pPixels->Width() == 2 * m_pPixels->Height()) ? kLatLong : kPlanar;
    return 1;
}

void CKyHdrImage::Color(int x, int y, float rgb[3]) const
{
    if (!m_pPixels) {
        rgb[0] = rgb[1] = rgb[2] = 0.0f;
        return;
    }
    float rgba[4];
    m_pPixels->Sample(x, y, rgba);
    const bool isFloat = m_pPixels->SampleFormat() == CKyImagePixels::Format::Float32;
    for (int c = 0; c < 3; ++c) {
        const float linear = isFloat ? std::max(rgba[c], 0.0f) : kyimg::srgbToLinear(rgba[c]);
        const float scaled = linear * m_DisplayScale;
        // x / (1 + x) brings any brightness below 1: a scaled 1 becomes 0.5 and 9 becomes 0.9, so
        // highlights flatten gradually instead of clipping.
        rgb[c] = std::clamp(kyimg::linearToSrgb(scaled / (1.0f + scaled)), 0.0f, 1.0f);
    }
}
