/*
 * Gathers materials, meshes, placements, lights and portals, then makes them ready to trace in
 * commit(). The add methods append without checking the references between the lists; commit()
 * tests meshes, then placements, then portals, since each step indexes what the one before has
 * checked. After that it displaces meshes, pads them, measures the world bounds and builds the
 * acceleration structure, in that order, because each step works on the meshes the earlier ones
 * leave. A failed check returns before any mesh is changed.
 */
#include "kycore/Scene.h"

#include "geometry/Displacement.h"
#include "geometry/SceneAccel.h"
#include "kycore/MaterialGraph.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_reduce.h>

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <tuple>

namespace kycore {

namespace {

// What is wrong with a mesh, or empty.
std::string meshFault(const Mesh& m, uint32_t materialCount)
{
    if (m.indices.size() % 3 != 0)
        return "index count is not a multiple of three";
    uint32_t largestIndex = 0;
    for (uint32_t idx : m.indices)
        largestIndex = std::max(largestIndex, idx);
    // The largest index is found in one pass and compared once; an index equal to the vertex count
    // already fails, so with 4 vertices 0 to 3 are valid.
    if (!m.indices.empty() && largestIndex >= m.positions.size())
        return "index out of range";
    if (!m.normals.empty() && m.normals.size() != m.positions.size())
        return "normal count differs from vertex count";
    if (!m.uvs.empty() && m.uvs.size() != 2 * m.positions.size())
        return "texture coordinate count differs from vertex count";
    if (!m.faceMaterials.empty() && m.faceMaterials.size() != m.triangleCount())
        return "face material count differs from face count";
    uint32_t largestMaterial = m.material;
    if (!m.faceMaterials.empty()) {
        // Face materials, when given, stand in for the mesh's own material, so the search starts
        // again from 0 and an unused m.material cannot fail the mesh.
        largestMaterial = 0;
        for (uint32_t f : m.faceMaterials)
            largestMaterial = std::max(largestMaterial, f);
    }
    if (m.triangleCount() > 0 && largestMaterial >= materialCount)
        return "material index out of range";
    for (const Sphere& s : m.spheres)
        if (s.material >= materialCount || !(s.radiusMeters > 0.0f))
            return "sphere with a bad radius or material";
    // A coordinate that is not finite makes the sum of each vertex's coordinates times zero NaN.
    bool finite = true;
    for (const Vec3& p : m.positions)
        finite &= (p.x * 0.0f + p.y * 0.0f + p.z * 0.0f) == 0.0f;
    if (!finite)
        return "vertex is not finite";
    return {};
}

// Axis-aligned bounds, empty to begin with.
struct Box {
    static constexpr float kInf = std::numeric_limits<float>::infinity();
    // Inverted infinities make the empty box neutral in add(): merging one changes nothing, and
    // the first point sets both corners.
    Vec3 lo{kInf, kInf, kInf}, hi{-kInf, -kInf, -kInf};
    void add(const Box& b)
    {
        lo = minVec(lo, b.lo);
        hi = maxVec(hi, b.hi);
    }
};

}  // namespace

Scene::Scene() = default;
Scene::~Scene() = default;

uint32_t Scene::addMaterial(const Material& material)
{
    m_materials.push_back(material);
    return uint32_t(m_materials.size() - 1);
}

uint32_t Scene::addMesh(Mesh mesh)
{
    m_meshes.push_back(std::move(mesh));
    return uint32_t(m_meshes.size() - 1);
}

void Scene::addInstance(uint32_t mesh, const Transform& toWorld, const ObjectProperties& properties)
{
    m_instances.push_back({mesh, toWorld, properties});
}

void Scene::addLight(const Light& light)
{
    m_lights.push_back(light);
}

void Scene::addDaylightPortal(DaylightPortal portal)
{
    m_portals.push_back(std::move(portal));
}

void Scene::setEnvironment(std::shared_ptr<const Environment> environment)
{
    m_environment = std::move(environment);
}

uint64_t Scene::faceCount() const
{
    uint64_t n = 0;
    for (const Mesh& m : m_meshes)
        n += m.triangleCount() + m.spheres.size();
    return n;
}

// A mesh of 1000 triangles placed three times counts 3000 here and 1000 in faceCount(). The
// placements' mesh indices are used unchecked, so they must be valid, which commit() verifies.
uint64_t Scene::apparentFaceCount() const
{
    uint64_t n = 0;
    for (const Instance& i : m_instances)
        n += m_meshes[i.mesh].triangleCount() + m_meshes[i.mesh].spheres.size();
    return n;
}

void Scene::displaceMeshes()
{
    m_displacementCapped = false;
    // New meshes get flag 0 while earlier flags stay, so a second commit() does not displace an
    // already displaced mesh again.
    m_meshDisplaced.resize(m_meshes.size(), 0);
    // One displaced copy per mesh, material override and placement scale.
    using Key = std::tuple<uint32_t, int, float>;
    std::map<Key, std::vector<size_t>> users;
    for (size_t i = 0; i < m_instances.size(); ++i) {
        const Instance& inst = m_instances[i];
        if (m_meshDisplaced[inst.mesh] ||
            !Displacement::applies(m_meshes[inst.mesh], m_materials, inst.properties.materialOverride))
            continue;
        users[{inst.mesh, inst.properties.materialOverride, inst.toWorld.uniformScale()}].push_back(i);
    }
    // Counted before any placement is redirected. With five placements of a mesh, two at scale 1
    // and three at scale 2, neither group equals 5, so each gets an appended copy and the original
    // stays; five at one scale make a single group that replaces it in place.
    std::vector<size_t> placementCount(m_meshes.size(), 0);
    for (const Instance& inst : m_instances)
        placementCount[inst.mesh]++;
    for (const auto& [key, placements] : users) {
        const auto [mesh, materialOverride, scale] = key;
        bool capped = false;
        Mesh displaced = Displacement::apply(m_meshes[mesh], m_materials, materialOverride, scale, m_displacementLimit, capped);
        m_displacementCapped = m_displacementCapped || capped;
        uint32_t target = mesh;
        if (placements.size() == placementCount[mesh]) {
            // Its only use: the mesh itself becomes its displaced form.
            m_meshes[mesh] = std::move(displaced);
        } else {
            target = uint32_t(m_meshes.size());
            m_meshes.push_back(std::move(displaced));
            // The flags must grow with the meshes, since target indexes both.
            m_meshDisplaced.push_back(0);
        }
        m_meshDisplaced[target] = 1;
        for (size_t i : placements)
            m_instances[i].mesh = target;
    }
}

Result Scene::commit()
{
    // The old structure goes first, so a commit() that fails leaves none behind that belongs to
    // earlier contents.
    m_accel.reset();
    // This makes material index 0 valid even in a scene that was given no materials.
    if (m_materials.empty())
        m_materials.push_back(Material{});
    const uint32_t materialCount = uint32_t(m_materials.size());
    m_hasCutouts = false;
    for (const Material& mat : m_materials) {
        m_hasCutouts = m_hasCutouts || mat.cutouts;
        if (mat.graph)
            for (const Material& leaf : mat.graph->leaves)
                m_hasCutouts = m_hasCutouts || leaf.cutouts;
    }
    // Meshes are checked side by side; the first fault in mesh order is reported.
    std::vector<std::string> faults(m_meshes.size());
    // Each task writes only its own element of faults, so no lock is needed.
    tbb::parallel_for(size_t(0), m_meshes.size(), [&](size_t mi) { faults[mi] = meshFault(m_meshes[mi], materialCount); });
    for (size_t mi = 0; mi < m_meshes.size(); ++mi)
        if (!faults[mi].empty())
            return Result::failure("mesh " + std::to_string(mi) + ": " + faults[mi]);
    for (const Instance& i : m_instances) {
        if (i.mesh >= m_meshes.size())
            return Result::failure("placement of a mesh that does not exist");
        // Only the upper end is tested, so a negative override passes.
        if (i.properties.materialOverride >= int(materialCount))
            return Result::failure("placement with a material that does not exist");
    }
    for (const DaylightPortal& p : m_portals) {
        if (p.instance >= m_instances.size())
            return Result::failure("daylight portal of a placement that does not exist");
        const size_t triangles = m_meshes[m_instances[p.instance].mesh].triangleCount();
        for (uint32_t f : p.faces)
            if (f >= triangles)
                return Result::failure("daylight portal face out of range");
    }

    displaceMeshes();
    for (Mesh& m : m_meshes)
        padForEmbree(m);

    // World bounds: each placement's vertices side by side, then the placements together.
    std::vector<Box> placementBounds(m_instances.size());
    tbb::parallel_for(size_t(0), m_instances.size(), [&](size_t ii) {
        const Instance& i = m_instances[ii];
        const Mesh& m = m_meshes[i.mesh];
        const bool identity = i.toWorld.isIdentity();
        // Box{} is the identity of the reduction and may seed several partial results, so it must
        // be empty. A mesh of up to 65536 vertices is not divided further.
        placementBounds[ii] = tbb::parallel_reduce(
            tbb::blocked_range<size_t>(0, m.positions.size(), 65536), Box{},
            [&](const tbb::blocked_range<size_t>& r, Box b) {
                for (size_t k = r.begin(); k != r.end(); ++k) {
                    const Vec3 w = identity ? m.positions[k] : i.toWorld.point(m.positions[k]);
                    b.lo = minVec(b.lo, w);
                    b.hi = maxVec(b.hi, w);
                }
                return b;
            },
            [](Box a, const Box& b) {
                a.add(b);
                return a;
            });
    });
    Box bounds;
    for (const Box& b : placementBounds)
        bounds.add(b);
    m_boundsMin = bounds.lo;
    m_boundsMax = bounds.hi;
    for (const Instance& i : m_instances) {
        const Mesh& m = m_meshes[i.mesh];
        const float scale = i.toWorld.uniformScale();
        // Spheres are not among the positions, so their extent is added apart: a radius of 0.5 m
        // at scale 2 widens the box to 1 m on each side of the moved centre.
        for (const Sphere& s : m.spheres) {
            const Vec3 c = i.toWorld.point(s.center);
            const Vec3 r(s.radiusMeters * scale, s.radiusMeters * scale, s.radiusMeters * scale);
            m_boundsMin = minVec(m_boundsMin, c - r);
            m_boundsMax = maxVec(m_boundsMax, c + r);
        }
    }
    for (const Light& l : m_lights) {
        m_boundsMin = minVec(m_boundsMin, l.position);
        m_boundsMax = maxVec(m_boundsMax, l.position);
    }
    // x alone tells, because each point extends the three axes together; with nothing placed the
    // infinities remain, and a cube from -1 to 1 takes their place.
    if (m_boundsMin.x > m_boundsMax.x) {
        m_boundsMin = {-1, -1, -1};
        m_boundsMax = {1, 1, 1};
    }

    Result result;
    m_accel = SceneAccel::build(*this, result);
    return result;
}

}  // namespace kycore
