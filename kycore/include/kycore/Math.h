// Small value types of the kernel: 3-vectors, linear RGB colours and per-channel colours.
// Plain data, usable from any thread.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace kycore {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kInvPi = 1.0f / kPi;

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const
    {
        const float inv = 1.0f / s;
        return {x * inv, y * inv, z * inv};
    }
    constexpr Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
};

inline constexpr Vec3 operator*(float s, const Vec3& v) { return v * s; }
inline constexpr float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline constexpr Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
[[gnu::always_inline]] inline float length(const Vec3& v) { return std::sqrt(dot(v, v)); }
// 1 / sqrt(x) for x > 0: the hardware reciprocal square root refined by one Newton step, about
// 23 correct bits at a fraction of the latency of a square root and a division.
[[gnu::always_inline]] inline float inverseSqrt(float x)
{
#if defined(__SSE__)
    const float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
    return r * (1.5f - 0.5f * x * r * r);
#else
    return 1.0f / std::sqrt(x);
#endif
}
// Always inlined: called several times per ray, where a call costs as much as the work.
[[gnu::always_inline]] inline Vec3 normalize(const Vec3& v)
{
    const float len2 = dot(v, v);
    if (!(len2 > 0.0f))
        return Vec3{0.0f, 0.0f, 1.0f};
    const float inv = inverseSqrt(len2);
    return {v.x * inv, v.y * inv, v.z * inv};
}
inline Vec3 minVec(const Vec3& a, const Vec3& b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
inline Vec3 maxVec(const Vec3& a, const Vec3& b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

// Builds an orthonormal basis (t, b) around the unit vector n (Duff et al. 2017).
[[gnu::always_inline]] inline void orthonormalBasis(const Vec3& n, Vec3& t, Vec3& b)
{
    const float sign = std::copysign(1.0f, n.z);
    const float a = -1.0f / (sign + n.z);
    const float c = n.x * n.y * a;
    t = {1.0f + sign * n.x * n.x * a, sign * c, -sign * n.x};
    b = {c, sign + n.y * n.y * a, -n.y};
}

// Linear RGB with sRGB primaries. In the renderer's buffers the unit is cd/m^2.
struct Rgb {
    float r = 0.0f, g = 0.0f, b = 0.0f;

    constexpr Rgb() = default;
    constexpr Rgb(float ar, float ag, float ab) : r(ar), g(ag), b(ab) {}
    constexpr explicit Rgb(float v) : r(v), g(v), b(v) {}

    constexpr Rgb operator+(const Rgb& o) const { return {r + o.r, g + o.g, b + o.b}; }
    constexpr Rgb operator-(const Rgb& o) const { return {r - o.r, g - o.g, b - o.b}; }
    constexpr Rgb operator*(const Rgb& o) const { return {r * o.r, g * o.g, b * o.b}; }
    constexpr Rgb operator*(float s) const { return {r * s, g * s, b * s}; }
    constexpr Rgb operator/(float s) const
    {
        const float inv = 1.0f / s;
        return {r * inv, g * inv, b * inv};
    }
    constexpr Rgb& operator+=(const Rgb& o) { r += o.r; g += o.g; b += o.b; return *this; }
    constexpr Rgb& operator*=(const Rgb& o) { r *= o.r; g *= o.g; b *= o.b; return *this; }
    constexpr Rgb& operator*=(float s) { r *= s; g *= s; b *= s; return *this; }

    constexpr bool isBlack() const { return r == 0.0f && g == 0.0f && b == 0.0f; }
    constexpr float maxComponent() const { return std::max(r, std::max(g, b)); }
    constexpr float average() const { return (r + g + b) * (1.0f / 3.0f); }
    // Relative luminance of linear sRGB (Rec. 709 weights).
    constexpr float luminance() const { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
};

inline constexpr Rgb operator*(float s, const Rgb& c) { return c * s; }

// Lighting channels 0..7 and the background channel 8.
constexpr int kLightingChannelCount = 8;
constexpr int kBackgroundChannel = 8;
constexpr int kChannelCount = 9;

// A colour split over the channels; what a path carries back to the film.
struct ChannelRgb {
    std::array<Rgb, kChannelCount> channel{};

    void clear() { channel.fill(Rgb{}); }
    void add(int index, const Rgb& c) { channel[static_cast<size_t>(index)] += c; }
    // Adds every channel of other, scaled per component by weight.
    void addScaled(const ChannelRgb& other, const Rgb& weight)
    {
        for (int i = 0; i < kChannelCount; ++i)
            channel[static_cast<size_t>(i)] += other.channel[static_cast<size_t>(i)] * weight;
    }
    Rgb sum() const
    {
        Rgb s;
        for (const Rgb& c : channel)
            s += c;
        return s;
    }
    bool isBlack() const
    {
        for (const Rgb& c : channel)
            if (!c.isBlack())
                return false;
        return true;
    }
};

}  // namespace kycore
