#include "integrators/RenderContext.h"

#include "kycore/MaterialGraph.h"
#include "kycore/RayRecorder.h"
#include "shading/Bump.h"
#include "shading/MapShading.h"
#include "shading/Procedures.h"

#include <limits>

namespace kycore {

namespace {

// Texture coordinates in metres of a triangle hit: the mesh's own, or a box projection in object
// space at real-world size.
void triangleMapCoordinates(const PlacementShading& ps, uint32_t f, float b1, float b2, float& u, float& v)
{
    const Mesh& mesh = *ps.mesh;
    const uint32_t i0 = mesh.indices[3 * f], i1 = mesh.indices[3 * f + 1], i2 = mesh.indices[3 * f + 2];
    const float b0 = 1.0f - b1 - b2;
    if (!mesh.uvs.empty()) {
        u = mesh.uvs[2 * i0] * b0 + mesh.uvs[2 * i1] * b1 + mesh.uvs[2 * i2] * b2;
        v = mesh.uvs[2 * i0 + 1] * b0 + mesh.uvs[2 * i1 + 1] * b1 + mesh.uvs[2 * i2 + 1] * b2;
        return;
    }
    const Vec3& p0 = mesh.positions[i0];
    const Vec3& p1 = mesh.positions[i1];
    const Vec3& p2 = mesh.positions[i2];
    const Vec3 q = (p0 * b0 + p1 * b1 + p2 * b2) * ps.scale;
    const Vec3 n = cross(p1 - p0, p2 - p0);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax >= ay && ax >= az) {
        u = q.y;
        v = q.z;
    } else if (ay >= az) {
        u = q.x;
        v = q.z;
    } else {
        u = q.x;
        v = q.y;
    }
}

// Texture coordinates of a sphere hit: longitude and latitude at real size.
void sphereMapCoordinates(const Vec3& ng, float radius, float& u, float& v)
{
    u = (std::atan2(ng.y, ng.x) + kPi) * radius;
    v = std::acos(std::clamp(ng.z, -1.0f, 1.0f)) * radius;
}

// How the texture coordinates of a hit run across the surface (world space, per metre of u, v).
TextureFrame textureFrame(const PlacementShading& ps, bool sphere, uint32_t f, const Vec3& ng)
{
    TextureFrame frame;
    if (sphere) {
        // u = (longitude + pi) r, v = polar angle x r.
        const float sinTheta = std::sqrt(ng.x * ng.x + ng.y * ng.y);
        if (sinTheta < 1e-4f)
            return frame;
        frame.dpdu = Vec3(-ng.y, ng.x, 0.0f);
        frame.dpdv = Vec3(ng.z * ng.x / sinTheta, ng.z * ng.y / sinTheta, -sinTheta);
        frame.valid = true;
        return frame;
    }
    const Mesh& mesh = *ps.mesh;
    const Transform& toWorld = ps.instance->toWorld;
    const uint32_t i0 = mesh.indices[3 * f], i1 = mesh.indices[3 * f + 1], i2 = mesh.indices[3 * f + 2];
    const Vec3& p0 = mesh.positions[i0];
    const Vec3 e1 = mesh.positions[i1] - p0, e2 = mesh.positions[i2] - p0;
    if (!mesh.uvs.empty()) {
        const float du1 = mesh.uvs[2 * i1] - mesh.uvs[2 * i0], dv1 = mesh.uvs[2 * i1 + 1] - mesh.uvs[2 * i0 + 1];
        const float du2 = mesh.uvs[2 * i2] - mesh.uvs[2 * i0], dv2 = mesh.uvs[2 * i2 + 1] - mesh.uvs[2 * i0 + 1];
        const float det = du1 * dv2 - du2 * dv1;
        if (!(std::fabs(det) > 1e-20f))
            return frame;
        frame.dpdu = toWorld.vector((e1 * dv2 - e2 * dv1) / det);
        frame.dpdv = toWorld.vector((e2 * du1 - e1 * du2) / det);
        frame.valid = true;
        return frame;
    }
    // Box projection: u, v are two object axes at real size.
    const Vec3 n = cross(e1, e2);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    const float inv = 1.0f / std::max(1e-12f, ps.scale);
    Vec3 du, dv;
    if (ax >= ay && ax >= az) {
        du = Vec3(0, inv, 0);
        dv = Vec3(0, 0, inv);
    } else if (ay >= az) {
        du = Vec3(inv, 0, 0);
        dv = Vec3(0, 0, inv);
    } else {
        du = Vec3(inv, 0, 0);
        dv = Vec3(0, inv, 0);
    }
    frame.dpdu = toWorld.vector(du);
    frame.dpdv = toWorld.vector(dv);
    frame.valid = true;
    return frame;
}

// Everything beyond a plain or colour-mapped material, out of line: procedures choose the leaf
// (evaluated in the placement's object space in metres), procedural and node bumps, the maps'
// colours, holes, further channels, bump maps and normal maps. shade = false (shadow rays) only
// decides the leaf and the holes.
[[gnu::noinline]] void resolveDetail(const PlacementShading& ps, bool sphere, const RTCRayHit& rh, const Vec3& org,
                                     const Vec3& dir, const RayFootprint& ray, bool shade, SurfaceHit& hit, float& coverage)
{
    const Material* m = hit.material;
    // Texture coordinates, their frame and the shading frame only where something needs them.
    float u = 0.0f, v = 0.0f;
    bool coordinatesKnown = false;
    auto knownCoordinates = [&]() {
        if (coordinatesKnown)
            return;
        if (sphere)
            sphereMapCoordinates(hit.ng, ps.mesh->spheres[rh.hit.primID].radiusMeters * ps.scale, u, v);
        else
            triangleMapCoordinates(ps, rh.hit.primID, rh.hit.u, rh.hit.v, u, v);
        coordinatesKnown = true;
    };
    TextureFrame frame;
    bool frameKnown = false;
    auto knownFrame = [&]() -> const TextureFrame& {
        if (!frameKnown)
            frame = textureFrame(ps, sphere, rh.hit.primID, hit.ng);
        frameKnown = true;
        return frame;
    };
    // The ray's footprint on the surface, in texture coordinates, for filtering the pictures.
    SurfaceFootprint area;
    bool areaKnown = false;
    auto knownArea = [&]() -> const SurfaceFootprint& {
        if (!areaKnown && !ray.isPoint())
            area = MapShading::footprint(knownFrame(), hit.ng, dir, ray.widthAt(hit.t), ray.rough);
        areaKnown = true;
        return area;
    };
    PatternChoice choice;
    choice.leaf = m;
    const bool patterned = m->graph || m->bumpCount > 0;
    Vec3 t, b, pObject, tObject, bObject;
    bool tangentsKnown = false;
    const Transform& toWorld = ps.instance->toWorld;
    auto toObject = [&](const Vec3& w) {
        const Transform& n = ps.normalMatrix;  // inverse transpose: its transpose inverts
        return Vec3(n.m[0][0] * w.x + n.m[1][0] * w.y + n.m[2][0] * w.z,
                    n.m[0][1] * w.x + n.m[1][1] * w.y + n.m[2][1] * w.z,
                    n.m[0][2] * w.x + n.m[1][2] * w.y + n.m[2][2] * w.z) * ps.scale;
    };
    auto knownTangents = [&]() {
        if (tangentsKnown)
            return;
        orthonormalBasis(hit.ns, t, b);
        tObject = toObject(t);
        bObject = toObject(b);
        tangentsKnown = true;
    };
    if (patterned)
        pObject = toObject(hit.p - Vec3(toWorld.m[0][3], toWorld.m[1][3], toWorld.m[2][3]));
    if (m->graph && !m->graph->leaves.empty()) {
        bool pictures = false, nodeBumps = false;
        for (const ProcedureNode& node : m->graph->procedures) {
            pictures = pictures || node.image;
            nodeBumps = nodeBumps || node.bump != 0.0f;
        }
        PatternPoint at;
        at.p = pObject;
        // Object-space normal: the transpose of the linear part carries world normals back.
        at.n = normalize(Vec3(toWorld.m[0][0] * hit.ns.x + toWorld.m[1][0] * hit.ns.y + toWorld.m[2][0] * hit.ns.z,
                              toWorld.m[0][1] * hit.ns.x + toWorld.m[1][1] * hit.ns.y + toWorld.m[2][1] * hit.ns.z,
                              toWorld.m[0][2] * hit.ns.x + toWorld.m[1][2] * hit.ns.y + toWorld.m[2][2] * hit.ns.z));
        if (pictures) {
            knownCoordinates();
            at.u = u;
            at.v = v;
            at.area = knownArea();
        }
        if (shade && nodeBumps) {
            knownTangents();
            at.tObject = tObject;
            at.bObject = bObject;
            Vec3 gu, gv;
            // A bumped blend picture also needs to know how the texture coordinates run.
            if (pictures && MapShading::gradients(knownFrame(), hit.ns, gu, gv)) {
                at.duT = dot(gu, t);
                at.dvT = dot(gv, t);
                at.duB = dot(gu, b);
                at.dvB = dot(gv, b);
            }
        }
        choice = Procedures::choose(*m->graph, at, Procedures::rayUniform(org, dir, hit.t), shade && nodeBumps);
        m = choice.leaf;
    }
    hit.material = m;
    if (shade && patterned) {
        float dt = choice.slopeT, db = choice.slopeB;
        if (m->bumpCount > 0) {
            knownTangents();
            Bump::addSlopes(*m, pObject + choice.offset, tObject, bObject, dt, db);
        }
        if (dt != 0.0f || db != 0.0f)
            hit.ns = Bump::tilt(hit.ns, hit.ng, t, b, dt, db);
    }
    hit.baseColor = m->baseColor;
    if (hasColorMaps(*m)) {
        knownCoordinates();
        u += choice.du;
        v += choice.dv;
        hit.baseColor = MapShading::applyColors(*m, hit.baseColor, u, v, knownArea());
        if (m->cutouts)
            coverage = MapShading::surfaceCoverage(*m, u, v, knownArea());
    }
    hit.baseColor *= choice.colorScale;
    if (!shade || !hasColorMaps(*m) || !MapShading::hasDetail(*m))
        return;
    hit.ns = MapShading::perturbNormal(*m, u, v, knownFrame(), hit.ns, hit.ng, knownArea());
    if (MapShading::hasChannels(*m)) {
        if (!hit.local || hit.localSource != m) {
            hit.local.emplace(*m);
            hit.localSource = m;
        }
        MapShading::applyChannels(*m, hit.baseColor, u, v, *hit.local, knownArea());
        hit.material = &*hit.local;
    }
}

// The material part of a hit whose geometry resolveHitGeometry filled in, and the probability
// that the surface is there (below 1 only on materials with holes). shade = false: only what
// decides whether the surface is there.
void resolveMaterial(const RenderContext& ctx, const Vec3& org, const Vec3& dir, const RayFootprint& ray,
                     const RTCRayHit& rh, SurfaceHit& hit, float& coverage, bool shade)
{
    coverage = 1.0f;
    const PlacementShading& ps = ctx.accel.shading(hit.instance);
    if (hit.material->graph || hit.material->bumpCount > 0) [[unlikely]] {
        resolveDetail(ps, hit.sphere, rh, org, dir, ray, shade, hit, coverage);
        return;
    }
    hit.baseColor = hit.material->baseColor;
    if (hasColorMaps(*hit.material)) {
        if (MapShading::hasDetail(*hit.material)) [[unlikely]] {
            resolveDetail(ps, hit.sphere, rh, org, dir, ray, shade, hit, coverage);
            return;
        }
        float u = 0.0f, v = 0.0f;
        if (hit.sphere)
            sphereMapCoordinates(hit.ng, ps.mesh->spheres[rh.hit.primID].radiusMeters * ps.scale, u, v);
        else
            triangleMapCoordinates(ps, rh.hit.primID, rh.hit.u, rh.hit.v, u, v);
        SurfaceFootprint area;
        if (!ray.isPoint())
            area = MapShading::footprint(textureFrame(ps, hit.sphere, rh.hit.primID, hit.ng), hit.ng, dir,
                                         ray.widthAt(hit.t), ray.rough);
        hit.baseColor = MapShading::applyColors(*hit.material, hit.baseColor, u, v, area);
        if (hit.material->cutouts)
            coverage = MapShading::surfaceCoverage(*hit.material, u, v, area);
    }
}

// The whole surface point of a hit; false for a miss.
bool resolveSurface(const RenderContext& ctx, const Vec3& org, const Vec3& dir, const RayFootprint& ray,
                    const RTCRayHit& rh, SurfaceHit& hit, float& coverage, bool shade = true)
{
    coverage = 1.0f;
    if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID)
        return false;
    resolveHitGeometry(ctx, org, dir, rh, hit);
    resolveMaterial(ctx, org, dir, ray, rh, hit, coverage, shade);
    return true;
}

constexpr int kMaxHoles = 64;  // layers of holes one ray passes; beyond, the surface counts as solid

// The same ray from just beyond the distance t.
RTCRayHit continuedRay(const Vec3& org, const Vec3& dir, float t, float tMax, unsigned mask)
{
    return rayHit(org, dir, t + std::max(1e-5f, 1e-5f * t), tMax, mask);
}

// A hit on a surface with holes: the ray goes on through a hole with the probability that the
// surface is not there, until it meets the surface or leaves the scene.
[[gnu::noinline]] bool passHoles(const RenderContext& ctx, const Vec3& org, const Vec3& dir, const RayFootprint& ray,
                                 unsigned mask, SurfaceHit& hit, float coverage)
{
    for (int layer = 0; layer < kMaxHoles; ++layer) {
        if (coverage >= 1.0f || Procedures::rayUniform(org, dir, hit.t, 1u) < coverage)
            return true;
        RTCIntersectContext ic;
        rtcInitIntersectContext(&ic);
        RTCRayHit next = continuedRay(org, dir, hit.t, std::numeric_limits<float>::infinity(), mask);
        rtcIntersect1(ctx.accel.rtcScene(), &ic, &next);
        if (!resolveSurface(ctx, org, dir, ray, next, hit, coverage))
            return false;
    }
    return true;
}

}  // namespace

bool resolveHitMaterial(const RenderContext& ctx, const Vec3& org, const Vec3& dir, const RTCRayHit& rh, SurfaceHit& hit,
                        const RayFootprint& footprint)
{
    float coverage;
    resolveMaterial(ctx, org, dir, footprint, rh, hit, coverage, true);
    if (coverage >= 1.0f) [[likely]]
        return true;
    return passHoles(ctx, org, dir, footprint, rh.ray.mask, hit, coverage);
}

bool occludedThroughHoles(const RenderContext& ctx, const Vec3& org, const Vec3& dir, float tMax, uint64_t& rays)
{
    // Surfaces with holes: find each surface along the ray and let the shadow through the holes.
    RTCIntersectContext ic;
    rtcInitIntersectContext(&ic);
    float t = -1.0f;
    for (int layer = 0; layer < kMaxHoles; ++layer) {
        RTCRayHit rh = continuedRay(org, dir, t, tMax, kMaskShadow);
        if (layer == 0)
            rh.ray.tnear = 0.0f;
        rtcIntersect1(ctx.accel.rtcScene(), &ic, &rh);
        ++rays;
        SurfaceHit hit;
        float coverage;
        if (!resolveSurface(ctx, org, dir, RayFootprint{}, rh, hit, coverage, false))
            return false;
        if (coverage >= 1.0f || Procedures::rayUniform(org, dir, hit.t, 1u) < coverage)
            return true;
        t = hit.t;
    }
    return true;
}

void recordRay(const RenderContext& ctx, const Vec3& org, const Vec3& dir, float tMin, float tMax, unsigned mask, bool shadow)
{
    ctx.settings.rayRecorder->record({{org.x, org.y, org.z}, {dir.x, dir.y, dir.z}, tMin, tMax, mask, shadow});
}

}  // namespace kycore
