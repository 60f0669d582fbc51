#include "kycore/Texture.h"

#include <OpenImageIO/imagecache.h>
#include <OpenImageIO/imageio.h>
#include <OpenImageIO/texture.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kycore {

// Each level is stored as the texture system's cache holds it: square tiles of `tile` texels a
// side one after the other, row by row, each tile's texels row by row, padded with zeros where
// the level ends inside a tile. The cache then reads the tiles in place instead of copying them.
struct Texture::Pyramid {
    struct Level {
        int width = 0;
        int height = 0;
        int tilesAcross = 0;
        int tilesDown = 0;
        std::vector<uint8_t> bytes;
    };
    std::vector<Level> levels;
    int colorChannels = 3;  // 1 grey, 3 RGB
    int channels = 3;       // stored: the colour channels, then the coverage if any
    bool coverage = false;
    TexelPrecision precision = TexelPrecision::Float;
    int tile = 32;
    int tileShift = 5;  // tile == 1 << tileShift
    std::string name;  // the texture system's name of it; no file has it

    Level level(int width, int height) const
    {
        Level l;
        l.width = width;
        l.height = height;
        l.tilesAcross = (width + tile - 1) / tile;
        l.tilesDown = (height + tile - 1) / tile;
        l.bytes.resize(std::size_t(l.tilesAcross) * std::size_t(l.tilesDown) * tileBytes());
        return l;
    }
    std::size_t tileBytes() const { return std::size_t(tile) * std::size_t(tile) * texelBytes(); }
    // The first sample of texel (x, y) of the level.
    std::size_t sampleAt(const Level& l, int x, int y) const
    {
        const unsigned mask = unsigned(tile) - 1u;
        const std::size_t tileIndex =
            std::size_t(unsigned(y) >> tileShift) * std::size_t(l.tilesAcross) + std::size_t(unsigned(x) >> tileShift);
        const std::size_t inTile = (std::size_t(unsigned(y) & mask) << tileShift) + std::size_t(unsigned(x) & mask);
        return ((tileIndex << (2 * tileShift)) + inTile) * std::size_t(channels);
    }

    std::size_t channelBytes() const
    {
        return precision == TexelPrecision::Byte ? 1 : precision == TexelPrecision::Linear16 ? 2 : 4;
    }
    std::size_t texelBytes() const { return channelBytes() * std::size_t(channels); }

    float value(const Level& level, std::size_t sample) const
    {
        switch (precision) {
        case TexelPrecision::Byte: return float(level.bytes[sample]) / 255.0f;
        case TexelPrecision::Linear16: {
            uint16_t v;
            std::memcpy(&v, level.bytes.data() + 2 * sample, 2);
            return float(v) / 65535.0f;
        }
        case TexelPrecision::Float: break;
        }
        float v;
        std::memcpy(&v, level.bytes.data() + 4 * sample, 4);
        return v;
    }

    void store(Level& level, std::size_t sample, float v) const
    {
        switch (precision) {
        case TexelPrecision::Byte:
            level.bytes[sample] = uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
            return;
        case TexelPrecision::Linear16: {
            const uint16_t q = uint16_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535.0f));
            std::memcpy(level.bytes.data() + 2 * sample, &q, 2);
            return;
        }
        case TexelPrecision::Float: break;
        }
        std::memcpy(level.bytes.data() + 4 * sample, &v, 4);
    }

    OIIO::TypeDesc type() const
    {
        return precision == TexelPrecision::Byte       ? OIIO::TypeDesc::UINT8
               : precision == TexelPrecision::Linear16 ? OIIO::TypeDesc::UINT16
                                                       : OIIO::TypeDesc::FLOAT;
    }

    OIIO::ImageSpec layout(int level) const;
    void addLevelBelow();
};

namespace {

constexpr int kMaxSide = 32768;
constexpr int kMaxTileSide = 32;

// Pyramids by name, for the reader the texture system opens: it can reach nothing else.
std::mutex g_registryMutex;
std::unordered_map<std::string, std::weak_ptr<const Texture::Pyramid>> g_registry;
std::atomic<uint64_t> g_nextName{1};

// Serves a registered pyramid's levels as the tiles of a MIP-mapped picture. The texture system
// calls it under its own lock of the file; the reads use only their arguments and the
// immutable pyramid.
class PyramidInput final : public OIIO::ImageInput {
public:
    const char* format_name() const override { return "zem-texture"; }

    bool open(const std::string& name, OIIO::ImageSpec& opened) override
    {
        {
            std::lock_guard lock(g_registryMutex);
            const auto it = g_registry.find(name);
            if (it != g_registry.end())
                m_pyramid = it->second.lock();
        }
        if (!m_pyramid) {
            errorfmt("no texture is held under the name {}", name);
            return false;
        }
        m_level = 0;
        m_spec = m_pyramid->layout(0);
        opened = m_spec;
        return true;
    }

    bool close() override
    {
        m_pyramid.reset();
        return true;
    }

    int current_miplevel() const override { return m_level; }

    bool seek_subimage(int subimage, int miplevel) override
    {
        if (!m_pyramid || subimage != 0 || miplevel < 0 || miplevel >= int(m_pyramid->levels.size()))
            return false;
        if (miplevel != m_level) {
            m_level = miplevel;
            m_spec = m_pyramid->layout(miplevel);
        }
        return true;
    }

    bool read_native_scanline(int subimage, int miplevel, int y, int /*z*/, void* data) override
    {
        const Texture::Pyramid::Level* level = levelOf(subimage, miplevel);
        if (!level || y < 0 || y >= level->height)
            return false;
        const Texture::Pyramid& p = *m_pyramid;
        const std::size_t texel = p.texelBytes();
        auto* out = static_cast<uint8_t*>(data);
        for (int x = 0; x < level->width; x += p.tile) {
            const std::size_t run = std::size_t(std::min(p.tile, level->width - x)) * texel;
            std::memcpy(out + std::size_t(x) * texel, level->bytes.data() + p.sampleAt(*level, x, y) * p.channelBytes(), run);
        }
        return true;
    }

    bool read_native_tile(int subimage, int miplevel, int x, int y, int /*z*/, void* data) override
    {
        const Texture::Pyramid::Level* level = levelOf(subimage, miplevel);
        const int tile = m_pyramid ? m_pyramid->tile : 1;
        if (!level || x < 0 || y < 0 || x >= level->width || y >= level->height || x % tile != 0 || y % tile != 0)
            return false;
        std::memcpy(data, level->bytes.data() + m_pyramid->sampleAt(*level, x, y) * m_pyramid->channelBytes(),
                    m_pyramid->tileBytes());
        return true;
    }

private:
    const Texture::Pyramid::Level* levelOf(int subimage, int miplevel) const
    {
        if (!m_pyramid || subimage != 0 || miplevel < 0 || miplevel >= int(m_pyramid->levels.size()))
            return nullptr;
        return &m_pyramid->levels[size_t(miplevel)];
    }

    std::shared_ptr<const Texture::Pyramid> m_pyramid;
    int m_level = 0;
};

OIIO::ImageInput* createPyramidInput()
{
    return new PyramidInput;
}

// The renderer's own texture system with its private cache; it lives as long as the process.
OIIO::TextureSystem& textureSystem()
{
    static OIIO::TextureSystem* system = [] {
        OIIO::TextureSystem* ts = OIIO::TextureSystem::create(false);
        ts->attribute("automip", 0);
        ts->attribute("autotile", 0);
        ts->attribute("max_memory_MB", 512.0f);
        ts->attribute("max_open_files", 1000);
        // Errors are answered by the caller (white, full coverage), not printed.
        ts->attribute("max_errors_per_file", 0);
        return ts;
    }();
    return *system;
}

// Source texels [first, first + count) of a side of n texels that make up texel i of a side
// of m (m <= n), with their shares of it.
struct BoxTap {
    int first = 0;
    std::vector<float> weights;
};

std::vector<BoxTap> boxTaps(int n, int m)
{
    std::vector<BoxTap> taps(static_cast<std::size_t>(m));
    const double scale = double(n) / double(m);
    for (int i = 0; i < m; ++i) {
        const double a = i * scale, b = (i + 1) * scale;
        BoxTap& tap = taps[size_t(i)];
        tap.first = int(std::floor(a));
        const int last = std::min(n - 1, int(std::ceil(b)) - 1);
        for (int k = tap.first; k <= last; ++k) {
            const double overlap = std::min(b, double(k + 1)) - std::max(a, double(k));
            tap.weights.push_back(float(std::max(0.0, overlap) / scale));
        }
    }
    return taps;
}

}  // namespace

OIIO::ImageSpec Texture::Pyramid::layout(int level) const
{
    const Level& l = levels[size_t(level)];
    OIIO::ImageSpec s(l.width, l.height, channels, type());
    s.tile_width = tile;
    s.tile_height = tile;
    s.tile_depth = 1;
    s.channelnames.clear();
    const char* names[] = {"R", "G", "B"};
    for (int c = 0; c < colorChannels; ++c)
        s.channelnames.emplace_back(colorChannels == 1 ? "Y" : names[c]);
    if (coverage)
        s.channelnames.emplace_back("coverage");
    s.alpha_channel = -1;
    s.attribute("textureformat", "Plain Texture");
    s.attribute("wrapmodes", "periodic,periodic");
    return s;
}

// Appends the next smaller level: half the size (at least 1) a side, each texel the box-filtered
// mean of the texels of the level above it covers.
void Texture::Pyramid::addLevelBelow()
{
    const Level& above = levels.back();
    Level below = level(std::max(1, above.width / 2), std::max(1, above.height / 2));
    const std::vector<BoxTap> across = boxTaps(above.width, below.width);
    const std::vector<BoxTap> down = boxTaps(above.height, below.height);
    const std::size_t nc = std::size_t(channels);
    std::vector<float> sum(std::size_t(below.width) * nc), row(std::size_t(below.width) * nc);
    for (int y = 0; y < below.height; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const BoxTap& vertical = down[size_t(y)];
        for (std::size_t k = 0; k < vertical.weights.size(); ++k) {
            const int sourceRow = vertical.first + int(k);
            for (int x = 0; x < below.width; ++x) {
                const BoxTap& horizontal = across[size_t(x)];
                for (std::size_t c = 0; c < nc; ++c) {
                    float v = 0.0f;
                    for (std::size_t j = 0; j < horizontal.weights.size(); ++j)
                        v += horizontal.weights[j] * value(above, sampleAt(above, horizontal.first + int(j), sourceRow) + c);
                    row[std::size_t(x) * nc + c] = v;
                }
            }
            for (std::size_t i = 0; i < sum.size(); ++i)
                sum[i] += vertical.weights[k] * row[i];
        }
        for (int x = 0; x < below.width; ++x)
            for (std::size_t c = 0; c < nc; ++c)
                store(below, sampleAt(below, x, y) + c, sum[std::size_t(x) * nc + c]);
    }
    levels.push_back(std::move(below));
}

std::shared_ptr<const Texture> Texture::make(int width, int height, bool grey, bool withCoverage,
                                             TexelPrecision precision, const TexelFill& fill)
{
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || !fill)
        return nullptr;
    auto pyramid = std::make_shared<Pyramid>();
    pyramid->colorChannels = grey ? 1 : 3;
    pyramid->coverage = withCoverage;
    pyramid->channels = pyramid->colorChannels + (withCoverage ? 1 : 0);
    pyramid->precision = precision;
    // Small pictures in one tile; larger ones in tiles small enough that the levels below the
    // tile's size, each padded to a whole tile, add little.
    pyramid->tile = 1;
    pyramid->tileShift = 0;
    while (pyramid->tile < kMaxTileSide && pyramid->tile < std::max(width, height)) {
        pyramid->tile *= 2;
        ++pyramid->tileShift;
    }
    const std::size_t nc = std::size_t(pyramid->channels);
    try {
        Pyramid::Level top = pyramid->level(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                float texel[4] = {0.0f, 0.0f, 0.0f, 1.0f};
                fill(x, y, texel);
                const std::size_t at = pyramid->sampleAt(top, x, y);
                for (int c = 0; c < pyramid->colorChannels; ++c)
                    pyramid->store(top, at + std::size_t(c), texel[c]);
                if (withCoverage)
                    pyramid->store(top, at + nc - 1, std::clamp(texel[3], 0.0f, 1.0f));
            }
        pyramid->levels.push_back(std::move(top));
        while (pyramid->levels.back().width > 1 || pyramid->levels.back().height > 1)
            pyramid->addLevelBelow();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    pyramid->name = "zem-texture:" + std::to_string(g_nextName.fetch_add(1));
    {
        std::lock_guard lock(g_registryMutex);
        g_registry[pyramid->name] = pyramid;
    }
    OIIO::TextureSystem& ts = textureSystem();
    const OIIO::ustring name(pyramid->name);
    OIIO::TextureSystem::TextureHandle* handle = nullptr;
    if (ts.imagecache()->add_file(name, &createPyramidInput))
        handle = ts.get_texture_handle(name);
    bool ok = handle && ts.good(handle);
    // The cache reads every tile where the pyramid holds it: no copy, and no read through the
    // reader unless the cache drops a tile.
    for (int l = 0; ok && l < int(pyramid->levels.size()); ++l) {
        const Pyramid::Level& level = pyramid->levels[size_t(l)];
        for (int ty = 0; ok && ty < level.tilesDown; ++ty)
            for (int tx = 0; ok && tx < level.tilesAcross; ++tx) {
                const int x = tx * pyramid->tile, y = ty * pyramid->tile;
                const std::size_t at = pyramid->sampleAt(level, x, y) * pyramid->channelBytes();
                ok = ts.imagecache()->add_tile(name, 0, l, x, y, 0, 0, -1, pyramid->type(), level.bytes.data() + at,
                                               OIIO::AutoStride, OIIO::AutoStride, OIIO::AutoStride, false);
            }
    }
    if (!ok) {
        (void)ts.geterror();
        ts.invalidate(name, true);
        std::lock_guard lock(g_registryMutex);
        g_registry.erase(pyramid->name);
        return nullptr;
    }
    std::shared_ptr<Texture> texture(new Texture(std::move(pyramid)));
    texture->m_handle = handle;
    return texture;
}

std::shared_ptr<const Texture> Texture::make(const TextureTexels& texels, TexelPrecision precision)
{
    const std::size_t count = std::size_t(std::max(0, texels.width)) * std::size_t(std::max(0, texels.height));
    if (count == 0 || texels.pixels.size() != count || (!texels.coverage.empty() && texels.coverage.size() != count))
        return nullptr;
    const bool withCoverage = !texels.coverage.empty();
    return make(texels.width, texels.height, false, withCoverage, precision, [&](int x, int y, float out[4]) {
        const std::size_t i = std::size_t(y) * std::size_t(texels.width) + std::size_t(x);
        const Rgb& c = texels.pixels[i];
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
        if (withCoverage)
            out[3] = texels.coverage[i];
    });
}

Texture::Texture(std::shared_ptr<const Pyramid> pyramid) : m_pyramid(std::move(pyramid)) {}

Texture::~Texture()
{
    {
        std::lock_guard lock(g_registryMutex);
        g_registry.erase(m_pyramid->name);
    }
    // Drops the cached tiles and closes the reader; its name is never used again.
    textureSystem().invalidate(OIIO::ustring(m_pyramid->name), true);
}

int Texture::width() const
{
    return m_pyramid->levels.front().width;
}

int Texture::height() const
{
    return m_pyramid->levels.front().height;
}

bool Texture::hasCoverage() const
{
    return m_pyramid->coverage;
}

int Texture::levels() const
{
    return int(m_pyramid->levels.size());
}

std::size_t Texture::heldBytes() const
{
    std::size_t bytes = 0;
    for (const Pyramid::Level& level : m_pyramid->levels)
        bytes += level.bytes.size();
    return bytes;
}

std::size_t Texture::cacheBytes()
{
    long long bytes = 0;
    if (!textureSystem().imagecache()->getattribute("stat:cache_memory_used", OIIO::TypeDesc::INT64, &bytes))
        return 0;
    return std::size_t(std::max(0LL, bytes));
}

Rgb Texture::texel(int x, int y) const
{
    const Pyramid& p = *m_pyramid;
    const Pyramid::Level& top = p.levels.front();
    const std::size_t at = p.sampleAt(top, std::clamp(x, 0, top.width - 1), std::clamp(y, 0, top.height - 1));
    if (p.colorChannels == 1)
        return Rgb(p.value(top, at));
    return {p.value(top, at), p.value(top, at + 1), p.value(top, at + 2)};
}

float Texture::coverageTexel(int x, int y) const
{
    const Pyramid& p = *m_pyramid;
    if (!p.coverage)
        return 1.0f;
    const Pyramid::Level& top = p.levels.front();
    const std::size_t at = p.sampleAt(top, std::clamp(x, 0, top.width - 1), std::clamp(y, 0, top.height - 1));
    return p.value(top, at + std::size_t(p.channels) - 1);
}

namespace {

// Footprints up to this many times longer than wide (all a ray's footprint on a surface makes
// in square tiles) are filtered here, from the pyramid, by as many bilinear probes between two
// levels as the footprint is longer than wide, spaced along its length; longer ones (narrow
// tiles, a texture frame stretched along one axis) by the texture system, which takes up to
// kSystemAnisotropy probes.
constexpr float kOwnAnisotropy = 16.0f;
constexpr int kSystemAnisotropy = 64;
// The probes together span this many times the footprint's length, and each is read this many
// levels coarser than the footprint's width: neighbouring footprints overlap as a pixel filter's
// do and the weights fall off smoothly at the ends. A box exactly the footprint's size leaves
// moire along the length of a distant floor (the checker floor's rows below the horizon depart
// from its mean by 0.09 after one pass against 0.076 so).
constexpr float kProbeSpan = 1.5f;
constexpr float kProbeLevelBias = 0.5f;

template <TexelPrecision P>
inline float sampleValue(const uint8_t* bytes, std::size_t sample)
{
    if constexpr (P == TexelPrecision::Byte) {
        return float(bytes[sample]) * (1.0f / 255.0f);
    } else if constexpr (P == TexelPrecision::Linear16) {
        uint16_t v;
        std::memcpy(&v, bytes + 2 * sample, 2);
        return float(v) * (1.0f / 65535.0f);
    } else {
        float v;
        std::memcpy(&v, bytes + 4 * sample, 4);
        return v;
    }
}

// Adds weight x the bilinear value (between texel centres, wrapping) of the level at (u, v),
// u, v in [0, 1], to out[0, channels).
template <TexelPrecision P>
inline void addBilinear(const Texture::Pyramid& p, const Texture::Pyramid::Level& l, float u, float v, int first,
                        int channels, float weight, float* out)
{
    const float x = u * float(l.width) - 0.5f, y = v * float(l.height) - 0.5f;
    const float fx = std::floor(x), fy = std::floor(y);
    const float tx = x - fx, ty = y - fy;
    int x0 = int(fx), y0 = int(fy);
    int x1 = x0 + 1, y1 = y0 + 1;
    x0 = x0 < 0 ? x0 + l.width : x0 >= l.width ? x0 - l.width : x0;
    y0 = y0 < 0 ? y0 + l.height : y0 >= l.height ? y0 - l.height : y0;
    x1 = x1 >= l.width ? x1 - l.width : x1;
    y1 = y1 >= l.height ? y1 - l.height : y1;
    const uint8_t* bytes = l.bytes.data();
    const std::size_t s00 = p.sampleAt(l, x0, y0) + std::size_t(first), s10 = p.sampleAt(l, x1, y0) + std::size_t(first);
    const std::size_t s01 = p.sampleAt(l, x0, y1) + std::size_t(first), s11 = p.sampleAt(l, x1, y1) + std::size_t(first);
    const float w00 = (1.0f - tx) * (1.0f - ty) * weight, w10 = tx * (1.0f - ty) * weight;
    const float w01 = (1.0f - tx) * ty * weight, w11 = tx * ty * weight;
    for (int c = 0; c < channels; ++c) {
        const std::size_t k = std::size_t(c);
        out[c] += w00 * sampleValue<P>(bytes, s00 + k) + w10 * sampleValue<P>(bytes, s10 + k) +
                  w01 * sampleValue<P>(bytes, s01 + k) + w11 * sampleValue<P>(bytes, s11 + k);
    }
}

// log2 of a width (> 0) in texels, to within 0.09: the exponent and the mantissa's fraction.
// Plenty to pick and blend levels, at a fraction of the cost of std::log2.
inline float levelOf(float texels)
{
    uint32_t bits;
    std::memcpy(&bits, &texels, 4);
    const float exponent = float(int((bits >> 23) & 0xffu) - 127);
    bits = (bits & 0x007fffffu) | 0x3f800000u;  // the mantissa, 1 .. 2
    float mantissa;
    std::memcpy(&mantissa, &bits, 4);
    return exponent + mantissa - 1.0f;
}

// The footprint's probes: `count` points spaced evenly along (du, dv) around (u, v), each
// looked up between the two levels around `lod` (log2 of the probe's width in texels of the
// full-size level).
template <TexelPrecision P>
void probes(const Texture::Pyramid& p, float u, float v, float du, float dv, int count, float lod, int first,
            int channels, float* out)
{
    for (int c = 0; c < channels; ++c)
        out[c] = 0.0f;
    const int last = int(p.levels.size()) - 1;
    int l0 = last;
    float blend = 0.0f;
    if (lod < float(last)) {
        const float fl = std::floor(std::max(lod, 0.0f));
        l0 = int(fl);
        blend = std::max(lod, 0.0f) - fl;
    }
    const float share = 1.0f / float(count);
    for (int i = 0; i < count; ++i) {
        const float t = (float(i) + 0.5f) * share - 0.5f;
        float pu = u + t * du, pv = v + t * dv;
        pu -= std::floor(pu);
        pv -= std::floor(pv);
        addBilinear<P>(p, p.levels[size_t(l0)], pu, pv, first, channels, share * (1.0f - blend), out);
        if (blend > 0.0f)
            addBilinear<P>(p, p.levels[size_t(l0 + 1)], pu, pv, first, channels, share * blend, out);
    }
}

void probes(const Texture::Pyramid& p, float u, float v, float du, float dv, int count, float lod, int first,
            int channels, float* out)
{
    switch (p.precision) {
    case TexelPrecision::Byte: probes<TexelPrecision::Byte>(p, u, v, du, dv, count, lod, first, channels, out); return;
    case TexelPrecision::Linear16:
        probes<TexelPrecision::Linear16>(p, u, v, du, dv, count, lod, first, channels, out);
        return;
    case TexelPrecision::Float: break;
    }
    probes<TexelPrecision::Float>(p, u, v, du, dv, count, lod, first, channels, out);
}

// The bilinear value of the full-size level at (u, v) in [0, 1]: a point's lookup.
void pointValue(const Texture::Pyramid& p, float u, float v, int first, int channels, float* out)
{
    for (int c = 0; c < channels; ++c)
        out[c] = 0.0f;
    const Texture::Pyramid::Level& top = p.levels.front();
    switch (p.precision) {
    case TexelPrecision::Byte: addBilinear<TexelPrecision::Byte>(p, top, u, v, first, channels, 1.0f, out); return;
    case TexelPrecision::Linear16: addBilinear<TexelPrecision::Linear16>(p, top, u, v, first, channels, 1.0f, out); return;
    case TexelPrecision::Float: break;
    }
    addBilinear<TexelPrecision::Float>(p, top, u, v, first, channels, 1.0f, out);
}

}  // namespace

bool Texture::filtered(float u, float v, const TextureFootprint& f, int firstChannel, int channels, float* out) const
{
    if (!std::isfinite(u) || !std::isfinite(v))
        return false;
    // The picture repeats every unit: only the fraction matters, and it keeps the texture
    // system's texel indices small however far the point lies from the origin.
    u -= std::floor(u);
    v -= std::floor(v);
    const Pyramid& p = *m_pyramid;
    if (f.isPoint()) {
        pointValue(p, u, v, firstChannel, channels, out);
        return true;
    }
    auto finite = [](float d) { return std::isfinite(d) ? std::min(std::fabs(d), 1e6f) * (d < 0.0f ? -1.0f : 1.0f) : 0.0f; };
    const float dudx = finite(f.dudx), dvdx = finite(f.dvdx), dudy = finite(f.dudy), dvdy = finite(f.dvdy);
    const float w = float(width()), h = float(height());
    if (std::max(std::fabs(dudx), std::fabs(dudy)) * w <= 1.0f && std::max(std::fabs(dvdx), std::fabs(dvdy)) * h <= 1.0f) {
        pointValue(p, u, v, firstChannel, channels, out);
        return true;
    }
    // The ellipse's axes in texels of the full-size level.
    const float lx = (dudx * w) * (dudx * w) + (dvdx * h) * (dvdx * h);
    const float ly = (dudy * w) * (dudy * w) + (dvdy * h) * (dvdy * h);
    const bool xMajor = lx >= ly;
    const float major = std::sqrt(std::max(lx, ly));
    if (f.coarse) {
        probes(p, u, v, 0.0f, 0.0f, 1, levelOf(major), firstChannel, channels, out);
        return true;
    }
    const float minor = std::max(std::sqrt(std::min(lx, ly)), 1e-6f * major);
    if (major <= kOwnAnisotropy * 1.001f * minor) {
        const int count = std::clamp(int(std::ceil(major / minor - 1e-3f)), 1, int(kOwnAnisotropy));
        const float du = kProbeSpan * (xMajor ? dudx : dudy), dv = kProbeSpan * (xMajor ? dvdx : dvdy);
        probes(p, u, v, du, dv, count, levelOf(minor) + kProbeLevelBias, firstChannel, channels, out);
        return true;
    }
    OIIO::TextureOpt opt;
    opt.firstchannel = firstChannel;
    opt.swrap = OIIO::TextureOpt::WrapPeriodic;
    opt.twrap = OIIO::TextureOpt::WrapPeriodic;
    opt.interpmode = OIIO::TextureOpt::InterpBilinear;
    opt.mipmode = OIIO::TextureOpt::MipModeAniso;
    opt.anisotropic = kSystemAnisotropy;
    OIIO::TextureSystem& ts = textureSystem();
    if (!ts.texture(static_cast<OIIO::TextureSystem::TextureHandle*>(m_handle), ts.get_perthread_info(), opt, u, v,
                    dudx, dvdx, dudy, dvdy, channels, out)) {
        (void)ts.geterror();
        return false;
    }
    return true;
}

Rgb Texture::lookup(float u, float v, const TextureFootprint& footprint) const
{
    float c[3];
    const int n = m_pyramid->colorChannels;
    if (!filtered(u, v, footprint, 0, n, c))
        return Rgb(1.0f);
    return n == 1 ? Rgb(c[0]) : Rgb(c[0], c[1], c[2]);
}

float Texture::coverageAt(float u, float v, const TextureFootprint& footprint) const
{
    if (!m_pyramid->coverage)
        return 1.0f;
    float c = 1.0f;
    if (!filtered(u, v, footprint, m_pyramid->colorChannels, 1, &c))
        return 1.0f;
    return c;
}

}  // namespace kycore
