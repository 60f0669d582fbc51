/*
 * Builds Embree's two-level structure for a Scene, along with the tables that lead from a hit back
 * to its placement and shading data. A mesh placed at least twice gets a child scene in object
 * space that its placements instance; a mesh placed once is written into the top-level scene in
 * world space. Face records are filled before the placement entries, which keep pointers into
 * them. Embree errors arrive through a callback, and the build checks for them once, after the
 * final commit.
 */
#include "geometry/SceneAccel.h"

#include <cstring>

namespace kycore {

namespace {

// With a null toWorld the vertices stay in object space, as a child scene needs; otherwise they
// are baked into world space. The caller receives a committed geometry and owns one reference to
// it.
RTCGeometry makeTriangles(RTCDevice device, const Mesh& mesh, const Transform* toWorld)
{
    RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
        geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), mesh.positions.size()));
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        const Vec3 p = toWorld ? toWorld->point(mesh.positions[i]) : mesh.positions[i];
        vertices[3 * i] = p.x;
        vertices[3 * i + 1] = p.y;
        vertices[3 * i + 2] = p.z;
    }
    auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
        geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), mesh.triangleCount()));
    // A raw byte copy, so the mesh's index elements must have the size of unsigned and be stored
    // three per triangle.
    std::memcpy(indices, mesh.indices.data(), mesh.triangleCount() * 3 * sizeof(unsigned));
    rtcCommitGeometry(geom);
    return geom;
}

RTCGeometry makeSpheres(RTCDevice device, const Mesh& mesh, const Transform* toWorld)
{
    RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_SPHERE_POINT);
    auto* points = static_cast<float*>(rtcSetNewGeometryBuffer(
        geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT4, 4 * sizeof(float), mesh.spheres.size()));
    // A sphere point has a single radius, so the placement enters as one factor: radius 0.5 at
    // scale 2 is stored as 1.0.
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

}  // namespace

void SceneAccel::errorCallback(void* user, RTCError code, const char* message)
{
    auto* self = static_cast<SceneAccel*>(user);
    // Embree may report from its own build threads, hence the lock. A later error replaces an
    // earlier one.
    std::lock_guard<std::mutex> lock(self->m_errorMutex);
    self->m_error = "Embree error " + std::to_string(int(code)) + ": " + (message ? message : "");
}

std::string SceneAccel::lastError() const
{
    std::lock_guard<std::mutex> lock(m_errorMutex);
    return m_error;
}

SceneAccel::~SceneAccel()
{
    // Entries are null for meshes placed fewer than two times. This also runs when build() gives
    // up halfway, so each handle is tested before its release.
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
    // The callback keeps this raw pointer; it stays valid when the unique_ptr is returned, because
    // the object itself does not move.
    rtcSetDeviceErrorFunction(accel->m_device, &SceneAccel::errorCallback, accel.get());
    RTCDevice device = accel->m_device;
    accel->m_scene = rtcNewScene(device);
    rtcSetSceneBuildQuality(accel->m_scene, RTC_BUILD_QUALITY_HIGH);

    const auto& meshes = scene.meshes();
    const auto& instances = scene.instances();
    std::vector<int> placements(meshes.size(), 0);
    for (const Instance& inst : instances)
        placements[inst.mesh]++;

    accel->m_meshScenes.assign(meshes.size(), nullptr);
    for (size_t m = 0; m < meshes.size(); ++m) {
        // Placement counts of 3, 1 and 0 give a child scene to the first mesh only; the second is
        // baked below and the third is never attached.
        if (placements[m] < 2)
            continue;
        RTCScene child = rtcNewScene(device);
        rtcSetSceneBuildQuality(child, RTC_BUILD_QUALITY_HIGH);
        // Geometry id 0: triangles (possibly empty), 1: spheres.
        RTCGeometry tri = makeTriangles(device, meshes[m], nullptr);
        rtcAttachGeometryByID(child, tri, 0);
        // The scene holds its own reference after attaching, so the one from creation is dropped
        // here.
        rtcReleaseGeometry(tri);
        if (!meshes[m].spheres.empty()) {
            RTCGeometry sph = makeSpheres(device, meshes[m], nullptr);
            // The id is fixed because resolve() recognises the spheres of an instanced mesh by
            // geometry id 1.
            rtcAttachGeometryByID(child, sph, 1);
            rtcReleaseGeometry(sph);
        }
        // Embree requires a child scene to be committed before the top-level scene that instances
        // it.
        rtcCommitScene(child);
        accel->m_meshScenes[m] = child;
    }

    // Sized once: the placement entries below take data() pointers into the inner vectors, which
    // must not be resized afterwards.
    accel->m_faceShading.resize(meshes.size());
    for (size_t m = 0; m < meshes.size(); ++m) {
        const Mesh& mesh = meshes[m];
        if (mesh.normals.empty())
            continue;
        auto& faces = accel->m_faceShading[m];
        faces.resize(mesh.triangleCount());
        for (size_t f = 0; f < faces.size(); ++f)
            faces[f] = FaceShading::make(mesh.normals[mesh.indices[3 * f]], mesh.normals[mesh.indices[3 * f + 1]],
                                         mesh.normals[mesh.indices[3 * f + 2]], mesh.faceMaterial(f));
    }

    accel->m_normalMatrices.reserve(instances.size());
    accel->m_shading.reserve(instances.size());
    for (uint32_t i = 0; i < instances.size(); ++i) {
        const Instance& inst = instances[i];
        const Mesh& mesh = meshes[inst.mesh];
        accel->m_normalMatrices.push_back(inst.toWorld.normalMatrix());
        PlacementShading shading;
        // Mesh and instance are kept as pointers into the scene's containers, so these must stay
        // alive and in place while the accel is in use.
        shading.mesh = &mesh;
        shading.instance = &inst;
        shading.faces = accel->m_faceShading[inst.mesh].empty() ? nullptr : accel->m_faceShading[inst.mesh].data();
        shading.normalMatrix = accel->m_normalMatrices.back();
        shading.identityNormals = shading.normalMatrix.isIdentity();
        shading.scale = inst.toWorld.uniformScale();
        shading.instanced = accel->m_meshScenes[inst.mesh] != nullptr;
        // A mirroring transform has a negative determinant and reverses the winding of baked
        // triangles; a flip along x alone gives -1 here.
        shading.bakedNormalSign = inst.toWorld.determinant() < 0.0f ? -1.0f : 1.0f;
        accel->m_shading.push_back(shading);
        // The bit for other rays is always set: a placement hidden from the camera that casts
        // shadows gets 2 + 4 = 6.
        const unsigned mask = (inst.properties.visibleToCamera ? kMaskCamera : 0u) |
                              (inst.properties.castsShadows ? kMaskShadow : 0u) | kMaskOther;
        // Takes over the caller's reference. The mask must be set before the commit to take
        // effect. Embree picks the id, and m_top grows to match; a baked mesh with both triangles
        // and spheres takes two ids that name the same placement.
        auto attach = [&](RTCGeometry g, bool spheres) {
            rtcSetGeometryMask(g, mask);
            rtcCommitGeometry(g);
            const unsigned id = rtcAttachGeometry(accel->m_scene, g);
            rtcReleaseGeometry(g);
            if (accel->m_top.size() <= id)
                accel->m_top.resize(id + 1);
            accel->m_top[id] = {i, spheres};
        };
        if (RTCScene child = accel->m_meshScenes[inst.mesh]) {
            RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_INSTANCE);
            rtcSetGeometryInstancedScene(g, child);
            rtcSetGeometryTransform(g, 0, RTC_FORMAT_FLOAT3X4_ROW_MAJOR, &inst.toWorld.m[0][0]);
            rtcCommitGeometry(g);
            // The spheres flag is only a placeholder for an instance, since resolve() overwrites
            // it from the geometry id within the child scene.
            attach(g, false);
        } else {
            if (mesh.triangleCount() > 0)
                attach(makeTriangles(device, mesh, &inst.toWorld), false);
            if (!mesh.spheres.empty())
                attach(makeSpheres(device, mesh, &inst.toWorld), true);
        }
    }
    rtcCommitScene(accel->m_scene);
    // An error recorded during any step above fails the whole build, and dropping accel releases
    // the handles it holds.
    if (const std::string err = accel->lastError(); !err.empty()) {
        result = Result::failure(err);
        return nullptr;
    }
    result = Result::success();
    return accel;
}

}  // namespace kycore
