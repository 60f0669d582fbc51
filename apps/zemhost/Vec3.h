// A small 3-vector of floats for drawing coordinates and directions. Plain value type, any thread.
#pragma once

#include <algorithm>
#include <cmath>

// Holds three floats and the arithmetic that geometry code builds on: operators work component by
// component, and the free functions below add products, length and bounds. A default vector is
// zero, and equality is exact, with no tolerance.
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vec3& o) const = default;

    // Index 0 is x and 1 is y; other values give z, without a range check.
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};

inline constexpr float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Right-handed: x cross y, (1,0,0) and (0,1,0), gives (0,0,1). Swapping the arguments flips the
// sign.
inline constexpr Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(const Vec3& a) { return std::sqrt(dot(a, a)); }
// A zero vector comes back as zero instead of dividing by 0, so callers can't count on unit
// length.
inline Vec3 normalized(const Vec3& a) {
    const float len = length(a);
    return len > 0.0f ? a / len : Vec3{0.0f, 0.0f, 0.0f};
}
// Works per component, so the result may be neither input: (1,5,2) and (3,4,2) give (1,4,2).
inline Vec3 vmin(const Vec3& a, const Vec3& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
inline Vec3 vmax(const Vec3& a, const Vec3& b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}
