// Embree's view of a Scene: the device, the top-level scene and the map from Embree's
// geometry ids back to placements. Built once by Scene::commit; traversal is thread-safe.
#pragma once

#include "kycore/Result.h"
#include "kycore/Scene.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kycore {

// Ray masks of the placements: bit 0 camera rays, bit 1 shadow rays, bit 2 every other ray.
constexpr unsigned kMaskCamera = 1u;
constexpr unsigned kMaskShadow = 2u;
constexpr unsigned kMaskOther = 4u;

// A ray for Embree's single-ray queries from tNear to tFar, with no hit yet.
inline RTCRayHit rayHit(const Vec3& org, const Vec3& dir, float tNear, float tFar, unsigned mask)
{
    RTCRayHit rh;
    rh.ray.org_x = org.x;
    rh.ray.org_y = org.y;
    rh.ray.org_z = org.z;
    rh.ray.dir_x = dir.x;
    rh.ray.dir_y = dir.y;
    rh.ray.dir_z = dir.z;
    rh.ray.tnear = tNear;
    rh.ray.tfar = tFar;
    rh.ray.time = 0.0f;
    rh.ray.mask = mask;
    rh.ray.id = 0;
    rh.ray.flags = 0;
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    return rh;
}

// Embree reads every vertex with a 16-byte load, so four bytes past the last vertex must be
// readable. A mesh's vertices are handed to Embree as they are when the vector holds room for
// at least one vertex more than it has (read, never used); Scene::commit makes that room.
inline bool paddedForEmbree(const Mesh& mesh)
{
    return mesh.positions.capacity() > mesh.positions.size();
}
inline void padForEmbree(Mesh& mesh)
{
    if (!paddedForEmbree(mesh))
        mesh.positions.reserve(mesh.positions.size() + 1);
}

// What a hit refers to, in object space of its placement.
struct PlacementGeometry {
    uint32_t instance = 0;   // index into Scene::instances()
    bool spheres = false;    // the spheres of the mesh, not its triangles
};

// The vertex normals and the material of one triangle side by side, so that shading a hit
// reads one cache line instead of the index, three normals and the material table. The unit
// normals are kept as 16-bit fixed-point components (steps of 1/32767, an angle of at most
// 0.003 degrees); 32-byte records never straddle two cache lines.
struct alignas(32) FaceShading {
    static constexpr float kScale = 32767.0f;
    int16_t n[9] = {};
    uint32_t material = 0;

    static FaceShading make(const Vec3& n0, const Vec3& n1, const Vec3& n2, uint32_t material)
    {
        FaceShading f;
        const Vec3 ns[3] = {n0, n1, n2};
        for (int k = 0; k < 3; ++k) {
            const float len2 = dot(ns[k], ns[k]);
            const Vec3 u = len2 > 0.0f ? ns[k] * (1.0f / std::sqrt(len2)) : Vec3(0.0f, 0.0f, 0.0f);
            f.n[3 * k] = int16_t(std::lround(std::clamp(u.x, -1.0f, 1.0f) * kScale));
            f.n[3 * k + 1] = int16_t(std::lround(std::clamp(u.y, -1.0f, 1.0f) * kScale));
            f.n[3 * k + 2] = int16_t(std::lround(std::clamp(u.z, -1.0f, 1.0f) * kScale));
        }
        f.material = material;
        return f;
    }
    // The interpolated normal at barycentric coordinates (b0, b1, b2), not normalised, in units
    // of 1/kScale.
    Vec3 interpolate(float b0, float b1, float b2) const
    {
        return {float(n[0]) * b0 + float(n[3]) * b1 + float(n[6]) * b2, float(n[1]) * b0 + float(n[4]) * b1 + float(n[7]) * b2,
                float(n[2]) * b0 + float(n[5]) * b1 + float(n[8]) * b2};
    }
};
static_assert(sizeof(FaceShading) == 32);

// What shading a hit on a placement needs, gathered once per scene.
struct PlacementShading {
    const Mesh* mesh = nullptr;
    const Instance* instance = nullptr;
    const FaceShading* faces = nullptr;  // per triangle; null when the mesh has no normals
    Transform normalMatrix;
    bool identityNormals = false;        // normalMatrix is the identity: normals need no turning
    float scale = 1.0f;                  // the placement's uniform scale
    bool instanced = false;              // Embree reports hits in the mesh's object space
    float bakedNormalSign = 1.0f;        // -1 where a mirroring placement turned the winding
};

class SceneAccel {
public:
    ~SceneAccel();
    SceneAccel(const SceneAccel&) = delete;
    SceneAccel& operator=(const SceneAccel&) = delete;

    static std::unique_ptr<SceneAccel> build(const Scene& scene, Result& result);

    RTCScene rtcScene() const { return m_scene; }
    RTCDevice device() const { return m_device; }

    // Resolves a hit: the top-level geometry id and, for an instanced placement, the geometry id
    // within its mesh.
    PlacementGeometry resolve(unsigned topGeomId, unsigned instId, unsigned geomId) const
    {
        if (instId != RTC_INVALID_GEOMETRY_ID) {
            PlacementGeometry g = m_top[instId];
            g.spheres = geomId == 1;
            return g;
        }
        return m_top[topGeomId];
    }

    // Starts loading the shading record of a triangle hit, so that resolving it later finds the
    // record in the cache (camera packets resolve eight hits one after the other).
    void prefetchFace(unsigned topGeomId, unsigned instId, unsigned geomId, unsigned primId) const
    {
        if (topGeomId == RTC_INVALID_GEOMETRY_ID)
            return;
        const PlacementGeometry g = resolve(topGeomId, instId, geomId);
        const FaceShading* faces = m_shading[g.instance].faces;
        if (!g.spheres && faces)
            __builtin_prefetch(faces + primId);
    }

    // Latest error reported by Embree's callback; empty when none.
    std::string lastError() const;

    // The normal matrix of each placement.
    const std::vector<Transform>& normalMatrices() const { return m_normalMatrices; }
    const PlacementShading& shading(uint32_t instance) const { return m_shading[instance]; }

private:
    SceneAccel() = default;
    static void errorCallback(void* user, RTCError code, const char* message);

    RTCDevice m_device = nullptr;
    RTCScene m_scene = nullptr;
    std::vector<RTCScene> m_meshScenes;       // per mesh placed more than once, else null
    std::vector<PlacementGeometry> m_top;     // by top-level geometry id
    std::vector<Transform> m_normalMatrices;  // by instance
    std::vector<PlacementShading> m_shading;  // by instance
    std::vector<std::vector<FaceShading>> m_faceShading;  // by mesh; empty without normals
    std::vector<std::vector<float>> m_sphereBuffers;
    mutable std::mutex m_errorMutex;
    std::string m_error;
};

}  // namespace kycore
