#include "shading/Bump.h"

#include "shading/Noise.h"

#include <algorithm>
#include <cmath>

namespace kycore {

namespace {

Vec3 cells(const Vec3& p, const Vec3& s)
{
    auto div = [](float a, float d) { return a / std::max(1e-6f, std::fabs(d)); };
    return {div(p.x, s.x), div(p.y, s.y), div(p.z, s.z)};
}

}  // namespace

float Bump::height(BumpPattern pattern, const Vec3& q)
{
    switch (pattern) {
    case BumpPattern::Sandpaper:
        return 0.25f * Noise::gradient(q * 4.0f);
    case BumpPattern::Rubble:
        // Rounded lumps with sharp creases between them.
        return 1.0f - 2.0f * Noise::turbulence(q, 3);
    case BumpPattern::Wrinkled:
        return 1.0f - 2.0f * std::fabs(Noise::fbm(q, 4));
    case BumpPattern::Marbled:
        return 0.25f * std::sin(2.0f * kPi * (q.x + 2.0f * Noise::turbulence(q, 4)));
    case BumpPattern::Pyramid:
    default: {
        // Square pyramids in the x-y plane, one per cell.
        const float fx = q.x - std::floor(q.x), fy = q.y - std::floor(q.y);
        return 2.0f * std::min(1.0f - std::fabs(2.0f * fx - 1.0f), 1.0f - std::fabs(2.0f * fy - 1.0f)) - 1.0f;
    }
    }
}

void Bump::addSlopes(const Material& m, const Vec3& pObject, const Vec3& tObject, const Vec3& bObject, float& dt,
                     float& db)
{
    for (int i = 0; i < std::min(m.bumpCount, int(m.bumps.size())); ++i) {
        const BumpLayer& layer = m.bumps[size_t(i)];
        const Vec3& s = layer.scale;
        const float cell = std::max(1e-6f, (std::fabs(s.x) + std::fabs(s.y) + std::fabs(s.z)) / 3.0f);
        // Central differences a tenth of a cell wide; slopes per cell width, so a pattern's
        // look does not change with its scale.
        const float h = 0.1f * cell;
        auto at = [&](const Vec3& offset) { return height(layer.pattern, cells(pObject + offset * h, s)); };
        const float slopeT = (at(tObject) - at(tObject * -1.0f)) / (2.0f * h) * cell;
        const float slopeB = (at(bObject) - at(bObject * -1.0f)) / (2.0f * h) * cell;
        // Heights span about one unit over a quarter cell: scale to tilt ~45 degrees at strength 1.
        dt += 0.25f * layer.strength * slopeT;
        db += 0.25f * layer.strength * slopeB;
    }
}

Vec3 Bump::tilt(const Vec3& ns, const Vec3& ng, const Vec3& t, const Vec3& b, float dt, float db)
{
    Vec3 n = normalize(ns - t * dt - b * db);
    const float c = dot(n, ng);
    if (c < 0.05f)
        n = normalize(n + ng * (0.05f - c));
    return n;
}

Vec3 Bump::perturbWith(const Material& m, const Vec3& pObject, const Vec3& ns, const Vec3& ng, const Vec3& t,
                       const Vec3& b, const Vec3& tObject, const Vec3& bObject)
{
    float dt = 0.0f, db = 0.0f;
    addSlopes(m, pObject, tObject, bObject, dt, db);
    return tilt(ns, ng, t, b, dt, db);
}

}  // namespace kycore
