// Small pictures and helpers for the material, image-map and decal tests, made by the tests.
#pragma once

#include "support/TestEnvironment.h"

#include <OpenImageIO/imageio.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace kytest {

// Widens byte by byte without decoding UTF-8, so the result is right only while each character of
// the path is a single ASCII byte.
inline std::u16string u16(const std::filesystem::path& p)
{
    const std::string s = p.string();
    return std::u16string(s.begin(), s.end()); // test paths are ASCII
}

// The reverse of u16: each unit is cut to one char, so it also holds for ASCII only. A null
// pointer gives an empty path.
inline std::filesystem::path pathOf(const char16_t* text)
{
    std::string s;
    for (const char16_t* p = text; p && *p; ++p)
        s += char(*p);
    return s;
}

// Writes a w x h picture; value(x, yFromTop, channel) gives each 8-bit sample. The format comes
// from the file's extension.
inline bool writePicture(const std::filesystem::path& file, int w, int h, int channels,
    const std::function<std::uint8_t(int, int, int)>& value)
{
    // Samples are interleaved, rows from the top. With w = 4 and 3 channels, the sample x = 2, y =
    // 1, c = 1 lands at (1 * 4 + 2) * 3 + 1 = 19.
    std::vector<std::uint8_t> pixels(std::size_t(w) * std::size_t(h) * std::size_t(channels));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                pixels[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * std::size_t(channels) + std::size_t(c)] = value(x, y, c);
    // The extension picks the writer; the result is null when no writer handles it.
    auto out = OIIO::ImageOutput::create(file.string());
    if (!out)
        return false;
    OIIO::ImageSpec spec(w, h, channels, OIIO::TypeDesc::UINT8);
    spec.attribute("oiio:UnassociatedAlpha", 1); // the samples are written as given
    if (file.extension() == ".jpg")
        spec.attribute("Compression", "jpeg:95");
    bool ok = out->open(file.string(), spec) && out->write_image(OIIO::TypeDesc::UINT8, pixels.data());
    // close() stands first so that it runs even after a failed write. It can fail too while
    // finishing the file, so both results count.
    return out->close() && ok;
}

// A float picture (HDR, EXR).
inline bool writeFloatPicture(const std::filesystem::path& file, int w, int h,
    const std::function<float(int, int, int)>& value)
{
    // Always three channels, with no alpha, laid out as in writePicture.
    std::vector<float> pixels(std::size_t(w) * std::size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                pixels[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3 + std::size_t(c)] = value(x, y, c);
    auto out = OIIO::ImageOutput::create(file.string());
    if (!out)
        return false;
    OIIO::ImageSpec spec(w, h, 3, OIIO::TypeDesc::FLOAT);
    bool ok = out->open(file.string(), spec) && out->write_image(OIIO::TypeDesc::FLOAT, pixels.data());
    return out->close() && ok;
}

// A file that can't be opened gives an empty vector, the same as an empty file.
inline std::vector<std::uint8_t> fileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Replaces any former content; the stream is closed on return, so the file can be read back at
// once.
inline void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Binary mode keeps the line ends exactly as given.
inline void writeText(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string readText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Points the picture cache at the test's own folder.
inline void isolateCache()
{
    // The variable acts on the whole process and replaces an earlier value, so call this before
    // the cache folder is looked up. The folder itself isn't created here.
    const auto cache = zem::test::testRoot() / "cache";
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
}

} // namespace kytest
