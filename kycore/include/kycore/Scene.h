// The kernel's own flattened scene: meshes, their placements, materials, lights and the
// environment (the camera belongs to each session). The document model fills one on its own thread, then calls commit(), which builds
// the acceleration structure; after commit the scene is immutable and shared read-only by the
// sessions that render it (hold it in a shared_ptr<const Scene>). Embree reads the vertices and
// indices of meshes left where they stand and of instanced meshes from the meshes themselves,
// without a copy: the scene's meshes outlive its acceleration structure.
#pragma once

#include "kycore/Environment.h"
#include "kycore/Fog.h"
#include "kycore/Light.h"
#include "kycore/Material.h"
#include "kycore/Mesh.h"
#include "kycore/Result.h"
#include "kycore/Transform.h"

#include <memory>
#include <vector>

namespace kycore {

class SceneAccel;

// Per-placement render properties.
struct ObjectProperties {
    bool castsShadows = true;
    bool visibleToCamera = true;
    int materialOverride = -1;  // >= 0: every face uses this material
    bool castsCaustics = true;  // Hybrid: light through or off it may cast caustics
    bool thin = false;          // transparent faces are single sheets: light passes unbent
    bool writesAlpha = true;    // false: the image's alpha stays 0 where the camera sees it
    bool transparentAlpha = true;  // its transparency lets the alpha of what lies behind through
    bool glows = true;          // false: glowing materials on it neither glow nor light
    bool receivesLight = true;  // false: it shows its glow only, lit by nothing
    bool gathers = true;        // false: no diffuse bounce leaves its surfaces
    bool monteCarlo = false;    // Standard: its glossy reflections gather a diffuse bounce
};

struct Instance {
    uint32_t mesh = 0;
    Transform toWorld;
    ObjectProperties properties;
};

// Triangles of a placement through which daylight enters an interior (a window's glass, or a
// clear pane in an opening): the path tracer samples the sky through them.
struct DaylightPortal {
    uint32_t instance = 0;        // index in instances()
    std::vector<uint32_t> faces;  // triangle indices of its mesh; empty: every triangle
    // Found by its material rather than marked: kept only where it separates inside from
    // outside (a glass bowl inside a room is no window).
    bool automatic = false;
};

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    uint32_t addMaterial(const Material& material);
    uint32_t addMesh(Mesh mesh);
    // Places a mesh; a mesh placed once is baked in world space, one placed more often is instanced.
    void addInstance(uint32_t mesh, const Transform& toWorld, const ObjectProperties& properties = {});
    void addLight(const Light& light);
    void addDaylightPortal(DaylightPortal portal);
    void setEnvironment(std::shared_ptr<const Environment> environment);
    // The fog filling the scene (off by default).
    void setFog(const Fog& fog) { m_fog = fog; }

    // Checks the data, displaces the meshes whose materials have displacement maps (each
    // placement scale and material override its own copy) and builds the acceleration
    // structure. Failure leaves the scene unusable.
    Result commit();
    // Triangles at most of one displaced mesh (default 2 million; see Displacement).
    void setDisplacementTriangleLimit(uint64_t triangles) { m_displacementLimit = triangles; }
    // Some displaced mesh reached the limit before its facets were small enough (after commit).
    bool displacementCapped() const { return m_displacementCapped; }
    // Above this many triangles (default 500 000) the acceleration structure keeps, in place of
    // a copy of each triangle, its index into the mesh's vertices: Embree then takes about 34
    // bytes a triangle instead of about 60, and rays are up to a tenth slower. Which of two
    // faces lying exactly on one another a ray meets may then differ.
    void setCompactTriangleThreshold(uint64_t triangles) { m_compactThreshold = triangles; }
    uint64_t compactTriangleThreshold() const { return m_compactThreshold; }
    bool committed() const { return m_accel != nullptr; }

    const std::vector<Material>& materials() const { return m_materials; }
    const std::vector<Mesh>& meshes() const { return m_meshes; }
    const std::vector<Instance>& instances() const { return m_instances; }
    const std::vector<Light>& lights() const { return m_lights; }
    const std::vector<DaylightPortal>& daylightPortals() const { return m_portals; }
    const Environment* environment() const { return m_environment.get(); }
    const Fog& fog() const { return m_fog; }
    const SceneAccel& accel() const { return *m_accel; }
    // Some material (or leaf of one) has holes cut by a mask (valid after commit).
    bool hasCutouts() const { return m_hasCutouts; }

    uint64_t faceCount() const;          // triangles and spheres of the meshes
    uint64_t apparentFaceCount() const;  // with every placement counted
    // World bounds (valid after commit).
    Vec3 boundsMin() const { return m_boundsMin; }
    Vec3 boundsMax() const { return m_boundsMax; }

private:
    void displaceMeshes();

    std::vector<Material> m_materials;
    bool m_hasCutouts = false;
    std::vector<Mesh> m_meshes;
    std::vector<uint8_t> m_meshDisplaced;  // by mesh: the result of displacement, not displaced again
    uint64_t m_displacementLimit = 2'000'000;
    bool m_displacementCapped = false;
    uint64_t m_compactThreshold = 500'000;
    std::vector<Instance> m_instances;
    std::vector<Light> m_lights;
    std::vector<DaylightPortal> m_portals;
    std::shared_ptr<const Environment> m_environment;
    Fog m_fog;
    std::unique_ptr<SceneAccel> m_accel;
    Vec3 m_boundsMin, m_boundsMax;
};

}  // namespace kycore
