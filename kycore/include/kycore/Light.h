// A light source of the scene in photometric units. Plain data; read-only in a render.
#pragma once

#include "kycore/Math.h"

#include <vector>

namespace kycore {

enum class LightKind : uint8_t {
    Point,        // omnidirectional
    Spot,         // a cone of beamAngle with a soft edge
    Area,         // a one-sided diffuse rectangle: position is a corner, edgeU x edgeV its normal
    Linear,       // a line from position to position + edgeU emitting to every side
    Photometric,  // a point with a measured intensity distribution
};

// Intensity distribution of a photometric light (candela), in the light's frame: polar angle
// from the light's -Z axis (down) 0..pi, azimuth around it 0..2pi from +X.
struct Goniometry {
    std::vector<float> verticalDegrees;    // ascending, from 0 up to 90 or 180
    std::vector<float> horizontalDegrees;  // ascending, first 0; a single 0 means symmetric
    std::vector<float> candela;            // horizontal-major: [h * vertical.size() + v]
};

struct Light {
    LightKind kind = LightKind::Point;
    Vec3 position;                 // metres
    Vec3 direction{0, 0, -1};      // spot axis; photometric -Z axis
    Vec3 up{0, 1, 0};              // photometric azimuth reference (+X is up x direction... see docs)
    Vec3 edgeU{1, 0, 0};           // area and linear lights
    Vec3 edgeV{0, 1, 0};           // area lights
    float fluxLumens = 1000.0f;    // total emitted luminous flux
    Rgb color{1, 1, 1};            // relative colour; normalised so its luminance is 1
    float beamAngleRadians = 0.7854f;  // spot: full cone angle
    float diffuser = 0.2f;         // spot: 0..1 share of the half-angle that fades out
    Goniometry goniometry;         // photometric
    bool visible = false;          // seen by camera rays (lights without area as a small bulb)
    bool on = true;
    int channel = 0;               // lighting channel 0..7
};

}  // namespace kycore
