#include "kycore/HdrFiles.h"

#include "kycore/InputFile.h"
#include "kycore/OutputFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include <unistd.h>

namespace kycore {

namespace fs = std::filesystem;

namespace {

// One shared exponent, mantissas rounded to the nearest step (truncation would lose up to 0.8 %).
void toRgbe(const float* in, unsigned char out[4])
{
    const float r = std::isfinite(in[0]) ? std::max(in[0], 0.0f) : 0.0f;
    const float g = std::isfinite(in[1]) ? std::max(in[1], 0.0f) : 0.0f;
    const float b = std::isfinite(in[2]) ? std::max(in[2], 0.0f) : 0.0f;
    const float v = std::max({r, g, b});
    if (v < 1e-32f) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    int e = 0;
    std::frexp(v, &e);
    float scale = std::ldexp(1.0f, 8 - e);  // v * scale lies in [128, 256)
    if (v * scale + 0.5f >= 256.0f) {
        ++e;
        scale *= 0.5f;
    }
    if (e > 127) {  // beyond what RGBE holds: the largest value it can
        out[0] = out[1] = out[2] = 255;
        out[3] = 255;
        return;
    }
    if (e < -128) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    out[0] = static_cast<unsigned char>(std::min(255.0f, r * scale + 0.5f));
    out[1] = static_cast<unsigned char>(std::min(255.0f, g * scale + 0.5f));
    out[2] = static_cast<unsigned char>(std::min(255.0f, b * scale + 0.5f));
    out[3] = static_cast<unsigned char>(e + 128);
}

}  // namespace

Result writeRadianceFile(const fs::path& path, int width, int height, const std::vector<float>& rgb)
{
    if (width <= 0 || height <= 0 || rgb.size() != size_t(width) * size_t(height) * 3)
        return Result::failure("no image to write to " + path.string());
    fs::path temp;
    const int fd = createTempBeside(path, temp);
    if (fd < 0)
        return Result::failure("could not write " + path.string() + ": " + describeWriteError(path, errno));
    ::close(fd);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            std::error_code ec;
            fs::remove(temp, ec);
            return Result::failure("could not write " + path.string());
        }
        // Readers stop at the FORMAT line's blank line, so every other line comes before it.
        out << "#?RADIANCE\n"
            << "# Luminance = 179 * (0.2126 R + 0.7152 G + 0.0722 B) cd/m^2\n"
            << "PRIMARIES= 0.640 0.330 0.300 0.600 0.150 0.060 0.3127 0.3290\n"
            << "EXPOSURE= 1.000000e+00\n"
            << "FORMAT=32-bit_rle_rgbe\n\n"
            << "-Y " << height << " +X " << width << "\n";
        // Flat scanlines: every pixel's largest mantissa is at least 128, so none can be taken
        // for the start of a run-length encoded line.
        std::vector<unsigned char> line(size_t(width) * 4);
        for (int y = 0; y < height && out; ++y) {
            for (int x = 0; x < width; ++x)
                toRgbe(&rgb[(size_t(y) * size_t(width) + size_t(x)) * 3], &line[size_t(x) * 4]);
            out.write(reinterpret_cast<const char*>(line.data()), std::streamsize(line.size()));
        }
        out.flush();
        const int cause = errno;
        out.close();
        if (out.fail()) {
            std::error_code ec;
            fs::remove(temp, ec);
            return Result::failure("could not write " + path.string() + ": " + describeWriteError(path, cause));
        }
    }
    adoptTargetPermissions(temp, path);
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return Result::failure("could not replace " + path.string() + ": " + ec.message());
    }
    return Result::success();
}

float radianceExposure(const fs::path& path)
{
    // The header is at the start; a pipe or a device under the name is not waited for.
    InputStatus status = InputStatus::Ok;
    const int fd = openInputFile(path, status);
    if (fd < 0)
        return 1.0f;
    std::vector<std::uint8_t> head(64 * 1024);
    std::size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    ::close(fd);
    return radianceExposure(head.data(), got);
}

float radianceExposure(const std::uint8_t* data, std::size_t size)
{
    float exposure = 1.0f;
    std::size_t at = 0;
    // The header ends at its first empty line; a few kilobytes are plenty.
    for (int n = 0; n < 256 && at < size; ++n) {
        std::size_t end = at;
        while (end < size && data[end] != '\n')
            ++end;
        const std::string line(reinterpret_cast<const char*>(data) + at, end - at);
        at = end + 1;
        if (line.empty())
            break;
        if (n == 0 && line.rfind("#?", 0) != 0)
            return 1.0f;
        if (line.rfind("EXPOSURE=", 0) == 0) {
            const float e = std::strtof(line.c_str() + 9, nullptr);
            if (std::isfinite(e) && e > 0.0f)
                exposure *= e;
        }
    }
    return exposure;
}

}  // namespace kycore
