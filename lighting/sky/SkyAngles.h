// Angle conversions of the sky and background forms: the document stores radians, the forms
// show degrees, both with the single-precision pi the document's values were written with.
#pragma once

namespace zem {

inline constexpr float kSkyPi = 3.1415927f;

inline double toDegrees(float radians) {
    return static_cast<double>(radians * 180.0f / kSkyPi);
}

inline float toRadians(double degrees) {
    return static_cast<float>(degrees) * kSkyPi / 180.0f;
}

}  // namespace zem
