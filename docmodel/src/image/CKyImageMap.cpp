/*
 * Holds a picture with its placement and mask settings, and answers for colour and opacity at a
 * point. Loading decodes the bytes and keeps both the pixels and the encoded file, so PictureFile
 * can later write the picture out again under a cache folder. For shading, MapCoordinates turns
 * surface metres into a position within one tile, which SampleLinear accepts as its u and v.
 * PixelColor and PixelOpacity work on whole pixels instead. WriteHdrFile reshapes the luminances
 * to an asked average and maximum and saves a Radiance file.
 */
#include "kyobjects/CKyImageMap.h"

#include "KyImageCodec.h"
#include "kycore/HdrFiles.h"
#include "kyobjects/KyText.h"

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace {

// Largest expansion of the brightest values (see WriteHdrFile).
constexpr double kMaxExpansion = 1000.0;

bool finite(float v)
{
    return std::isfinite(v);
}

// XDG_CACHE_HOME comes first, then .cache under HOME. An empty path means neither is set, and the
// caller then writes nothing.
std::filesystem::path pictureCacheFolder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::filesystem::path base;
    if (cache && *cache) {
        base = cache;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home)
            return {};
        base = std::filesystem::path(home) / ".cache";
    }
    return base / "zem" / "pictures";
}

} // namespace

CKyImageMap::CKyImageMap() = default;
CKyImageMap::CKyImageMap(const CKyImageMap&) = default;
CKyImageMap& CKyImageMap::operator=(const CKyImageMap&) = default;
CKyImageMap::CKyImageMap(CKyImageMap&&) noexcept = default;
CKyImageMap& CKyImageMap::operator=(CKyImageMap&&) noexcept = default;
CKyImageMap::~CKyImageMap() = default;

// The members change only after a successful decode, so any failure keeps the earlier picture. A
// file over the size limit is reported as kBroken, not as unreadable.
int CKyImageMap::Load(const char16_t* path)
{
    if (!path || !*path)
        return kCannotRead;
    const std::u16string name(path);
    std::vector<std::uint8_t> bytes;
    switch (kyimg::readFile(ky::toPath(name), kMaxFileBytes, bytes)) {
    case kyimg::ReadStatus::CannotRead:
        return kCannotRead;
    case kyimg::ReadStatus::TooLarge:
        return kBroken;
    case kyimg::ReadStatus::Ok:
        break;
    }
    const kyimg::Decoded decoded = kyimg::decode(bytes.data(), bytes.size(), ky::toUtf8(name));
    if (decoded.result != kLoaded)
        return decoded.result;
    m_pPixels = decoded.pixels;
    m_FileName = name;
    m_PictureType = kyimg::extensionOf(decoded.format);
    // The bytes are moved, not copied, so this has to come after the decoding that reads them.
    m_pFileBytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    m_PictureFile.clear();
    return kLoaded;
}

// Follows the same rules as Load, but copies the caller's bytes, which may be freed afterwards.
// The name may be null; it is then stored empty and HasFile answers 0.
int CKyImageMap::LoadFromMemory(const std::uint8_t* bytes, std::size_t length, const char16_t* fileName)
{
    if (!bytes || length == 0)
        return kCannotRead;
    if (length > kMaxFileBytes)
        return kBroken;
    const std::u16string name = fileName ? std::u16string(fileName) : std::u16string();
    const kyimg::Decoded decoded = kyimg::decode(bytes, length, ky::toUtf8(name));
    if (decoded.result != kLoaded)
        return decoded.result;
    m_pPixels = decoded.pixels;
    m_FileName = name;
    m_PictureType = kyimg::extensionOf(decoded.format);
    m_pFileBytes = std::make_shared<const std::vector<std::uint8_t>>(bytes, bytes + length);
    m_PictureFile.clear();
    return kLoaded;
}

// Goes by the settings alone and does not look on the disk; PictureFile does that.
int CKyImageMap::HasFile() const
{
    if (m_FileName.empty())
        return 0;
    return (m_Linked || !m_Embedded) ? 1 : 0;
}

// Gives a path that can be opened, or an empty string when there is none. The pointer refers to
// m_PictureFile, so it holds only until the next call or load; since this const method rewrites
// that member, threads sharing one map must take turns.
const char16_t* CKyImageMap::PictureFile() const
{
    std::error_code ec;
    m_PictureFile.clear();
    // The named file is preferred unless the picture is embedded, not linked and has its bytes in
    // memory. If the file has gone, the kept bytes below serve instead.
    if (!m_FileName.empty() && (m_Linked || !m_Embedded || !m_pFileBytes) && std::filesystem::is_regular_file(ky::toPath(m_FileName), ec)) {
        m_PictureFile = m_FileName;
        return m_PictureFile.c_str();
    }
    if (!m_pFileBytes || m_pFileBytes->empty())
        return m_PictureFile.c_str();
    const std::filesystem::path folder = pictureCacheFolder();
    if (folder.empty())
        return m_PictureFile.c_str();
    const auto& bytes = *m_pFileBytes;
    char name[64];
    // The name is made of the content's hash and length, so equal pictures share one cache file
    // and a changed picture gets a new one.
    std::snprintf(name, sizeof name, "%016llx-%zu.%s", static_cast<unsigned long long>(kyimg::hashBytes(bytes.data(), bytes.size())),
        bytes.size(), m_PictureType.empty() ? "img" : m_PictureType.c_str());
    const std::filesystem::path file = folder / name;
    // An existing file of another length is written again; one of the right length is reused
    // without reading it.
    if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) != bytes.size()) {
        std::filesystem::create_directories(folder, ec);
        // Both folders are narrowed to their owner before the picture is written into them.
        std::filesystem::permissions(folder.parent_path(), std::filesystem::perms::owner_all, ec);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
        if (!kyimg::writeFileAtomically(file, bytes.data(), bytes.size()))
            return m_PictureFile.c_str();
    }
    m_PictureFile = ky::fromPath(file);
    return m_PictureFile.c_str();
}

// A setter that takes a finite value and keeps the old one for any other.
#define KY_MAP_FINITE(Set, field) \
    void CKyImageMap::Set(float v)  \
    {                               \
        if (finite(v))              \
            field = v;              \
    }

// Only finiteness is checked here, not range: a tile size of zero or less is stored, and
// MapCoordinates answers (0, 0) for it.
KY_MAP_FINITE(SetStrength, m_Strength)
KY_MAP_FINITE(SetBump, m_Bump)
KY_MAP_FINITE(SetNormalBump, m_NormalBump)
KY_MAP_FINITE(SetDisplacementHeight, m_DisplacementHeight)
KY_MAP_FINITE(SetFacetSize, m_FacetSize)
KY_MAP_FINITE(SetZOffset, m_ZOffset)
KY_MAP_FINITE(SetTileWidth, m_TileWidth)
KY_MAP_FINITE(SetTileHeight, m_TileHeight)
KY_MAP_FINITE(SetRotation, m_Rotation)
KY_MAP_FINITE(SetOffsetX, m_OffsetX)
KY_MAP_FINITE(SetOffsetY, m_OffsetY)

void CKyImageMap::MaskColor(float rgb[3]) const
{
    rgb[0] = m_MaskColor[0];
    rgb[1] = m_MaskColor[1];
    rgb[2] = m_MaskColor[2];
}

void CKyImageMap::SetMaskColor(const float rgb[3])
{
    if (rgb)
        SetMaskColor(rgb[0], rgb[1], rgb[2]);
}

// All three channels are taken or none, so one bad value cannot leave a mixed colour.
void CKyImageMap::SetMaskColor(float r, float g, float b)
{
    if (!finite(r) || !finite(g) || !finite(b))
        return;
    m_MaskColor[0] = r;
    m_MaskColor[1] = g;
    m_MaskColor[2] = b;
}

KY_MAP_FINITE(SetMaskBlur, m_MaskBlur)
KY_MAP_FINITE(SetMaskSensitivity, m_MaskSensitivity)

void CKyImageMap::MapCoordinates(float sMetres, float tMetres, float& u, float& v) const
{
    if (!(m_TileWidth > 0.0f) || !(m_TileHeight > 0.0f)) {
        u = v = 0.0f;
        return;
    }
    const double c = std::cos(double(m_Rotation));
    const double sn = std::sin(double(m_Rotation));
    // The offsets count in tiles, so they are multiplied by the tile size to get metres before the
    // rotation.
    const double s0 = double(sMetres) - double(m_OffsetX) * m_TileWidth;
    const double t0 = double(tMetres) - double(m_OffsetY) * m_TileHeight;
    // Turning the point by -rotation turns the picture by +rotation on the surface.
    const double x = (c * s0 + sn * t0) / m_TileWidth;
    const double y = (-sn * s0 + c * t0) / m_TileHeight;
    // The whole part numbers the tile and the rest is the place within it. For a tile 0.5 m wide,
    // 0.7 m gives 1.4: tile 1, fraction 0.4, which mirroring turns into 0.6.
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    double fu = x - fx;
    double fv = y - fy;
    if (m_MirrorTiles) {
        // Odd tiles are flipped. The absolute value is needed because fmod keeps the sign, and
        // tile -1 would otherwise give -1 and not count as odd.
        if (std::fmod(std::fabs(fx), 2.0) == 1.0)
            fu = 1.0 - fu;
        if (std::fmod(std::fabs(fy), 2.0) == 1.0)
            fv = 1.0 - fv;
    }
    // A fraction just under 1 can round up to 1 as a float, and mirroring turns 0 into exactly 1.
    // The cap keeps the result below 1.
    u = std::min(float(fu), std::nextafter(1.0f, 0.0f));
    v = std::min(float(fv), std::nextafter(1.0f, 0.0f));
}

void CKyImageMap::SampleLinear(float u, float v, float rgba[4]) const
{
    if (!m_pPixels || !std::isfinite(u) || !std::isfinite(v)) {
        rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0.0f;
        return;
    }
    const CKyImagePixels& px = *m_pPixels;
    const int w = px.Width();
    const int h = px.Height();
    // Pixel centres sit at half positions. In a picture 4 wide, u = 0.5 gives 1.5, an even mix of
    // pixels 1 and 2; u = 0 gives -0.5, which mixes the last pixel with the first.
    const double x = double(u) * w - 0.5;
    const double y = double(v) * h - 0.5;
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const float ax = float(x - fx);
    const float ay = float(y - fy);
    // The remainder of a negative number is negative in C++, hence the second step: -1 in a width
    // of 4 becomes -1 + 4 = 3.
    auto wrap = [](long long i, int n) { return int(((i % n) + n) % n); };
    const int x0 = wrap((long long)fx, w), x1 = wrap((long long)fx + 1, w);
    const int y0 = wrap((long long)fy, h), y1 = wrap((long long)fy + 1, h);
    const bool isFloat = px.SampleFormat() == CKyImagePixels::Format::Float32;
    float p[4][4];
    px.Sample(x0, y0, p[0]);
    px.Sample(x1, y0, p[1]);
    px.Sample(x0, y1, p[2]);
    px.Sample(x1, y1, p[3]);
    for (int c = 0; c < 4; ++c) {
        float q[4];
        // Colours are made linear before mixing, as averaging sRGB values would darken edges.
        // Alpha is mixed as stored.
        for (int k = 0; k < 4; ++k)
            q[k] = (c < 3 && !isFloat) ? kyimg::srgbToLinear(p[k][c]) : p[k][c];
        rgba[c] = (q[0] * (1 - ax) + q[1] * ax) * (1 - ay) + (q[2] * (1 - ax) + q[3] * ax) * ay;
    }
}

// Gives sRGB bytes for either sample format, and black without a picture. Float values above 1 are
// clipped to 255.
void CKyImageMap::PixelColor(int x, int y, unsigned char rgb[3]) const
{
    if (!m_pPixels) {
        rgb[0] = rgb[1] = rgb[2] = 0;
        return;
    }
    float rgba[4];
    m_pPixels->Sample(x, y, rgba);
    const bool isFloat = m_pPixels->SampleFormat() == CKyImagePixels::Format::Float32;
    for (int c = 0; c < 3; ++c) {
        float v = std::clamp(rgba[c], 0.0f, 1.0f);
        if (isFloat)
            v = kyimg::linearToSrgb(v);
        // Adding 0.5 rounds to the nearest byte: 0.5 becomes 127.5, then 128.
        rgb[c] = static_cast<unsigned char>(v * 255.0f + 0.5f);
    }
}

// Returns 0 without a picture. The reverse setting acts only on a colour or alpha mask; with
// neither, the pixel is fully opaque whatever that setting says.
float CKyImageMap::PixelOpacity(int x, int y) const
{
    if (!m_pPixels)
        return 0.0f;
    float opacity = 1.0f;
    if (m_MaskType == kMaskColor) {
        unsigned char rgb[3];
        PixelColor(x, y, rgb);
        float d2 = 0.0f;
        for (int c = 0; c < 3; ++c) {
            const float d = float(rgb[c]) / 255.0f - m_MaskColor[c];
            d2 += d * d;
        }
        // Dividing by 3 makes this a root mean square, so black against white is a distance of 1,
        // not 1.73.
        const float d = std::sqrt(d2 / 3.0f);
        const float s = m_MaskSensitivity;
        const float b = std::max(m_MaskBlur, 0.0f);
        // Colours within the sensitivity vanish, and opacity then rises evenly across the blur
        // width. With sensitivity 0.1 and blur 0.2, a distance of 0.2 gives 0.5. A blur of 0 makes
        // a hard edge and must not reach the division.
        if (d <= s)
            opacity = 0.0f;
        else if (b <= 0.0f || d >= s + b)
            opacity = 1.0f;
        else
            opacity = (d - s) / b;
    } else if (m_MaskType == kMaskAlpha) {
        float rgba[4];
        m_pPixels->Sample(x, y, rgba);
        opacity = std::clamp(rgba[3], 0.0f, 1.0f);
    } else {
        return 1.0f;
    }
    return m_ReverseMask ? 1.0f - opacity : opacity;
}

// Scales the picture so that its mean luminance is avgLum and its brightest pixel comes as near
// maxLum as the contents allow. Returns 0 for unusable arguments or a failed write; reachedMaximum
// is filled only on success, with the peak in cd/m^2.
int CKyImageMap::WriteHdrFile(const char16_t* path, float avgLum, float maxLum, float* reachedMaximum) const
{
    if (!path || !*path || !m_pPixels || !finite(avgLum) || !finite(maxLum) || avgLum <= 0.0f || maxLum <= 0.0f
        || avgLum > maxLum)
        return 0;
    const CKyImagePixels& px = *m_pPixels;
    const std::size_t count = std::size_t(px.Width()) * std::size_t(px.Height());
    const bool isFloat = px.SampleFormat() == CKyImagePixels::Format::Float32;
    const int nc = px.Channels();
    std::vector<float> rgb(count * 3);
    std::vector<double> lum(count);
    double ymax = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        float v[3];
        for (int c = 0; c < 3; ++c) {
            // Pictures with one or two channels are grey, so their first channel serves for red,
            // green and blue.
            const std::size_t at = i * std::size_t(nc) + std::size_t(nc < 3 ? 0 : c);
            v[c] = isFloat ? std::max(px.Floats()[at], 0.0f) : kyimg::srgbByteToLinear(px.Bytes()[at]);
            // NaN passes through std::max above and infinity does too; either would spoil the sums
            // for the whole picture.
            if (!std::isfinite(v[c]))
                v[c] = 0.0f;
            rgb[i * 3 + std::size_t(c)] = v[c];
        }
        lum[i] = 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2];
        ymax = std::max(ymax, lum[i]);
    }
    double written = 0.0;
    // A black picture has nothing to scale and would divide by zero, so it is written as it is,
    // with a reached maximum of 0.
    if (ymax > 0.0) {
        double m0 = 0.0;
        for (double y : lum)
            m0 += y;
        m0 /= double(count);
        const double ratio = double(maxLum) / double(avgLum);
        // Each pixel's colour is multiplied by k(y); the brightest pixel ends at s * k(ymax).
        std::vector<double> gain(count, 1.0);
        // Compares the asked maximum-to-mean ratio with the picture's own. With mean 0.25, peak 1
        // and an asked ratio of 10, 2.5 >= 1 and the highlights have to grow.
        if (ratio * m0 >= ymax) {
            // Too little contrast: expand the brightest values, k = 1 + c t^p with t = y / ymax,
            // so dark and middle values keep their relations. The gentlest p (4, 8, ... 4096)
            // whose c stays moderate; else the steepest that can reach the ratio at all.
            constexpr int kSteps = 11;
            double m1[kSteps] = {};
            for (double y : lum) {
                double t = y / ymax;
                t *= t;
                for (int k = 0; k < kSteps; ++k) {
                    t *= t;  // t^(4 << k)
                    m1[k] += y * t;
                }
            }
            int chosen = -1;
            double c = 0.0;
            for (int k = 0; k < kSteps; ++k) {
                m1[k] /= double(count);
                // Comes from solving ymax (1 + c) = ratio (m0 + c m1) for c. With ymax 1, m0 0.25,
                // m1 0.05 and ratio 10, c = 1.5 / 0.5 = 3: the peak becomes 4 and the mean 0.4, a
                // ratio of 10. At zero or below, no positive c reaches the ratio with this power.
                const double denominator = ymax - ratio * m1[k];
                if (denominator <= 0.0)
                    continue;
                const double ck = (ratio * m0 - ymax) / denominator;
                if (chosen < 0 || ck <= kMaxExpansion || k == kSteps - 1) {
                    chosen = k;
                    c = ck;
                }
                if (ck <= kMaxExpansion)
                    break;
            }
            // Nothing reaches it when a share of 1 / ratio or more of the picture is at its
            // brightest (a flat picture): the average is met, the maximum is what it becomes.
            if (chosen >= 0)
                for (std::size_t i = 0; i < count; ++i) {
                    double t = lum[i] / ymax;
                    t *= t;
                    // One squaring above and chosen + 1 here must match the powers summed earlier:
                    // chosen 0 gives t^4.
                    for (int k = 0; k <= chosen; ++k)
                        t *= t;
                    gain[i] = 1.0 + c * t;
                }
        } else {
            // More contrast than asked: compress, k = (y / ymax)^(g - 1) with 0 < g < 1 (the
            // luminance raised to g), the one g whose brightest-to-average ratio is the asked one.
            // The ratio is searched on a fine histogram of ln t (a bin's mean stands for its
            // pixels, far below the file's precision), so a large photo takes one pass.
            constexpr int kBins = 8192;
            constexpr double kRange = 40.0;
            std::vector<double> binCount(kBins, 0.0), binLog(kBins, 0.0);
            for (double y : lum) {
                // Black pixels have no logarithm. They stay out of the bins but still count in the
                // mean, through count in ratioAt.
                if (y <= 0.0)
                    continue;
                const double l = std::max(std::log(y / ymax), -kRange);
                // Bin 0 holds the brightest values. A value at the far end would land on 8192, one
                // past the last bin, hence the limit.
                const int b = std::min(kBins - 1, int(-l / kRange * kBins));
                binCount[std::size_t(b)] += 1.0;
                binLog[std::size_t(b)] += l;
            }
            // The peak is 1 after division by ymax, so the ratio is 1 over the mean of t^g. It
            // grows with g, which the bisection below relies on.
            auto ratioAt = [&](double g) {
                double m = 0.0;
                for (int b = 0; b < kBins; ++b)
                    if (binCount[std::size_t(b)] > 0.0)
                        m += binCount[std::size_t(b)] * std::exp(g * binLog[std::size_t(b)] / binCount[std::size_t(b)]);
                return double(count) / m;
            };
            double lo = 0.0, hi = 1.0;
            // Forty halvings narrow g to about 1e-12. If black pixels alone keep the ratio above
            // the asked one, g ends near 0 and the peak exceeds maxLum: half a picture in black
            // cannot go below a ratio of 2.
            for (int it = 0; it < 40; ++it) {
                const double g = 0.5 * (lo + hi);
                (ratioAt(g) < ratio ? lo : hi) = g;
            }
            const double g = 0.5 * (lo + hi);
            for (std::size_t i = 0; i < count; ++i)
                gain[i] = lum[i] > 0.0 ? std::pow(lum[i] / ymax, g - 1.0) : 0.0;
        }
        // The mean is taken again from the actual gains, so the average is met even where the
        // ratio was only approached.
        double mean = 0.0;
        for (std::size_t i = 0; i < count; ++i)
            mean += lum[i] * gain[i];
        mean /= double(count);
        // In the files' unit: a stored 1 is kycore::kFileWhiteLuminance cd/m^2.
        const double s = double(avgLum) / mean / double(kycore::kFileWhiteLuminance);
        for (std::size_t i = 0; i < count; ++i) {
            const float k = float(s * gain[i]);
            // One factor for all three channels changes the brightness and keeps the hue.
            for (int ch = 0; ch < 3; ++ch)
                rgb[i * 3 + std::size_t(ch)] *= k;
            // Multiplied back into cd/m^2, the unit of avgLum and maxLum, for reachedMaximum.
            written = std::max(written, lum[i] * s * gain[i] * double(kycore::kFileWhiteLuminance));
        }
    }
    const kycore::Result r = kycore::writeRadianceFile(ky::toPath(path), px.Width(), px.Height(), rgb);
    if (r.ok && reachedMaximum)
        *reachedMaximum = float(written);
    return r.ok ? 1 : 0;
}
