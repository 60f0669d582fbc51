/*
 * Turns the scene's daylight portals into world-space triangles and draws directions through them,
 * with the matching density. The constructor drops automatic portals whose two sides see the sky
 * much alike, then gathers each remaining portal's triangles with their shares of its area. For
 * the Nearby choice it ends by tracing survey rays from both sides of the triangles and building a
 * tree from what they met; those rays ask this same set which faces they may pass, so the survey
 * has to come last. Queries then go to the tree, or else to a pick among all portals by their
 * apparent size from the point.
 */
#include "lights/PortalSet.h"

#include "kycore/Parallel.h"

#include "integrators/RenderContext.h"
#include "lights/PortalGeometry.h"
#include "lights/PortalLighting.h"
#include "shading/Bsdf.h"


#include <limits>

namespace kycore {

using portalgeometry::hitDistance;
using portalgeometry::hitsBox;

namespace {

// Rays for surveying the portals' sides, at most, over all triangles (each side gets 4 to 32).
constexpr int kSurveyRays = 1 << 16;
// The margin of a side's reach, a share of its size (1 mm more): enough for the points on the
// surfaces its rays found, too little to take in the outside of a wall a few centimetres thick.
constexpr float kReachMargin = 0.005f;

// The state advances by a fixed step and is scrambled into the result, so one seed fixes the whole
// sequence and the surveys repeat from run to run.
uint64_t splitMix(uint64_t& state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float uniformFloat(uint64_t& state)
{
    // The top 24 bits over 2^24, which a float holds exactly: the largest result is 0.99999994,
    // never 1.
    return float(splitMix(state) >> 40) * (1.0f / 16777216.0f);
}

}  // namespace

// Tells a window from an object inside a room by firing rays from both sides of its triangles and
// comparing how many reach the sky. flags marks the portal's own faces and is passed in because
// m_faceFlags does not hold this portal yet.
bool PortalSet::separates(const RenderContext& ctx, const DaylightPortal& portal, const std::vector<uint8_t>& flags)
{
    const Scene& scene = ctx.scene;
    const Instance& inst = scene.instances()[portal.instance];
    const Mesh& mesh = scene.meshes()[inst.mesh];
    std::vector<uint32_t> faces = portal.faces;
    if (faces.empty())
        for (uint32_t f = 0; f < uint32_t(mesh.triangleCount()); ++f)
            faces.push_back(f);
    // Up to 1024 rays a side, over at most 256 of its triangles (every k-th).
    constexpr size_t kTriangles = 256;
    constexpr int kRaysPerSide = 1024;
    const size_t step = std::max<size_t>(1, faces.size() / kTriangles);
    const size_t used = (faces.size() + step - 1) / step;
    // With 10 triangles the step is 1 and each gets 102 rays a side; with many triangles the floor
    // of 4 applies.
    const int perTriangle = std::max(4, kRaysPerSide / int(std::max<size_t>(1, used)));
    auto own = [&](uint32_t instance, uint32_t face) {
        return instance == portal.instance && face < flags.size() && flags[face] != 0;
    };
    // Whether a ray reaches the sky passing only the portal's own see-through surfaces.
    auto escapes = [&](const Vec3& org, const Vec3& dir) {
        float tNear = 0.0f;
        // A bound on the walk: a ray still among the portal's own surfaces after 64 of them counts
        // as stopped.
        for (int layer = 0; layer < 64; ++layer) {
            RTCIntersectContext ic;
            rtcInitIntersectContext(&ic);
            RTCRayHit rh = rayHit(org, dir, tNear, std::numeric_limits<float>::infinity(), kMaskShadow);
            rtcIntersect1(ctx.accel.rtcScene(), &ic, &rh);
            SurfaceHit hit;
            if (!resolveHit(ctx, org, dir, rh, hit))
                return true;
            if (hit.sphere || !own(hit.instance, hit.face))
                return false;
            const Bsdf b(*hit.material, hit.baseColor, hit.ns, hit.ng, -dir, hit.frontFace);
            if (b.straightTransmission().isBlack())
                return false;
            tNear = hit.t + std::max(1e-5f, 1e-5f * hit.t);
        }
        return false;
    };
    double weighted = 0.0, area = 0.0;
    // Seeded from the instance alone, so whether a portal is kept does not change between renders
    // of the same scene.
    uint64_t state = uint64_t(portal.instance) * 0xD1B54A32D192ED03ull + 0x2545F4914F6CDD1Dull;
    for (size_t k = 0; k < faces.size(); k += step) {
        const uint32_t f = faces[k];
        if (f >= mesh.triangleCount())
            continue;
        SurfaceHit h;
        const Vec3 p0 = inst.toWorld.point(mesh.positions[mesh.indices[3 * size_t(f)]]);
        const Vec3 e1 = inst.toWorld.point(mesh.positions[mesh.indices[3 * size_t(f) + 1]]) - p0;
        const Vec3 e2 = inst.toWorld.point(mesh.positions[mesh.indices[3 * size_t(f) + 2]]) - p0;
        const Vec3 c = cross(e1, e2);
        const float twice = length(c);
        // Written as a negation so that a NaN length is skipped along with a zero one.
        if (!(twice > 0.0f) || !std::isfinite(twice))
            continue;
        int escaped[2] = {0, 0};
        for (int side = 0; side < 2; ++side) {
            const Vec3 normal = (side == 0 ? c : -c) / twice;
            Vec3 tx, ty;
            orthonormalBasis(normal, tx, ty);
            for (int j = 0; j < perTriangle; ++j) {
                // The first number is stratified over the triangle's rays. Its square root below
                // makes the points uniform in area; without it they would crowd towards p0.
                const float a = (float(j) + uniformFloat(state)) / float(perTriangle), b = uniformFloat(state);
                const float sa = std::sqrt(a);
                h.p = p0 + e1 * (sa * (1.0f - b)) + e2 * (sa * b);
                h.ng = normal;
                // Cosine-distributed: the sky as the side's surface would receive it.
                const float u = uniformFloat(state), phi = 2.0f * kPi * uniformFloat(state);
                const float r = std::sqrt(u);
                const Vec3 dir = normalize(tx * (r * std::cos(phi)) + ty * (r * std::sin(phi)) + normal * std::sqrt(1.0f - u));
                escaped[side] += escapes(offsetRayOrigin(h, dir), dir) ? 1 : 0;
            }
        }
        // With 100 rays a side, 40 escaping on one and 5 on the other count as 0.35. Twice the
        // area serves as weight here and in the sum below, so the factor cancels.
        weighted += double(twice) * std::fabs(double(escaped[0] - escaped[1])) / double(perTriangle);
        area += double(twice);
    }
    // A window lets in from outside what a tenth of the sky or more gives; something standing in
    // a room is seen alike (and little) from both sides.
    return area > 0.0 && weighted / area >= 0.1;
}

PortalSet::PortalSet(const RenderContext& ctx, PortalChoice choice) : m_choice(choice)
{
    const Scene& scene = ctx.scene;
    const auto& instances = scene.instances();
    for (const DaylightPortal& portal : scene.daylightPortals()) {
        if (portal.instance >= instances.size())
            continue;
        const Instance& inst = instances[portal.instance];
        const Mesh& mesh = scene.meshes()[inst.mesh];
        const size_t count = mesh.triangleCount();
        // Portals not marked automatic are taken as given. Without an environment in the light set
        // the test is left out as well.
        if (portal.automatic && ctx.lights.environmentIndex() >= 0) {
            std::vector<uint8_t> own(count, portal.faces.empty() ? 1 : 0);
            for (uint32_t f : portal.faces)
                if (f < count)
                    own[f] = 1;
            if (!separates(ctx, portal, own))
                continue;
        }
        if (m_faceFlags.size() < instances.size())
            m_faceFlags.resize(instances.size());
        // Shared by all portals of the instance, so a face listed twice, or by two portals, is
        // added only once and its area is not counted double.
        auto& flags = m_faceFlags[portal.instance];
        if (flags.empty())
            flags.assign(count, 0);
        Portal k;
        k.first = uint32_t(m_triangles.size());
        const float inf = std::numeric_limits<float>::infinity();
        k.boundsMin = {inf, inf, inf};
        k.boundsMax = {-inf, -inf, -inf};
        Vec3 weighted;
        auto addFace = [&](size_t f) {
            if (f >= count || flags[f])
                return;
            Triangle t;
            t.p0 = inst.toWorld.point(mesh.positions[mesh.indices[3 * f]]);
            const Vec3 p1 = inst.toWorld.point(mesh.positions[mesh.indices[3 * f + 1]]);
            const Vec3 p2 = inst.toWorld.point(mesh.positions[mesh.indices[3 * f + 2]]);
            t.e1 = p1 - t.p0;
            t.e2 = p2 - t.p0;
            const Vec3 c = cross(t.e1, t.e2);
            const float twice = length(c);
            if (!(twice > 0.0f) || !std::isfinite(twice))
                return;
            t.n = c / twice;
            t.area = 0.5f * twice;
            // Set only after the area test, so a degenerate triangle stays unflagged and the flags
            // agree with the triangles stored.
            flags[f] = 1;
            k.area += t.area;
            weighted = weighted + (t.p0 + p1 + p2) * (t.area / 3.0f);
            const Vec3& n = t.n;
            const float a = t.area;
            // The sum of area n n^T as xx, yy, zz, xy, xz, yz, from which weight gets the area
            // shown in a direction. A normal and its opposite add the same amounts.
            k.spread[0] += a * n.x * n.x;
            k.spread[1] += a * n.y * n.y;
            k.spread[2] += a * n.z * n.z;
            k.spread[3] += a * n.x * n.y;
            k.spread[4] += a * n.x * n.z;
            k.spread[5] += a * n.y * n.z;
            k.boundsMin = minVec(minVec(k.boundsMin, t.p0), minVec(p1, p2));
            k.boundsMax = maxVec(maxVec(k.boundsMax, t.p0), maxVec(p1, p2));
            // For now the running area; it is divided by the portal's total once that is known.
            t.cdf = k.area;
            m_triangles.push_back(t);
        };
        if (portal.faces.empty())
            for (size_t f = 0; f < count; ++f)
                addFace(f);
        else
            for (uint32_t f : portal.faces)
                addFace(f);
        k.count = uint32_t(m_triangles.size()) - k.first;
        // Nothing was added to m_triangles in this case, so the ranges of the other portals stay
        // valid.
        if (k.count == 0)
            continue;
        k.centre = weighted * (1.0f / k.area);
        // Areas 1 and 3 become 0.25 and 1: ascending within the portal and ending at 1, as the
        // binary search in sampleEvery needs.
        for (uint32_t i = k.first; i < k.first + k.count; ++i)
            m_triangles[i].cdf /= k.area;
        m_triangles[k.first + k.count - 1].cdf = 1.0f;
        // A margin keeps lines that graze a flat portal from missing its box.
        const Vec3 margin = (k.boundsMax - k.boundsMin) * 1e-4f + Vec3(1e-5f, 1e-5f, 1e-5f);
        k.boundsMin = k.boundsMin - margin;
        k.boundsMax = k.boundsMax + margin;
        m_area += k.area;
        m_portals.push_back(k);
    }
    if (m_choice == PortalChoice::Nearby && !m_triangles.empty() && ctx.lights.environmentIndex() >= 0)
        m_tree = PortalTree(survey(ctx));
}

std::vector<PortalTriangle> PortalSet::survey(const RenderContext& ctx) const
{
    std::vector<PortalTriangle> out(m_triangles.size());
    // 2000 triangles get 65536 / 4000 = 16 rays a side. The inner minimum keeps the count within
    // int. An empty set would divide by zero, which the constructor's check rules out.
    const int perSide = std::clamp(kSurveyRays / int(2 * std::min<size_t>(m_triangles.size(), kSurveyRays)), 4, 32);
    // At least one, since with 0 the rays would stop at the first pane they meet.
    const int maxSurfaces = std::max(1, ctx.settings.refractiveBounces);
    // On the render's number of threads; each triangle's rays depend on it alone, so the
    // result does not depend on how the triangles are shared out.
    parallelFor(0, int(m_triangles.size()), 16, [&](int first, int last) {
        setFlushToZero();
        // Needed only for passPortals; the survey's ray count is not passed on.
        uint64_t rays = 0;
        for (int i = first; i < last; ++i)
            surveyTriangle(ctx, size_t(i), perSide, maxSurfaces, out[size_t(i)], rays);
    }, std::max(0, ctx.settings.maxThreads));
    return out;
}

// Fills pt for one triangle: for each side, the mean share of light its rays carry to the sky and
// a box around the places they reached. Side 0 is the one t.n points to.
void PortalSet::surveyTriangle(const RenderContext& ctx, size_t i, int perSide, int maxSurfaces, PortalTriangle& pt,
                               uint64_t& rays) const
{
    const Triangle& t = m_triangles[i];
    pt.p0 = t.p0;
    pt.p1 = t.p0 + t.e1;
    pt.p2 = t.p0 + t.e2;
    const Vec3 lo = minVec(pt.p0, minVec(pt.p1, pt.p2)), hi = maxVec(pt.p0, maxVec(pt.p1, pt.p2));
    for (int side = 0; side < 2; ++side) {
        const Vec3 normal = side == 0 ? t.n : -t.n;
        Vec3 tx, ty;
        orthonormalBasis(normal, tx, ty);
        // Each triangle and side has its own seed: triangle 3, side 1 starts from 7 times the
        // constant, whichever thread runs it.
        uint64_t state = (uint64_t(i) << 1 | uint64_t(side)) * 0xD1B54A32D192ED03ull;
        // Starting from the triangle's own box keeps the reach valid even when no ray meets a
        // surface.
        Vec3 reachLo = lo, reachHi = hi;
        float escaped = 0.0f;
        // From points spread over the triangle into directions spread uniformly over the
        // side's hemisphere (so the space seen at grazing angles is found too).
        for (int j = 0; j < perSide; ++j) {
            const float a = (float(j) + uniformFloat(state)) / float(perSide), b = uniformFloat(state);
            const float sa = std::sqrt(a);
            SurfaceHit h;
            h.p = t.p0 + t.e1 * (sa * (1.0f - b)) + t.e2 * (sa * b);
            h.ng = normal;
            // A uniform height z gives directions uniform over the hemisphere, unlike the
            // cosine-weighted ones in separates.
            const float z = uniformFloat(state), phi = 2.0f * kPi * uniformFloat(state);
            const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
            const Vec3 dir = normalize(tx * (r * std::cos(phi)) + ty * (r * std::sin(phi)) + normal * z);
            const Vec3 o = offsetRayOrigin(h, dir);
            PortalPassage passage;
            // Clamping each ray's share keeps escape between 0 and 1.
            if (passPortals(ctx, *this, o, dir, maxSurfaces, passage, rays))
                escaped += std::clamp(passage.transmittance.luminance(), 0.0f, 1.0f);
            // Blocked rays widen the box too, as they end on the surfaces this side can see. A
            // reach of 0 means open sky with nothing met, and there is no point to add.
            if (passage.reach > 0.0f) {
                const Vec3 q = o + dir * passage.reach;
                reachLo = minVec(reachLo, q);
                reachHi = maxVec(reachHi, q);
            }
        }
        pt.escape[side] = escaped / float(perSide);
        // A box 4 units wide grows by 0.021 at each end. The fixed part is 0.001 up to a scene
        // radius of 1000 and grows in proportion beyond that.
        const Vec3 margin =
            (reachHi - reachLo) * kReachMargin + Vec3(1e-3f, 1e-3f, 1e-3f) * std::max(1.0f, 1e-3f * ctx.sceneRadius);
        pt.reachLo[side] = reachLo - margin;
        pt.reachHi[side] = reachHi + margin;
    }
}

bool PortalSet::matters(const Vec3& p) const
{
    return m_choice == PortalChoice::Nearby ? m_tree.matters(p) : !m_portals.empty();
}

bool PortalSet::sample(const Vec3& p, float uPick, float u, Vec3& wi, float& pdfOut) const
{
    if (m_choice == PortalChoice::Nearby)
        return m_tree.sample(p, uPick, u, wi, pdfOut);
    return sampleEvery(p, uPick, u, wi, pdfOut);
}

float PortalSet::pdf(const Vec3& p, const Vec3& wi) const
{
    // Must follow the same choice as sample, or the weights would use the density of a sampler
    // that did not draw the direction.
    return m_choice == PortalChoice::Nearby ? m_tree.pdf(p, wi) : pdfEvery(p, wi);
}

float PortalSet::weight(const Portal& k, const Vec3& p) const
{
    const Vec3 d = k.centre - p;
    const float d2 = dot(d, d);
    // At the centre there is no direction to project along; the area serves as a positive weight
    // that keeps the portal in the choice.
    if (!(d2 > 0.0f))
        return k.area;
    const Vec3 u = d / std::sqrt(d2);
    // The area the portal shows towards p: sqrt(area * u^T (sum of area n n^T) u), exact for a
    // flat portal (both faces of a pane counted once); a floor keeps a portal seen edge-on at
    // its centre in play, and the distance is kept above the portal's size.
    const float* s = k.spread;
    const float q = s[0] * u.x * u.x + s[1] * u.y * u.y + s[2] * u.z * u.z +
                    2.0f * (s[3] * u.x * u.y + s[4] * u.x * u.z + s[5] * u.y * u.z);
    // A flat portal of area 2 seen head-on has q = 2 and shows 2: at distance 4 it weighs 2 / 16,
    // and at distance 1 it weighs 2 / 2, since the squared distance is held at the area or more.
    const float shown = std::max(std::sqrt(std::max(0.0f, k.area * q)), 0.05f * k.area);
    return shown / std::max(d2, k.area);
}

bool PortalSet::sampleEvery(const Vec3& p, float uPick, float u, Vec3& wi, float& pdfOut) const
{
    pdfOut = 0.0f;
    float total = 0.0f;
    for (const Portal& k : m_portals)
        total += weight(k, p);
    // Also covers a set without portals, so taking the last one below is valid.
    if (!(total > 0.0f))
        return false;
    // The portal, then (with the rest of uPick) a triangle by area and a point on it.
    float target = uPick * total;
    // Kept when rounding leaves target beyond the last weight.
    const Portal* chosen = &m_portals.back();
    float rest = 0.5f;
    for (const Portal& k : m_portals) {
        const float w = weight(k, p);
        if (target < w) {
            chosen = &k;
            // Weights 1 and 3 with uPick 0.625 give a target of 2.5; the second portal is taken
            // with 1.5 left, so rest is 0.5, again uniform from 0 to 1.
            rest = std::clamp(target / w, 0.0f, 0.99999994f);
            break;
        }
        target -= w;
    }
    const Triangle* first = &m_triangles[chosen->first];
    const Triangle* last = first + chosen->count;
    const Triangle* t = std::lower_bound(first, last, rest, [](const Triangle& a, float v) { return a.cdf < v; });
    if (t == last)
        t = last - 1;
    const float below = t == first ? 0.0f : (t - 1)->cdf;
    const float share = t->cdf - below;
    // The same trick once more: with shares ending at 0.25 and 1, rest 0.5 picks the second
    // triangle and leaves v = 0.25 / 0.75 = 1/3 for the point on it.
    const float v = share > 0.0f ? std::clamp((rest - below) / share, 0.0f, 0.99999994f) : 0.5f;
    const float sv = std::sqrt(v);
    const Vec3 q = t->p0 + t->e1 * (sv * (1.0f - u)) + t->e2 * (sv * u);
    const Vec3 d = q - p;
    const float len = length(d);
    if (!(len > 0.0f))
        return false;
    wi = d / len;
    // The density comes from the whole set, not just the chosen triangle, because other triangles
    // on the same line could have given this direction. It can be 0 for a triangle seen edge-on,
    // and the sample is then refused.
    pdfOut = pdfEvery(p, wi);
    return pdfOut > 0.0f;
}

// The density per solid angle with which sampleEvery yields wi: each portal's chance of being
// picked times its uniform density over area, converted by dist^2 / cosine. A lone portal of area
// 2 met once, head-on at distance 4, gives 16 / 2 = 8.
float PortalSet::pdfEvery(const Vec3& p, const Vec3& wi) const
{
    float total = 0.0f, density = 0.0f;
    for (const Portal& k : m_portals) {
        const float w = weight(k, p);
        // Added before the box test, since a portal the line misses still takes its share of the
        // picks.
        total += w;
        if (!hitsBox(p, wi, k.boundsMin, k.boundsMax))
            continue;
        float sum = 0.0f;
        for (uint32_t i = k.first; i < k.first + k.count; ++i) {
            const Triangle& t = m_triangles[i];
            const float dist = hitDistance(p, wi, t.p0, t.e1, t.e2);
            if (!(dist > 0.0f))
                continue;
            const float cosine = std::fabs(dot(wi, t.n));
            // Triangles almost parallel to the line are left out, as the division would blow up.
            // Each remaining crossing adds to the sum, so both faces of a pane count.
            if (cosine > 1e-6f)
                sum += dist * dist / cosine;
        }
        density += w * sum / k.area;
    }
    return total > 0.0f ? density / total : 0.0f;
}

}  // namespace kycore
