#include "integrators/RenderContext.h"

namespace kycore {

namespace {

constexpr unsigned kMaskCamera = 1u;
constexpr unsigned kMaskShadow = 2u;

Rgb applyColorMaps(const Material& m, const Rgb& base, float u, float v)
{
    Rgb c = base;
    for (const ColorMap& map : m.colorMaps) {
        if (!map.image)
            continue;
        float x = u, y = v;
        if (map.rotationRadians != 0.0f) {
            const float cs = std::cos(map.rotationRadians), sn = std::sin(map.rotationRadians);
            const float rx = cs * x + sn * y, ry = -sn * x + cs * y;
            x = rx;
            y = ry;
        }
        x = x / std::max(1e-6f, map.tileWidthMeters) + map.offsetU;
        y = y / std::max(1e-6f, map.tileHeightMeters) + map.offsetV;
        if (map.mirrorTiles) {
            // Every other tile is mirrored so neighbouring tiles meet at matching edges.
            auto mirror = [](float t) {
                const float f = std::floor(t);
                const float frac = t - f;
                return (long(f) & 1) ? 1.0f - frac : frac;
            };
            x = mirror(x);
            y = mirror(y);
        }
        const Rgb tex = map.image->lookup(x, y);
        const float s = std::clamp(map.strength, 0.0f, 1.0f);
        c = c * (1.0f - s) + tex * s;
    }
    return c;
}

}  // namespace

bool intersectScene(const RenderContext& ctx, const Vec3& org, const Vec3& dir, float tMin, float tMax,
                    bool coherent, bool cameraRay, SurfaceHit& hit, uint64_t& rays)
{
    RTCIntersectContext ic;
    rtcInitIntersectContext(&ic);
    if (coherent)
        ic.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
    RTCRayHit rh;
    rh.ray.org_x = org.x;
    rh.ray.org_y = org.y;
    rh.ray.org_z = org.z;
    rh.ray.dir_x = dir.x;
    rh.ray.dir_y = dir.y;
    rh.ray.dir_z = dir.z;
    rh.ray.tnear = tMin;
    rh.ray.tfar = tMax;
    rh.ray.time = 0.0f;
    rh.ray.mask = cameraRay ? kMaskCamera : 0xFFFFFFFFu;
    rh.ray.id = 0;
    rh.ray.flags = 0;
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(ctx.accel.rtcScene(), &ic, &rh);
    ++rays;
    return resolveHit(ctx, org, dir, rh, hit);
}

bool resolveHit(const RenderContext& ctx, const Vec3& org, const Vec3& dir, const RTCRayHit& rh, SurfaceHit& hit)
{
    if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID)
        return false;

    const PlacementGeometry g = ctx.accel.resolve(rh.hit.geomID, rh.hit.instID[0], rh.hit.geomID);
    const Instance& inst = ctx.scene.instances()[g.instance];
    const Mesh& mesh = ctx.scene.meshes()[inst.mesh];
    const Transform& nx = ctx.accel.normalMatrices()[g.instance];
    hit.t = rh.ray.tfar;
    hit.instance = g.instance;
    hit.face = rh.hit.primID;
    hit.sphere = g.spheres;
    uint32_t materialIndex;
    Vec3 objectP, objectN;
    float u = 0.0f, v = 0.0f;
    bool haveUv = false;
    if (g.spheres) {
        const Sphere& s = mesh.spheres[rh.hit.primID];
        materialIndex = s.material;
        hit.p = org + dir * hit.t;
        const Vec3 c = inst.toWorld.point(s.center);
        hit.ng = normalize(hit.p - c);
        // Snap onto the surface for a stable offset.
        hit.p = c + hit.ng * (s.radiusMeters * inst.toWorld.uniformScale());
        hit.ns = hit.ng;
        objectN = normalize(nx.vector(hit.ng));
        objectP = (hit.p - c);
        // Spheres are mapped by longitude and latitude at real size.
        const float r = s.radiusMeters * inst.toWorld.uniformScale();
        u = (std::atan2(hit.ng.y, hit.ng.x) + kPi) * r;
        v = std::acos(std::clamp(hit.ng.z, -1.0f, 1.0f)) * r;
        haveUv = true;
    } else {
        const uint32_t f = rh.hit.primID;
        materialIndex = mesh.faceMaterial(f);
        const uint32_t i0 = mesh.indices[3 * f], i1 = mesh.indices[3 * f + 1], i2 = mesh.indices[3 * f + 2];
        const float b1 = rh.hit.u, b2 = rh.hit.v, b0 = 1.0f - b1 - b2;
        const Vec3& p0 = mesh.positions[i0];
        const Vec3& p1 = mesh.positions[i1];
        const Vec3& p2 = mesh.positions[i2];
        objectP = p0 * b0 + p1 * b1 + p2 * b2;
        objectN = normalize(cross(p1 - p0, p2 - p0));
        hit.p = inst.toWorld.point(objectP);
        hit.ng = normalize(nx.vector(objectN));
        if (!mesh.normals.empty()) {
            const Vec3 n = mesh.normals[i0] * b0 + mesh.normals[i1] * b1 + mesh.normals[i2] * b2;
            hit.ns = normalize(nx.vector(n));
            if (dot(hit.ns, hit.ng) < 0.0f)
                hit.ns = -hit.ns;
        } else {
            hit.ns = hit.ng;
        }
        if (!mesh.uvs.empty()) {
            u = mesh.uvs[2 * i0] * b0 + mesh.uvs[2 * i1] * b1 + mesh.uvs[2 * i2] * b2;
            v = mesh.uvs[2 * i0 + 1] * b0 + mesh.uvs[2 * i1 + 1] * b1 + mesh.uvs[2 * i2 + 1] * b2;
            haveUv = true;
        }
    }
    if (inst.properties.materialOverride >= 0)
        materialIndex = uint32_t(inst.properties.materialOverride);
    hit.material = &ctx.scene.materials()[materialIndex];
    hit.frontFace = dot(dir, hit.ng) < 0.0f;
    hit.baseColor = hit.material->baseColor;
    if (hit.material->colorMaps[0].image || hit.material->colorMaps[1].image || hit.material->colorMaps[2].image
        || hit.material->colorMaps[3].image) {
        if (!haveUv) {
            // Box projection in object space at real-world size.
            const float s = inst.toWorld.uniformScale();
            const Vec3 q = objectP * s;
            const float ax = std::fabs(objectN.x), ay = std::fabs(objectN.y), az = std::fabs(objectN.z);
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
        hit.baseColor = applyColorMaps(*hit.material, hit.baseColor, u, v);
    }
    return true;
}

bool occludedScene(const RenderContext& ctx, const Vec3& org, const Vec3& dir, float tMax, uint64_t& rays)
{
    RTCIntersectContext ic;
    rtcInitIntersectContext(&ic);
    RTCRay ray;
    ray.org_x = org.x;
    ray.org_y = org.y;
    ray.org_z = org.z;
    ray.dir_x = dir.x;
    ray.dir_y = dir.y;
    ray.dir_z = dir.z;
    ray.tnear = 0.0f;
    ray.tfar = tMax;
    ray.time = 0.0f;
    ray.mask = kMaskShadow;
    ray.id = 0;
    ray.flags = 0;
    rtcOccluded1(ctx.accel.rtcScene(), &ic, &ray);
    ++rays;
    return ray.tfar < 0.0f;
}

Vec3 offsetRayOrigin(const SurfaceHit& hit, const Vec3& dir)
{
    const float scale = std::max({1.0f, std::fabs(hit.p.x), std::fabs(hit.p.y), std::fabs(hit.p.z)});
    const float eps = 2e-5f * scale;
    return hit.p + (dot(dir, hit.ng) >= 0.0f ? hit.ng : -hit.ng) * eps;
}

}  // namespace kycore
