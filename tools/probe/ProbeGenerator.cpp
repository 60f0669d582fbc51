// Writes the material preview's studio environment: a latitude-longitude HDR (the layout of
// kycore::EnvironmentMap) with a large soft key light in front and to the left of the preview
// camera, a dimmer fill on the right, a narrow rim strip behind the object, a soft top light, a
// neutral grey studio dome and a floor whose brightness falls off toward the nadir. The preview
// camera looks toward +Y, so "in front" of the object is toward -Y.
//
// Usage: zem_probe_gen <output.hdr> [width]
#include "kycore/EnvironmentMap.h"

#include <cstdio>
#include <cstdlib>

using namespace kycore;

namespace {

float degrees(float d) { return d * kPi / 180.0f; }

Vec3 direction(float azimuthDeg, float elevationDeg)
{
    const float a = degrees(azimuthDeg), e = degrees(elevationDeg);
    return {std::cos(e) * std::sin(a), std::cos(e) * std::cos(a), std::sin(e)};
}

float smooth(float edge0, float edge1, float x)
{
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// A round soft box: full inside radius, fading to nothing over the soft edge.
float softDisc(const Vec3& d, const Vec3& centre, float radiusDeg, float edgeDeg)
{
    const float angle = std::acos(std::clamp(dot(d, centre), -1.0f, 1.0f)) * 180.0f / kPi;
    return 1.0f - smooth(radiusDeg, radiusDeg + edgeDeg, angle);
}

// A vertical strip light at an azimuth, between two elevations.
float strip(const Vec3& d, float azimuthDeg, float halfWidthDeg, float bottomDeg, float topDeg)
{
    const float az = std::atan2(d.x, d.y) * 180.0f / kPi;
    const float da = std::abs(std::remainder(az - azimuthDeg, 360.0f));
    const float el = std::asin(std::clamp(d.z, -1.0f, 1.0f)) * 180.0f / kPi;
    const float across = 1.0f - smooth(halfWidthDeg, halfWidthDeg + 1.5f, da);
    const float along = smooth(bottomDeg - 2.0f, bottomDeg, el) * (1.0f - smooth(topDeg, topDeg + 2.0f, el));
    return across * along;
}

Rgb studio(const Vec3& d)
{
    const float el = std::asin(std::clamp(d.z, -1.0f, 1.0f));
    Rgb c;
    if (el >= 0.0f) {
        // Dome: a little brighter toward the top, neutral grey.
        c = Rgb(0.30f + 0.25f * std::sin(el));
    } else {
        // Floor: bright near the horizon, darker under the object.
        const float t = std::sin(-el);
        c = Rgb(0.32f - 0.24f * t) * Rgb(1.0f, 0.98f, 0.95f);
    }
    c += Rgb(1.0f, 0.97f, 0.92f) * (40.0f * softDisc(d, direction(-135.0f, 35.0f), 14.0f, 6.0f));  // key
    c += Rgb(0.92f, 0.96f, 1.0f) * (6.0f * softDisc(d, direction(125.0f, 15.0f), 20.0f, 10.0f));   // fill
    c += Rgb(1.0f) * (25.0f * strip(d, 25.0f, 3.0f, 5.0f, 60.0f));                                  // rim
    c += Rgb(1.0f) * (5.0f * softDisc(d, {0.0f, 0.0f, 1.0f}, 18.0f, 8.0f));                         // top
    return c;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: zem_probe_gen <output.hdr> [width]\n");
        return 2;
    }
    const int width = argc > 2 ? std::clamp(std::atoi(argv[2]), 16, 8192) : 512;
    const int height = width / 2;
    // Each texel is the average of 4 x 4 sub-samples, so soft edges stay smooth.
    constexpr int kSub = 4;
    std::vector<Rgb> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgb sum;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx)
                    sum += studio(EnvironmentMap::uvToDirection((x + (sx + 0.5f) / kSub) / width,
                                                                (y + (sy + 0.5f) / kSub) / height));
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = sum / float(kSub * kSub);
        }
    }
    std::string error;
    if (!EnvironmentMap(width, height, std::move(pixels)).save(argv[1], error)) {
        std::fprintf(stderr, "zem_probe_gen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
