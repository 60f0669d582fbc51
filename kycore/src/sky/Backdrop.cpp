/*
 * Finds the background radiance seen along a direction, from a picture where its projection covers
 * that direction and from a gradient over elevation elsewhere. radiance() tries the picture first,
 * and each source has its own brightness scale. Directions are taken as unit vectors with z up,
 * and angles are in radians.
 */
#include "kycore/Backdrop.h"

namespace kycore {

namespace {

Rgb mix(const Rgb& a, const Rgb& b, float t) { return a * (1.0f - t) + b * t; }

// Equal or reversed ends give a hard step at from instead of a division by zero.
float ramp(float x, float from, float to)
{
    if (to <= from)
        return x < from ? 0.0f : 1.0f;
    return std::clamp((x - from) / (to - from), 0.0f, 1.0f);
}

}  // namespace

Rgb Backdrop::gradientColour(float e) const
{
    switch (gradient) {
    case Gradient::TwoColour:
        // The middle colour and angle are skipped.
        return mix(colours[0], colours[2], ramp(e, angles[0], angles[2]));
    case Gradient::ThreeColour:
        if (e <= angles[1])
            return mix(colours[0], colours[1], ramp(e, angles[0], angles[1]));
        return mix(colours[1], colours[2], ramp(e, angles[1], angles[2]));
    case Gradient::Solid:
        break;
    }
    return colours[0];
}

// Only a spherical picture answers for every direction, so the gradient never shows behind it.
bool Backdrop::coversSphere() const
{
    return picture.map && !picture.map->empty() && picture.projection == Projection::Spherical;
}

bool Backdrop::pictureColour(const Vec3& d, Rgb& out) const
{
    const EnvironmentMap* map = picture.map.get();
    if (!map || map->empty())
        return false;
    switch (picture.projection) {
    case Projection::Spherical:
        out = map->lookup(d, picture.rotation);
        return true;
    case Projection::Cylindrical: {
        float phi = std::atan2(d.x, d.y) - picture.rotation;
        // Wraps to [-pi, pi] after the rotation, so a picture lying across the atan2 seam stays
        // whole: 3.5 becomes about -2.78.
        phi = std::remainder(phi, 2.0f * kPi);
        const float e = std::asin(std::clamp(d.z, -1.0f, 1.0f));
        if (picture.width <= 0.0f || std::abs(phi) > 0.5f * picture.width || e < picture.bottom || e > picture.top
            || picture.top <= picture.bottom)
            return false;
        out = map->lookup(phi / picture.width + 0.5f, (picture.top - e) / (picture.top - picture.bottom));
        return true;
    }
    case Projection::Planar: {
        // Directions at or behind the view plane would divide by zero or show the picture
        // mirrored.
        const float f = dot(d, view.forward);
        if (f <= 0.0f)
            return false;
        const float x = dot(d, view.right) / (f * view.tanHalfWidth);
        const float y = dot(d, view.up) / (f * view.tanHalfHeight);
        const float xs = picture.xScale > 0.0f ? picture.xScale : 1.0f;
        const float ys = picture.yScale > 0.0f ? picture.yScale : 1.0f;
        // x is -1 to 1 across the view; with xScale 2 and no offset, x = 1 gives u = 0.75, so the
        // view shows the picture's middle half.
        const float u = (0.5f * x) / xs + 0.5f + picture.xOffset;
        const float v = (-0.5f * y) / ys + 0.5f + picture.yOffset;
        if (u < 0.0f || u > 1.0f || v < 0.0f || v > 1.0f)
            return false;
        out = map->lookup(std::min(u, 0.99999f), v);
        return true;
    }
    }
    return false;
}

float Backdrop::pictureScale() const
{
    const float white = picture.map ? picture.map->whiteLuminance() : 0.0f;
    return multiplier * (white > 0.0f ? white : colourLuminance);
}

Rgb Backdrop::radiance(const Vec3& direction) const
{
    Rgb c;
    if (pictureColour(direction, c))
        return c * pictureScale();
    return gradientColour(std::asin(std::clamp(direction.z, -1.0f, 1.0f))) * (multiplier * colourLuminance);
}

}  // namespace kycore
