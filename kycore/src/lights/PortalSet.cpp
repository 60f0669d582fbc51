#include "lights/PortalSet.h"

namespace kycore {

namespace {

// Distance along (p, d) to the triangle, or a negative value when the line misses it ahead of p.
float hitDistance(const Vec3& p, const Vec3& d, const Vec3& p0, const Vec3& e1, const Vec3& e2)
{
    const Vec3 s = cross(d, e2);
    const float det = dot(e1, s);
    if (std::fabs(det) < 1e-20f)
        return -1.0f;
    const float inv = 1.0f / det;
    const Vec3 o = p - p0;
    const float b1 = dot(o, s) * inv;
    if (b1 < 0.0f || b1 > 1.0f)
        return -1.0f;
    const Vec3 q = cross(o, e1);
    const float b2 = dot(d, q) * inv;
    if (b2 < 0.0f || b1 + b2 > 1.0f)
        return -1.0f;
    return dot(e2, q) * inv;
}

}  // namespace

PortalSet::PortalSet(const Scene& scene)
{
    const auto& instances = scene.instances();
    for (const DaylightPortal& portal : scene.daylightPortals()) {
        if (portal.instance >= instances.size())
            continue;
        const Instance& inst = instances[portal.instance];
        const Mesh& mesh = scene.meshes()[inst.mesh];
        const size_t count = mesh.triangleCount();
        if (m_faceFlags.size() < instances.size())
            m_faceFlags.resize(instances.size());
        auto& flags = m_faceFlags[portal.instance];
        if (flags.empty())
            flags.assign(count, 0);
        auto addFace = [&](size_t f) {
            if (f >= count || flags[f])
                return;
            Triangle t;
            t.p0 = inst.toWorld.point(mesh.positions[mesh.indices[3 * f]]);
            t.e1 = inst.toWorld.point(mesh.positions[mesh.indices[3 * f + 1]]) - t.p0;
            t.e2 = inst.toWorld.point(mesh.positions[mesh.indices[3 * f + 2]]) - t.p0;
            const Vec3 c = cross(t.e1, t.e2);
            const float twice = length(c);
            if (!(twice > 0.0f) || !std::isfinite(twice))
                return;
            t.n = c / twice;
            t.area = 0.5f * twice;
            t.centre = t.p0 + (t.e1 + t.e2) * (1.0f / 3.0f);
            flags[f] = 1;
            m_triangles.push_back(t);
            m_area += t.area;
        };
        if (portal.faces.empty())
            for (size_t f = 0; f < count; ++f)
                addFace(f);
        else
            for (uint32_t f : portal.faces)
                addFace(f);
    }
}

float PortalSet::weight(const Triangle& t, const Vec3& p)
{
    const Vec3 d = t.centre - p;
    const float d2 = dot(d, d);
    if (!(d2 > 0.0f))
        return t.area;
    // A floor on the cosine keeps triangles seen edge-on at their centre in play; the
    // distance is kept above the triangle's size so near portals do not take every sample.
    const float cosine = std::max(std::fabs(dot(d, t.n)) / std::sqrt(d2), 0.05f);
    return t.area * cosine / std::max(d2, t.area);
}

bool PortalSet::sample(const Vec3& p, float uPick, float u, Vec3& wi, float& pdfOut) const
{
    pdfOut = 0.0f;
    float total = 0.0f;
    for (const Triangle& t : m_triangles)
        total += weight(t, p);
    if (!(total > 0.0f))
        return false;
    float target = uPick * total;
    const Triangle* chosen = &m_triangles.back();
    float rescaled = 0.5f;
    for (const Triangle& t : m_triangles) {
        const float w = weight(t, p);
        if (target < w) {
            chosen = &t;
            rescaled = std::clamp(target / w, 0.0f, 0.99999994f);
            break;
        }
        target -= w;
    }
    const float su = std::sqrt(rescaled);
    const Vec3 q = chosen->p0 + chosen->e1 * (su * (1.0f - u)) + chosen->e2 * (su * u);
    const Vec3 d = q - p;
    const float len = length(d);
    if (!(len > 0.0f))
        return false;
    wi = d / len;
    pdfOut = pdf(p, wi);
    return pdfOut > 0.0f;
}

float PortalSet::pdf(const Vec3& p, const Vec3& wi) const
{
    float total = 0.0f, density = 0.0f;
    for (const Triangle& t : m_triangles) {
        const float w = weight(t, p);
        total += w;
        const float dist = hitDistance(p, wi, t.p0, t.e1, t.e2);
        if (!(dist > 0.0f))
            continue;
        const float cosine = std::fabs(dot(wi, t.n));
        if (!(cosine > 1e-6f))
            continue;
        density += w * dist * dist / (cosine * t.area);
    }
    return total > 0.0f ? density / total : 0.0f;
}

}  // namespace kycore
