/*
 * Converts lights both ways, scaling positions and sizes by metres per unit and turning the aim
 * point into a direction or back. The scale must not be zero, since the way back divides by it.
 */
#include "LightConversion.h"

#include <cmath>

namespace light_conversion {

namespace {

// Gives the part of a reference axis perpendicular to dir. Near vertical, Z would be almost
// parallel to dir, so X is used: straight down, (0, 0, -1), yields (1, 0, 0).
Vec3 perpendicularUp(const Vec3& dir) {
    const Vec3 ref = std::abs(dir.z) > 0.9f ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{0.0f, 0.0f, 1.0f};
    return normalized(cross(cross(dir, ref), dir));
}

}  // namespace

CKyLight toKyLight(const DrawingLight& light, double metersPerUnit) {
    CKyLight out = light.info;
    const float m = float(metersPerUnit);
    if (!light.name.isEmpty()) out.SetName(light.name.toStdU16String());
    const float position[3] = {light.position.x * m, light.position.y * m, light.position.z * m};
    out.SetPosition(position);
    Vec3 dir = normalized(light.aim - light.position);
    // A light sitting on its own aim point has no direction, so it points straight down.
    if (length(dir) == 0.0f) dir = {0.0f, 0.0f, -1.0f};
    const float direction[3] = {dir.x, dir.y, dir.z};
    out.SetDirection(direction);
    const Vec3 up = perpendicularUp(dir);
    const float upv[3] = {up.x, up.y, up.z};
    out.SetUp(upv);
    if (light.size > 0.0f) {
        // A missing height repeats the size: 500 by 0 in millimetres becomes 0.5 by 0.5 metres.
        const float size[2] = {light.size * m, (light.height > 0.0f ? light.height : light.size) * m};
        out.SetSize(size);
        if (out.Geometry() == CKyLight::kLinear) out.SetLength(light.size * m);
    }
    return out;
}

void fromKyLight(DrawingLight& light, const CKyLight& info, double metersPerUnit) {
    const float m = float(metersPerUnit);
    // Measured before the position is overwritten; the minimum keeps the aim point off the light.
    const float aimDistance = std::fmax(length(light.aim - light.position), 1e-3f);
    light.info = info;
    if (!info.Name().empty()) light.name = QString::fromStdU16String(info.Name());
    float p[3], d[3], s[2];
    info.Position(p);
    info.Direction(d);
    info.Size(s);
    light.position = Vec3{p[0], p[1], p[2]} / m;
    Vec3 dir = normalized(Vec3{d[0], d[1], d[2]});
    if (length(dir) == 0.0f) dir = {0.0f, 0.0f, -1.0f};
    light.aim = light.position + dir * aimDistance;
    if (info.Geometry() == CKyLight::kLinear) {
        light.size = info.Length() / m;
    } else if (info.Geometry() == CKyLight::kSphere || info.Geometry() == CKyLight::kRectangle) {
        light.size = s[0] / m;
        light.height = s[1] / m;
    }
}

}  // namespace light_conversion
