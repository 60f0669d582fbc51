/*
 * Turns a committed scene into Embree's acceleration structures plus the tables that lead from a
 * hit back to its shading data. A mesh placed at least twice gets its own object-space child scene
 * that the placements instance; a mesh placed once is baked in world space into the top-level
 * scene. The build counts placements first, then makes the child scenes and per-triangle shading
 * records, and last walks the instances, since that walk reads both. Embree's errors arrive
 * through a callback into a mutex-guarded string, which is read after the final commit and decides
 * whether the build succeeded.
 */
#include "geometry/SceneAccel.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <cstring>

namespace kycore {

namespace {

// Work split into pieces of this many items for the build's threads.
constexpr size_t kGrain = 16384;

// Triangles of a mesh for Embree. Object-space vertices (an instanced mesh, or a placement
// that leaves the mesh where it stands) are the mesh's own buffers, shared rather than copied:
// the mesh outlives the Embree scene (see Scene). Other placements get their world-space copy.
RTCGeometry makeTriangles(RTCDevice device, const Mesh& mesh, const Transform* toWorld)
{
    RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    const size_t vertexCount = mesh.positions.size();
    static_assert(sizeof(Vec3) == 3 * sizeof(float));
    // An identity placement counts as no placement, so a mesh baked where it stands can still take
    // the shared-buffer path below.
    if (toWorld && toWorld->isIdentity())
        toWorld = nullptr;
    if (!toWorld && vertexCount > 0 && paddedForEmbree(mesh)) {
        rtcSetSharedGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, mesh.positions.data(), 0,
                                   sizeof(Vec3), vertexCount);
    } else {
        // Embree allocates this buffer with its own padding, so meshes without a spare vertex of
        // capacity also end up here, copied untransformed when toWorld is null.
        auto* vertices = static_cast<float*>(
            rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), vertexCount));
        tbb::parallel_for(tbb::blocked_range<size_t>(0, vertexCount, kGrain), [&](const tbb::blocked_range<size_t>& r) {
            for (size_t i = r.begin(); i != r.end(); ++i) {
                const Vec3 p = toWorld ? toWorld->point(mesh.positions[i]) : mesh.positions[i];
                vertices[3 * i] = p.x;
                vertices[3 * i + 1] = p.y;
                vertices[3 * i + 2] = p.z;
            }
        });
    }
    // Indices are shared in both cases because a placement changes only positions. A mesh without
    // triangles gets an Embree-owned buffer of length zero, which keeps the geometry valid as the
    // empty id 0 of a child scene.
    if (mesh.triangleCount() > 0)
        rtcSetSharedGeometryBuffer(geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, mesh.indices.data(), 0,
                                   3 * sizeof(unsigned), mesh.triangleCount());
    else
        rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), 0);
    rtcCommitGeometry(geom);
    return geom;
}

// Spheres are copied even without a transform, since Embree wants centre and radius packed as four
// floats. A null toWorld leaves them in object space.
RTCGeometry makeSpheres(RTCDevice device, const Mesh& mesh, const Transform* toWorld)
{
    RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_SPHERE_POINT);
    auto* points = static_cast<float*>(rtcSetNewGeometryBuffer(
        geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT4, 4 * sizeof(float), mesh.spheres.size()));
    // Radii follow the placement's uniform scale: a radius of 0.5 m at scale 2 is stored as 1.0.
    const float scale = toWorld ? toWorld->uniformScale() : 1.0f;
    for (size_t i = 0; i < mesh.spheres.size(); ++i) {
        const Vec3 c = toWorld ? toWorld->point(mesh.spheres[i].center) : mesh.spheres[i].center;
        points[4 * i] = c.x;
        points[4 * i + 1] = c.y;
        points[4 * i + 2] = c.z;
        points[4 * i + 3] = mesh.spheres[i].radiusMeters * scale;
    }
    rtcCommitGeometry(geom);
    return geom;
}

// Compact: the BVH's leaves index into the vertex buffers instead of holding copies of their
// triangles (about 34 bytes a triangle instead of about 60; traversal, reading the vertices
// through the indices, is up to a tenth slower).
void configureScene(RTCScene scene, bool compact)
{
    if (compact)
        rtcSetSceneFlags(scene, RTC_SCENE_FLAG_COMPACT);
    rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_HIGH);
}

}  // namespace

void SceneAccel::errorCallback(void* user, RTCError code, const char* message)
{
    auto* self = static_cast<SceneAccel*>(user);
    // Embree may report from several build threads at once, hence the lock. A later message
    // replaces an earlier one.
    std::lock_guard<std::mutex> lock(self->m_errorMutex);
    self->m_error = "Embree error " + std::to_string(int(code)) + ": " + (message ? message : "");
}

std::string SceneAccel::lastError() const
{
    std::lock_guard<std::mutex> lock(m_errorMutex);
    return m_error;
}

// The handles can be null when a build stopped early, and the child entries are null for meshes
// that are not instanced. The members outlive this body, so an error reported during a release
// still finds its mutex and string.
SceneAccel::~SceneAccel()
{
    for (RTCScene s : m_meshScenes)
        if (s)
            rtcReleaseScene(s);
    if (m_scene)
        rtcReleaseScene(m_scene);
    if (m_device)
        rtcReleaseDevice(m_device);
}

std::unique_ptr<SceneAccel> SceneAccel::build(const Scene& scene, Result& result)
{
    std::unique_ptr<SceneAccel> accel(new SceneAccel);
    accel->m_device = rtcNewDevice(nullptr);
    if (!accel->m_device) {
        result = Result::failure("Embree could not create a device");
        return nullptr;
    }
    // The callback keeps a raw pointer to the object. It stays valid when the unique_ptr is
    // returned, because moving the pointer does not move the object.
    rtcSetDeviceErrorFunction(accel->m_device, &SceneAccel::errorCallback, accel.get());
    RTCDevice device = accel->m_device;
    const auto& meshes = scene.meshes();
    const auto& instances = scene.instances();
    std::vector<int> placements(meshes.size(), 0);
    for (const Instance& inst : instances)
        placements[inst.mesh]++;
    // The triangles Embree holds: an instanced mesh once, a baked one per placement.
    uint64_t held = 0;
    // For a mesh of 1000 triangles, 0, 1 or 5 placements add 0, 1000 or 1000 to the total.
    for (size_t m = 0; m < meshes.size(); ++m)
        held += uint64_t(placements[m] < 2 ? placements[m] : 1) * meshes[m].triangleCount();
    const bool compact = held > scene.compactTriangleThreshold();
    accel->m_scene = rtcNewScene(device);
    configureScene(accel->m_scene, compact);

    // A null entry here is what later marks a mesh as baked, both in PlacementShading::instanced
    // and in the choice between instancing and baking.
    accel->m_meshScenes.assign(meshes.size(), nullptr);
    for (size_t m = 0; m < meshes.size(); ++m) {
        if (placements[m] < 2)
            continue;
        RTCScene child = rtcNewScene(device);
        configureScene(child, compact);
        // Geometry id 0: triangles (possibly empty), 1: spheres.
        RTCGeometry tri = makeTriangles(device, meshes[m], nullptr);
        // The ids are fixed because resolve() recognises spheres by geometry id 1 inside a child
        // scene.
        rtcAttachGeometryByID(child, tri, 0);
        // Attaching takes a reference of its own, so this drops the builder's and leaves the scene
        // as the owner.
        rtcReleaseGeometry(tri);
        if (!meshes[m].spheres.empty()) {
            RTCGeometry sph = makeSpheres(device, meshes[m], nullptr);
            rtcAttachGeometryByID(child, sph, 1);
            rtcReleaseGeometry(sph);
        }
        // A child has to be committed before the top-level scene that instances it is.
        rtcCommitScene(child);
        accel->m_meshScenes[m] = child;
    }

    // Sized before the parallel loop, so each task writes only its own element and the outer
    // vector never reallocates under it.
    accel->m_faceShading.resize(meshes.size());
    tbb::parallel_for(size_t(0), meshes.size(), [&](size_t m) {
        const Mesh& mesh = meshes[m];
        // Leaving the records empty makes the placement's faces pointer null further down.
        if (mesh.normals.empty())
            return;
        auto& faces = accel->m_faceShading[m];
        faces.resize(mesh.triangleCount());
        tbb::parallel_for(tbb::blocked_range<size_t>(0, faces.size(), kGrain), [&](const tbb::blocked_range<size_t>& r) {
            for (size_t f = r.begin(); f != r.end(); ++f)
                faces[f] = FaceShading::make(mesh.normals[mesh.indices[3 * f]], mesh.normals[mesh.indices[3 * f + 1]],
                                             mesh.normals[mesh.indices[3 * f + 2]], mesh.faceMaterial(f));
        });
    });

    accel->m_normalMatrices.reserve(instances.size());
    accel->m_shading.reserve(instances.size());
    // Every instance pushes exactly one entry to both vectors, even when its mesh is empty and
    // attaches nothing, so the instance index stays valid for lookups.
    for (uint32_t i = 0; i < instances.size(); ++i) {
        const Instance& inst = instances[i];
        const Mesh& mesh = meshes[inst.mesh];
        accel->m_normalMatrices.push_back(inst.toWorld.normalMatrix());
        PlacementShading shading;
        // These point into the scene's own vectors, which must neither be resized nor destroyed
        // while this object is in use.
        shading.mesh = &mesh;
        shading.instance = &inst;
        shading.faces = accel->m_faceShading[inst.mesh].empty() ? nullptr : accel->m_faceShading[inst.mesh].data();
        shading.normalMatrix = accel->m_normalMatrices.back();
        shading.identityNormals = shading.normalMatrix.isIdentity();
        shading.scale = inst.toWorld.uniformScale();
        shading.instanced = accel->m_meshScenes[inst.mesh] != nullptr;
        shading.bakedNormalSign = inst.toWorld.determinant() < 0.0f ? -1.0f : 1.0f;
        accel->m_shading.push_back(shading);
        // A placement that is visible and casts shadows gets 1 | 2 | 4 = 7; one with both switched
        // off keeps 4 and is still met by the other rays.
        const unsigned mask = (inst.properties.visibleToCamera ? kMaskCamera : 0u) |
                              (inst.properties.castsShadows ? kMaskShadow : 0u) | kMaskOther;
        auto attach = [&](RTCGeometry g, bool spheres) {
            rtcSetGeometryMask(g, mask);
            // Setting the mask modifies a geometry that its maker has already committed, so it
            // needs another commit.
            rtcCommitGeometry(g);
            const unsigned id = rtcAttachGeometry(accel->m_scene, g);
            rtcReleaseGeometry(g);
            // Embree chooses the id, so the table grows to fit it instead of assuming that ids
            // follow the instance order.
            if (accel->m_top.size() <= id)
                accel->m_top.resize(id + 1);
            accel->m_top[id] = {i, spheres};
        };
        if (RTCScene child = accel->m_meshScenes[inst.mesh]) {
            RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_INSTANCE);
            rtcSetGeometryInstancedScene(g, child);
            rtcSetGeometryTransform(g, 0, RTC_FORMAT_FLOAT3X4_ROW_MAJOR, &inst.toWorld.m[0][0]);
            rtcCommitGeometry(g);
            // The spheres flag is a placeholder for an instance: resolve() overwrites it from the
            // geometry id within the child.
            attach(g, false);
        } else {
            // A baked mesh with both triangles and spheres becomes two top-level geometries whose
            // table entries name the same instance.
            if (mesh.triangleCount() > 0)
                attach(makeTriangles(device, mesh, &inst.toWorld), false);
            if (!mesh.spheres.empty())
                attach(makeSpheres(device, mesh, &inst.toWorld), true);
        }
    }
    rtcCommitScene(accel->m_scene);
    // The Embree calls above are not checked one by one; any error they reported fails the whole
    // build here, and returning null releases what was built.
    if (const std::string err = accel->lastError(); !err.empty()) {
        result = Result::failure(err);
        return nullptr;
    }
    result = Result::success();
    return accel;
}

}  // namespace kycore
