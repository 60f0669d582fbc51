#include "lights/GlowEmitter.h"

#include "lights/SolidAngle.h"

#include <map>

namespace kycore {

namespace {

// Glowing faces of one table up to this many are chosen by area times luminance alone.
constexpr size_t kGlowTreeMinimum = 8;
// World-space glowing triangles kept for sampling, at most (about 200 MB); placements beyond
// transform theirs at each use.
constexpr size_t kKeptTriangles = size_t(1) << 22;

// The inverse of an affine transform; false when it has none.
bool inverseOf(const Transform& t, Transform& inv)
{
    const float det = t.determinant();
    if (!(std::fabs(det) > 1e-30f))
        return false;
    // The normal matrix is the cofactor matrix times the determinant's sign: its transpose
    // over |det| is the inverse of the linear part.
    const Transform n = t.normalMatrix();
    const float s = 1.0f / std::fabs(det);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inv.m[r][c] = n.m[c][r] * s;
    for (int r = 0; r < 3; ++r)
        inv.m[r][3] = -(inv.m[r][0] * t.m[0][3] + inv.m[r][1] * t.m[1][3] + inv.m[r][2] * t.m[2][3]);
    return true;
}

// The bounds of a glowing triangle (corner, two edges) of luminance y: both sides emit.
LightBounds triangleBounds(const Vec3& p0, const Vec3& a, const Vec3& b, float y)
{
    LightBounds t;
    t.lo = minVec(p0, minVec(p0 + a, p0 + b));
    t.hi = maxVec(p0, maxVec(p0 + a, p0 + b));
    const Vec3 c = cross(a, b);
    const float len = length(c);
    t.intensity = 0.5f * len * y;
    t.axis = len > 0.0f ? c / len : Vec3(0, 0, 1);
    t.spread = 0.0f;
    t.emission = 0.5f * kPi;
    t.twoSided = true;
    return t;
}

// The glowing faces of the mesh under the material override (or its own materials), or null
// when none glows.
std::shared_ptr<GlowEmitter::Table> makeTable(const Scene& scene, const Mesh& mesh, int override, LightSelection selection)
{
    const auto& materials = scene.materials();
    auto g = std::make_shared<GlowEmitter::Table>();
    double total = 0.0;
    std::vector<double> weights;
    for (size_t f = 0; f < mesh.triangleCount(); ++f) {
        const Material& m = materials[override >= 0 ? uint32_t(override) : mesh.faceMaterial(f)];
        if (!m.emits())
            continue;
        const Rgb value = m.baseColor * m.glowLuminance();
        const Vec3& p0 = mesh.positions[mesh.indices[3 * f]];
        const float area = 0.5f * length(cross(mesh.positions[mesh.indices[3 * f + 1]] - p0, mesh.positions[mesh.indices[3 * f + 2]] - p0));
        const double w = double(area) * double(value.luminance());
        if (!(w > 0.0))
            continue;
        if (g->slot.empty())
            g->slot.assign(mesh.triangleCount(), -1);
        g->slot[f] = int(g->faces.size());
        g->faces.push_back(uint32_t(f));
        g->radiance.push_back(value);
        g->channel.push_back(uint8_t(std::clamp(m.glowChannel, 0, kLightingChannelCount - 1)));
        weights.push_back(w);
        total += w;
    }
    if (g->faces.empty())
        return nullptr;
    double run = 0.0;
    for (double w : weights) {
        g->prob.push_back(float(w / total));
        run += w / total;
        g->cdf.push_back(float(run));
    }
    g->cdf.back() = 1.0f;
    if (selection == LightSelection::Tree && g->faces.size() >= kGlowTreeMinimum) {
        std::vector<LightBounds> faces;
        faces.reserve(g->faces.size());
        for (size_t k = 0; k < g->faces.size(); ++k) {
            const size_t f = g->faces[k];
            const Vec3& p0 = mesh.positions[mesh.indices[3 * f]];
            faces.push_back(triangleBounds(p0, mesh.positions[mesh.indices[3 * f + 1]] - p0, mesh.positions[mesh.indices[3 * f + 2]] - p0,
                                           g->radiance[k].luminance()));
        }
        g->tree = LightTree(faces);
    }
    return g;
}

// The index the uniform number u falls on in a cumulative distribution; u is rescaled to a
// fresh uniform number within that index's share. Tables of a few entries are walked.
size_t pickFrom(const std::vector<float>& cdf, const std::vector<float>& prob, float& u)
{
    size_t k = 0;
    if (cdf.size() <= 8) {
        while (k + 1 < cdf.size() && cdf[k] < u)
            ++k;
    } else {
        k = std::min(size_t(std::lower_bound(cdf.begin(), cdf.end(), u) - cdf.begin()), cdf.size() - 1);
    }
    const float below = k > 0 ? cdf[k - 1] : 0.0f;
    u = prob[k] > 0.0f ? std::clamp((u - below) / prob[k], 0.0f, 0.99999994f) : 0.0f;
    return k;
}

}  // namespace

std::vector<GlowEmitter> GlowEmitter::placements(const Scene& scene, LightSelection selection, EmitterSampling sampling)
{
    std::vector<GlowEmitter> out;
    const auto& instances = scene.instances();
    // One table per mesh and material override, shared by the placements that have both.
    std::map<std::pair<uint32_t, int>, std::shared_ptr<const Table>> tables;
    size_t kept = 0;
    for (uint32_t i = 0; i < instances.size(); ++i) {
        const Instance& inst = instances[i];
        if (!inst.properties.glows)  // its glowing materials do not glow there
            continue;
        const Mesh& mesh = scene.meshes()[inst.mesh];
        const int override = inst.properties.materialOverride;
        auto [it, inserted] = tables.try_emplace({inst.mesh, override}, nullptr);
        if (inserted)
            it->second = makeTable(scene, mesh, override, selection);
        if (!it->second)
            continue;
        GlowEmitter e;
        e.m_table = it->second;
        e.m_scene = &scene;
        e.m_instance = i;
        e.m_perPoint = sampling == EmitterSampling::PerPoint;
        const Table& g = *e.m_table;
        if (!inverseOf(inst.toWorld, e.m_toObject))
            continue;
        e.m_channel = g.channel.front();
        // Power in the placement's own size: 2 pi A L over its triangles.
        double power = 0.0;
        for (size_t k = 0; k < g.faces.size(); ++k) {
            const WorldTriangle t = e.worldTriangle(g.faces[k]);
            power += 2.0 * double(kPi) * 0.5 * double(length(cross(t.e1, t.e2))) * double(g.radiance[k].luminance());
        }
        if (!(power > 0.0))
            continue;
        e.m_power = float(power);
        if (kept + g.faces.size() <= kKeptTriangles) {
            kept += g.faces.size();
            e.m_triangles.reserve(g.faces.size());
            for (size_t k = 0; k < g.faces.size(); ++k)
                e.m_triangles.push_back(e.worldTriangle(g.faces[k]));
        }
        out.push_back(std::move(e));
    }
    return out;
}

GlowEmitter::WorldTriangle GlowEmitter::worldTriangle(uint32_t face) const
{
    const Instance& inst = m_scene->instances()[m_instance];
    const Mesh& mesh = m_scene->meshes()[inst.mesh];
    WorldTriangle t;
    t.p0 = inst.toWorld.point(mesh.positions[mesh.indices[3 * size_t(face)]]);
    t.e1 = inst.toWorld.point(mesh.positions[mesh.indices[3 * size_t(face) + 1]]) - t.p0;
    t.e2 = inst.toWorld.point(mesh.positions[mesh.indices[3 * size_t(face) + 2]]) - t.p0;
    t.n = cross(t.e1, t.e2);
    return t;
}

GlowEmitter::WorldTriangle GlowEmitter::triangle(size_t slot) const
{
    return m_triangles.empty() ? worldTriangle(m_table->faces[slot]) : m_triangles[slot];
}

bool GlowEmitter::hasFace(uint32_t face) const
{
    const std::vector<int>& slot = m_table->slot;
    return face < slot.size() && slot[face] >= 0;
}

float GlowEmitter::faceProbability(int slot, const Vec3& p) const
{
    const Table& g = *m_table;
    return g.tree.empty() ? g.prob[size_t(slot)] : g.tree.probability(m_toObject.point(p), slot);
}

bool GlowEmitter::sample(const Vec3& p, float u1, float u2, LightSample& out) const
{
    out.environment = false;
    const Table& g = *m_table;
    size_t k;
    float faceProb;
    if (!g.tree.empty()) {
        int item;
        if (!g.tree.pick(m_toObject.point(p), u1, item, faceProb))
            return false;
        k = size_t(item);
    } else {
        k = pickFrom(g.cdf, g.prob, u1);
        faceProb = g.prob[k];
    }
    const WorldTriangle tri = triangle(k);
    const float area = 0.5f * length(tri.n);
    if (!(area > 0.0f))
        return false;
    const Vec3 a = tri.p0 - p, b = a + tri.e1, c = a + tri.e2;
    const float omega = m_perPoint ? triangleSolidAngle(a, b, c) : 0.0f;
    if (useSolidAngle(omega)) {
        // Uniformly over the solid angle the triangle covers.
        float t;
        if (!sampleSphericalTriangle(normalize(a), normalize(b), normalize(c), omega, u1, u2, out.wi) ||
            !planeDistance(p, out.wi, tri.p0, tri.n, t))
            return false;
        out.distance = t;
        out.pdf = faceProb / omega;
    } else {
        const Vec3 d = emission::trianglePoint(a, tri.e1, tri.e2, u1, u2);
        const float d2 = dot(d, d);
        if (!(d2 > 0.0f))
            return false;
        out.distance = std::sqrt(d2);
        out.wi = d / out.distance;
        const float cosL = std::fabs(dot(out.wi, tri.n)) / (2.0f * area);
        if (cosL <= 1e-6f)
            return false;
        out.pdf = faceProb * d2 / (cosL * area);
    }
    out.value = g.radiance[k];
    out.channel = g.channel[k];
    out.delta = false;
    return true;
}

float GlowEmitter::pdf(const Vec3& p, const Vec3& wi, float t, uint32_t face) const
{
    const Table& g = *m_table;
    if (face >= g.slot.size() || g.slot[face] < 0)
        return 0.0f;
    const WorldTriangle tri = triangle(size_t(g.slot[face]));
    const float len = length(tri.n);
    const float cosL = len > 0.0f ? std::fabs(dot(wi, tri.n)) / len : 0.0f;
    if (cosL <= 1e-6f)
        return 0.0f;
    return faceProbability(g.slot[face], p) * trianglePdf(tri, p, t, cosL);
}

float GlowEmitter::trianglePdf(const WorldTriangle& tri, const Vec3& p, float t, float cosL) const
{
    if (m_perPoint) {
        const Vec3 a = tri.p0 - p;
        const float omega = triangleSolidAngle(a, a + tri.e1, a + tri.e2);
        if (useSolidAngle(omega))
            return 1.0f / omega;
    }
    const float area = 0.5f * length(tri.n);
    return cosL > 1e-6f && area > 0.0f ? t * t / (cosL * area) : 0.0f;
}

LightBounds GlowEmitter::bounds() const
{
    // The placement's triangles in world space: their box, their summed intensity and the cone
    // of their normals.
    const Table& g = *m_table;
    std::vector<LightBounds> faces;
    faces.reserve(g.faces.size());
    for (size_t k = 0; k < g.faces.size(); ++k) {
        const WorldTriangle t = worldTriangle(g.faces[k]);
        faces.push_back(triangleBounds(t.p0, t.e1, t.e2, g.radiance[k].luminance()));
    }
    return LightTree::unite(faces);
}

bool GlowEmitter::emit(float pick, float u1, float u2, float u3, float u4, EmittedRay& out) const
{
    const Table& g = *m_table;
    float u = u1;
    const size_t k = pickFrom(g.cdf, g.prob, u);
    const WorldTriangle tri = triangle(k);
    const float area = 0.5f * length(tri.n);
    if (!(area > 0.0f))
        return false;
    out.origin = emission::trianglePoint(tri.p0, tri.e1, tri.e2, u, u2);
    out.channel = g.channel[k];
    // Both sides glow: the side is chosen by the first half of u3.
    const bool back = u3 >= 0.5f;
    const float s3 = back ? 2.0f * u3 - 1.0f : 2.0f * u3;
    const Vec3 n = tri.n / (2.0f * area);
    out.direction = emission::cosineAround(back ? -n : n, std::min(s3, 0.99999994f), u4);
    out.power = g.radiance[k] * (2.0f * kPi * area / (pick * g.prob[k]));
    return !out.power.isBlack();
}

}  // namespace kycore
