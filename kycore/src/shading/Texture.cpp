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
        const std::size_t tileIndex = std::size_t(y / tile) * std::size_t(l.tilesAcross) + std::size_t(x / tile);
        const std::size_t inTile = std::size_t(y % tile) * std::size_t(tile) + std::size_t(x % tile);
        return (tileIndex * std::size_t(tile) * std::size_t(tile) + inTile) * std::size_t(channels);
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
    while (pyramid->tile < kMaxTileSide && pyramid->tile < std::max(width, height))
        pyramid->tile *= 2;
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

bool Texture::filtered(float u, float v, const TextureFootprint& f, int firstChannel, int channels, float* out) const
{
    if (!std::isfinite(u) || !std::isfinite(v))
        return false;
    // The picture repeats every unit: only the fraction matters, and it keeps the texture
    // system's texel indices small however far the point lies from the origin.
    u -= std::floor(u);
    v -= std::floor(v);
    auto finite = [](float d) { return std::isfinite(d) ? std::min(std::fabs(d), 1e6f) * (d < 0.0f ? -1.0f : 1.0f) : 0.0f; };
    const float widthTexels = std::max(std::fabs(finite(f.dudx)), std::fabs(finite(f.dudy))) * float(width());
    const float heightTexels = std::max(std::fabs(finite(f.dvdx)), std::fabs(finite(f.dvdy))) * float(height());
    if (widthTexels <= 1.0f && heightTexels <= 1.0f) {
        bilinear(u, v, firstChannel, channels, out);
        return true;
    }
    OIIO::TextureOpt opt;
    opt.firstchannel = firstChannel;
    opt.swrap = OIIO::TextureOpt::WrapPeriodic;
    opt.twrap = OIIO::TextureOpt::WrapPeriodic;
    opt.interpmode = OIIO::TextureOpt::InterpBilinear;
    opt.mipmode = OIIO::TextureOpt::MipModeAniso;
    opt.anisotropic = 16;
    OIIO::TextureSystem& ts = textureSystem();
    if (!ts.texture(static_cast<OIIO::TextureSystem::TextureHandle*>(m_handle), ts.get_perthread_info(), opt, u, v,
                    finite(f.dudx), finite(f.dvdx), finite(f.dudy), finite(f.dvdy), channels, out)) {
        (void)ts.geterror();
        return false;
    }
    return true;
}

// Bilinear between the centres of the full-size level's texels, wrapping; u, v in [0, 1).
void Texture::bilinear(float u, float v, int firstChannel, int channels, float* out) const
{
    const Pyramid& p = *m_pyramid;
    const Pyramid::Level& top = p.levels.front();
    const float x = u * float(top.width) - 0.5f, y = v * float(top.height) - 0.5f;
    const float fx = std::floor(x), fy = std::floor(y);
    const float tx = x - fx, ty = y - fy;
    auto wrap = [](int i, int n) { return i < 0 ? i + n : i >= n ? i - n : i; };
    const int x0 = wrap(int(fx), top.width), x1 = wrap(int(fx) + 1, top.width);
    const int y0 = wrap(int(fy), top.height), y1 = wrap(int(fy) + 1, top.height);
    const std::size_t s00 = p.sampleAt(top, x0, y0), s10 = p.sampleAt(top, x1, y0);
    const std::size_t s01 = p.sampleAt(top, x0, y1), s11 = p.sampleAt(top, x1, y1);
    for (int c = 0; c < channels; ++c) {
        const std::size_t k = std::size_t(firstChannel + c);
        const float below = p.value(top, s00 + k) * (1.0f - tx) + p.value(top, s10 + k) * tx;
        const float above = p.value(top, s01 + k) * (1.0f - tx) + p.value(top, s11 + k) * tx;
        out[c] = below * (1.0f - ty) + above * ty;
    }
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
