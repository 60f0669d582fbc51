// A latitude-longitude radiance image over the whole sphere: column u in [0,1) runs round the
// horizon from azimuth -180 to 180 degrees (azimuth measured from +Y toward +X, so the image's
// middle column looks toward +Y), row v in [0,1] from the zenith (+Z, top row) to the nadir.
// Loaded from equirectangular HDR/EXR (or any image OpenImageIO reads; 8- and 16-bit images are
// taken as sRGB-encoded) or from a mirror-ball light probe, which is recognised by its content and
// unwrapped. Values are linear sRGB as the file stores them; whiteLuminance() says what a value of
// 1 stands for.
// A value type; const members are safe from any thread.
#pragma once

#include "kycore/Math.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kycore {

class EnvironmentMap {
public:
    enum class Layout { Equirectangular, MirrorBall };

    EnvironmentMap() = default;
    EnvironmentMap(int width, int height, std::vector<Rgb> pixels);

    // Reads an image file. On failure returns false, fills error and leaves *this unchanged.
    // Images larger than maxWidth are reduced (box filter) to that width.
    bool load(const std::filesystem::path& path, std::string& error, int maxWidth = 4096);
    // Writes the map as Radiance HDR or OpenEXR (by extension) in the files' unit
    // (kycore/HdrFiles.h), through a temporary file beside the target that is renamed into place.
    bool save(const std::filesystem::path& path, std::string& error) const;

    // True for a square picture whose corners, outside the inscribed circle, are dark.
    static bool looksLikeMirrorBall(int width, int height, const std::vector<Rgb>& pixels);
    // Unwraps a mirror-ball picture (camera looking toward +Y, image up +Z) into a lat-long map.
    static EnvironmentMap fromMirrorBall(int width, int height, const std::vector<Rgb>& pixels);

    bool empty() const { return m_pixels.empty(); }
    int width() const { return m_width; }
    int height() const { return m_height; }
    Layout sourceLayout() const { return m_sourceLayout; }
    // cd/m^2 of a value of 1: what an HDR or EXR file's header says (179 when it says nothing);
    // 0 for 8- and 16-bit pictures and maps made in memory, whose values are colours (saved as
    // they are).
    float whiteLuminance() const { return m_whiteLuminance; }
    void setWhiteLuminance(float candela) { m_whiteLuminance = candela; }
    const std::vector<Rgb>& pixels() const { return m_pixels; }
    const Rgb& texel(int x, int y) const { return m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)]; }

    // Bilinear lookup at (u, v), wrapping round in u.
    Rgb lookup(float u, float v) const;
    // Lookup by direction (unit, world +Z up) with the map turned by rotation radians about +Z
    // (clockwise seen from above, like an azimuth).
    Rgb lookup(const Vec3& direction, float rotationRadians = 0.0f) const;

    // Gaussian blur on the sphere with the given standard deviation in radians (capped at 90
    // degrees); large blurs work on a reduced copy.
    EnvironmentMap blurred(float sigmaRadians) const;
    // Every texel scaled by factor and its saturation set (0 grey, 1 unchanged).
    EnvironmentMap adjusted(float factor, float saturation) const;
    // Box-filtered copy of at most maxWidth columns (and half as many rows or the same aspect).
    EnvironmentMap reduced(int maxWidth) const;

    static void directionToUv(const Vec3& direction, float& u, float& v);
    static Vec3 uvToDirection(float u, float v);

private:
    bool loadChecked(const std::filesystem::path& path, std::string& error, int maxWidth);
    bool loadPng(const std::vector<uint8_t>& bytes, const std::filesystem::path& path, std::string& error, int maxWidth);
    // Takes decoded samples (channels 1 to 3 per pixel; encoded: sRGB 0..1, else linear) and the
    // cd/m^2 that a stored 1 stands for (0 for encoded pictures, whose values are colours).
    void adopt(int width, int height, int channels, const std::vector<float>& data, bool encoded, int maxWidth,
               float whiteLuminance);
    std::vector<Rgb> m_pixels;
    int m_width = 0;
    int m_height = 0;
    Layout m_sourceLayout = Layout::Equirectangular;
    float m_whiteLuminance = 0.0f;
};

}  // namespace kycore
