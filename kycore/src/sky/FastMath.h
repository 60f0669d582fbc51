// Polynomial approximations of atan2 and acos for the environment's direction-to-texel maps,
// accurate to about 1e-5 radians (far below a texel of any map), and of the sine and cosine of a
// sampled angle, several times faster than the library functions. Pure functions, any thread.
#pragma once

#include "kycore/Math.h"

namespace kycore::fastmath {

// atan on [-1, 1], minimax polynomial, |error| < 1e-5.
inline float atanUnit(float x)
{
    const float x2 = x * x;
    return x * (0.99997726f + x2 * (-0.33262347f + x2 * (0.19354346f + x2 * (-0.11643287f + x2 * (0.05265332f + x2 * -0.01172120f)))));
}

inline float atan2(float y, float x)
{
    const float ax = std::abs(x), ay = std::abs(y);
    if (ax == 0.0f && ay == 0.0f)
        return 0.0f;
    const bool swap = ay > ax;
    float a = atanUnit(swap ? ax / ay : ay / ax);
    if (swap)
        a = 0.5f * kPi - a;
    if (x < 0.0f)
        a = kPi - a;
    return y < 0.0f ? -a : a;
}

// acos on [-1, 1] (Abramowitz and Stegun 4.4.46), |error| < 1e-6.
inline float acos(float x)
{
    x = std::clamp(x, -1.0f, 1.0f);
    const float a = std::abs(x);
    const float p = 1.5707963050f + a * (-0.2145988016f + a * (0.0889789874f + a * (-0.0501743046f + a * (0.0308918810f
        + a * (-0.0170881256f + a * (0.0066700901f + a * -0.0012624911f))))));
    const float r = std::sqrt(1.0f - a) * p;
    return x >= 0.0f ? r : kPi - r;
}

// sin(2 pi u) and cos(2 pi u) for u in [0, 1] (sampled angles), |error| < 1e-6: the turn is
// split into quarters around j / 4 and the remainder, within pi / 4, goes through minimax
// polynomials of the sine and cosine.
inline void sinCos2Pi(float u, float& s, float& c)
{
    const float j = std::floor(4.0f * u + 0.5f);
    const float r = (u - 0.25f * j) * (2.0f * kPi);
    const float r2 = r * r;
    const float sr = r + r * r2 * (-1.6666654611e-1f + r2 * (8.3321608736e-3f + r2 * -1.9515295891e-4f));
    const float cr = 1.0f - 0.5f * r2 + r2 * r2 * (4.166664568298827e-2f + r2 * (-1.388731625493765e-3f + r2 * 2.443315711809948e-5f));
    switch (int(j) & 3) {
    case 0: s = sr; c = cr; break;
    case 1: s = cr; c = -sr; break;
    case 2: s = -sr; c = -cr; break;
    default: s = -cr; c = sr; break;
    }
}

}  // namespace kycore::fastmath
