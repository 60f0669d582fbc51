#include "lights/LightSet.h"

#include "geometry/SceneAccel.h"
#include "lights/SolidAngle.h"

#include <limits>
#include <map>

namespace kycore {

namespace {

// A uniformly distributed point of the triangle p0 + s a + t b for the numbers u1, u2 in [0, 1).
Vec3 trianglePoint(const Vec3& p0, const Vec3& a, const Vec3& b, float u1, float u2)
{
    const float su = std::sqrt(u1);
    return p0 + a * (su * (1.0f - u2)) + b * (su * u2);
}

Rgb normalizedColor(const Rgb& c)
{
    const float y = c.luminance();
    return y > 0.0f ? c / y : Rgb(1.0f);
}

float smoothStep(float a, float b, float x)
{
    if (b <= a)
        return x >= b ? 1.0f : 0.0f;
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Interpolates a table over ascending angles (degrees), clamped at both ends.
float interpolate(const std::vector<float>& angles, float value, size_t& i0, size_t& i1)
{
    if (angles.size() < 2 || value <= angles.front()) {
        i0 = i1 = 0;
        return 0.0f;
    }
    if (value >= angles.back()) {
        i0 = i1 = angles.size() - 1;
        return 0.0f;
    }
    const auto it = std::upper_bound(angles.begin(), angles.end(), value);
    i1 = size_t(it - angles.begin());
    i0 = i1 - 1;
    const float span = angles[i1] - angles[i0];
    return span > 0.0f ? (value - angles[i0]) / span : 0.0f;
}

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

}  // namespace

float LightSet::spotFalloff(const Entry& e, float cosTheta) const
{
    return smoothStep(e.cosOuter, e.cosInner, cosTheta);
}

float LightSet::goniometricIntensity(const Entry& e, const Vec3& d) const
{
    const Goniometry& g = *e.goniometry;
    if (g.verticalDegrees.empty() || g.candela.empty())
        return 0.0f;
    // Polar angle from the light's axis (which points down by default).
    const float cosPolar = std::clamp(dot(d, e.axis), -1.0f, 1.0f);
    const float polar = std::acos(cosPolar) * (180.0f / kPi);
    float azimuth = std::atan2(dot(d, e.axisY), dot(d, e.axisX)) * (180.0f / kPi);
    if (azimuth < 0.0f)
        azimuth += 360.0f;
    const size_t nv = g.verticalDegrees.size();
    const size_t nh = std::max<size_t>(1, g.horizontalDegrees.size());
    if (g.candela.size() < nv * nh)
        return 0.0f;
    // Tables given over a quarter or half of the circle repeat by symmetry.
    if (nh > 1) {
        const float last = g.horizontalDegrees.back();
        if (last <= 90.0f) {
            azimuth = std::fmod(azimuth, 180.0f);
            if (azimuth > 90.0f)
                azimuth = 180.0f - azimuth;
        } else if (last <= 180.0f) {
            if (azimuth > 180.0f)
                azimuth = 360.0f - azimuth;
        }
    }
    size_t v0, v1, h0 = 0, h1 = 0;
    const float tv = interpolate(g.verticalDegrees, polar, v0, v1);
    float th = 0.0f;
    if (nh > 1)
        th = interpolate(g.horizontalDegrees, azimuth, h0, h1);
    if (polar > g.verticalDegrees.back() + 1e-3f)
        return 0.0f;
    auto c = [&](size_t h, size_t v) { return g.candela[h * nv + v]; };
    const float a = c(h0, v0) * (1 - tv) + c(h0, v1) * tv;
    const float b = c(h1, v0) * (1 - tv) + c(h1, v1) * tv;
    return (a * (1 - th) + b * th) * e.goniometryScale;
}

void LightSet::add(const Entry& e, float power)
{
    m_entries.push_back(e);
    Entry& added = m_entries.back();
    const float l1 = dot(e.e1, e.e1), l2 = dot(e.e2, e.e2);
    added.invE1Length2 = l1 > 0.0f ? 1.0f / l1 : 0.0f;
    added.invE2Length2 = l2 > 0.0f ? 1.0f / l2 : 0.0f;
    m_power.push_back(std::max(0.0f, power));
}

LightSet::LightSet(const Scene& scene, float sceneRadiusMeters, int areaLightLoopLimit, LightSelection selection,
                   EmitterSampling sampling)
    : m_scene(scene), m_sceneRadius(sceneRadiusMeters), m_selection(selection), m_bulbRadius(std::clamp(0.01f * sceneRadiusMeters, 0.01f, 0.25f)),
      m_emitterSampling(sampling)
{
    for (const Light& l : scene.lights()) {
        if (!l.on || !(l.fluxLumens > 0.0f || l.kind == LightKind::Photometric))
            continue;
        Entry e{};
        e.p = l.position;
        e.channel = std::clamp(l.channel, 0, kLightingChannelCount - 1);
        e.visible = l.visible;
        const Rgb color = normalizedColor(l.color);
        const float flux = std::max(0.0f, l.fluxLumens);
        if (l.visible && l.kind != LightKind::Area)
            m_bulbs.push_back(int(m_entries.size()));
        switch (l.kind) {
        case LightKind::Point:
            e.kind = Kind::Point;
            e.value = color * (flux / (4.0f * kPi));
            add(e, flux);
            break;
        case LightKind::Spot: {
            e.kind = Kind::Spot;
            e.axis = normalize(l.direction);
            const float half = std::clamp(l.beamAngleRadians * 0.5f, 1e-3f, kPi * 0.5f);
            const float inner = half * (1.0f - std::clamp(l.diffuser, 0.0f, 1.0f));
            e.cosOuter = std::cos(half);
            e.cosInner = std::cos(inner);
            // Solid angle of the falloff profile, so the cone carries exactly the flux.
            double omega = 0.0;
            const int steps = 512;
            for (int i = 0; i < steps; ++i) {
                const double th = (i + 0.5) * double(half) / steps;
                omega += 2.0 * double(kPi) * spotFalloff(e, float(std::cos(th))) * std::sin(th) * double(half) / steps;
            }
            e.value = color * float(flux / std::max(omega, 1e-9));
            add(e, flux);
            break;
        }
        case LightKind::Photometric: {
            e.kind = Kind::Photometric;
            e.axis = normalize(l.direction);
            Vec3 x = l.up - e.axis * dot(l.up, e.axis);
            if (length(x) < 1e-6f)
                orthonormalBasis(e.axis, x, e.axisY);
            e.axisX = normalize(x);
            e.axisY = cross(e.axis, e.axisX);
            e.goniometry = &l.goniometry;
            e.value = color;
            // Flux of the table by integration over the sphere.
            double tableFlux = 0.0;
            const int nt = 90, np = 72;
            for (int i = 0; i < nt; ++i) {
                const float th = (i + 0.5f) * kPi / nt;
                for (int j = 0; j < np; ++j) {
                    const float ph = (j + 0.5f) * 2.0f * kPi / np;
                    const Vec3 d = e.axis * std::cos(th) + (e.axisX * std::cos(ph) + e.axisY * std::sin(ph)) * std::sin(th);
                    tableFlux += double(goniometricIntensity(e, d)) * std::sin(th) * (kPi / nt) * (2.0 * kPi / np);
                }
            }
            if (flux > 0.0f && tableFlux > 0.0)
                e.goniometryScale = float(flux / tableFlux);
            add(e, float(tableFlux) * e.goniometryScale);
            break;
        }
        case LightKind::Area: {
            e.kind = Kind::Area;
            e.e1 = l.edgeU;
            e.e2 = l.edgeV;
            const Vec3 c = cross(e.e1, e.e2);
            e.area = length(c);
            if (!(e.area > 0.0f))
                continue;
            e.n = c / e.area;
            e.value = color * (flux / (kPi * e.area));
            m_areaLights.push_back(int(m_entries.size()));
            add(e, flux);
            break;
        }
        case LightKind::Linear:
            e.kind = Kind::Linear;
            e.e1 = l.edgeU;
            e.value = color * (flux / (4.0f * kPi));
            add(e, flux);
            break;
        }
    }

    addGlowingTriangles(scene);

    if (const Environment* env = scene.environment()) {
        const float power = env->estimatedPower(m_sceneRadius);
        if (power > 0.0f) {
            Entry e{};
            e.kind = Kind::Environment;
            m_environmentIndex = int(m_entries.size());
            add(e, power);
        }
    }

    double total = 0.0;
    for (float p : m_power)
        total += p;
    m_pick.resize(m_power.size());
    for (size_t i = 0; i < m_power.size(); ++i)
        m_pick[i] = float(total > 0.0 ? m_power[i] / total : 1.0 / double(m_power.size()));
    buildTree();

    double emitted = 0.0;
    for (size_t i = 0; i < m_power.size(); ++i)
        if (int(i) != m_environmentIndex && m_power[i] > 0.0f) {
            emitted += m_power[i];
            m_emitters.push_back(int(i));
            m_emitterCdf.push_back(float(emitted));
        }
    m_emitterPower = float(emitted);
    for (float& c : m_emitterCdf)
        c = float(c / emitted);
    if (!m_emitterCdf.empty())
        m_emitterCdf.back() = 1.0f;

    if (int(m_areaLights.size() + m_bulbs.size()) > areaLightLoopLimit && scene.committed())
        buildAreaScene(scene);
}

LightSet::~LightSet()
{
    if (m_areaScene)
        rtcReleaseScene(m_areaScene);
}

void LightSet::addGlowingTriangles(const Scene& scene)
{
    const auto& materials = scene.materials();
    const auto& instances = scene.instances();
    m_instanceGlow.assign(instances.size(), -1);
    // One table per mesh and material override, shared by the placements that have both.
    std::map<std::pair<uint32_t, int>, int> tables;
    for (uint32_t i = 0; i < instances.size(); ++i) {
        const Instance& inst = instances[i];
        if (!inst.properties.glows)  // its glowing materials do not glow there
            continue;
        const Mesh& mesh = scene.meshes()[inst.mesh];
        const int override = inst.properties.materialOverride;
        auto [it, inserted] = tables.try_emplace({inst.mesh, override}, -1);
        if (inserted) {
            GlowTable g;
            double total = 0.0;
            std::vector<double> weights;
            for (size_t f = 0; f < mesh.triangleCount(); ++f) {
                const Material& m = materials[override >= 0 ? uint32_t(override) : mesh.faceMaterial(f)];
                if (!m.emits())
                    continue;
                const Rgb value = m.baseColor * m.glowLuminance();
                const Vec3& p0 = mesh.positions[mesh.indices[3 * f]];
                const float area = 0.5f * length(cross(mesh.positions[mesh.indices[3 * f + 1]] - p0,
                                                       mesh.positions[mesh.indices[3 * f + 2]] - p0));
                const double w = double(area) * double(value.luminance());
                if (!(w > 0.0))
                    continue;
                if (g.slot.empty())
                    g.slot.assign(mesh.triangleCount(), -1);
                g.slot[f] = int(g.faces.size());
                g.faces.push_back(uint32_t(f));
                g.radiance.push_back(value);
                g.channel.push_back(uint8_t(std::clamp(m.glowChannel, 0, kLightingChannelCount - 1)));
                weights.push_back(w);
                total += w;
            }
            if (!g.faces.empty()) {
                double run = 0.0;
                for (double w : weights) {
                    g.prob.push_back(float(w / total));
                    run += w / total;
                    g.cdf.push_back(float(run));
                }
                g.cdf.back() = 1.0f;
                it->second = int(m_glowTables.size());
                m_glowTables.push_back(std::move(g));
            }
        }
        if (it->second < 0)
            continue;
        Entry e{};
        e.kind = Kind::Glow;
        e.twoSided = true;
        e.instance = i;
        e.table = it->second;
        GlowTable& g = m_glowTables[size_t(e.table)];
        if (!inverseOf(inst.toWorld, e.toObject))
            continue;
        if (inserted && m_selection == LightSelection::Tree && g.faces.size() >= kGlowTreeMinimum) {
            std::vector<LightBounds> faces;
            faces.reserve(g.faces.size());
            for (size_t k = 0; k < g.faces.size(); ++k) {
                const size_t f = g.faces[k];
                const Vec3& p0 = mesh.positions[mesh.indices[3 * f]];
                faces.push_back(triangleBounds(p0, mesh.positions[mesh.indices[3 * f + 1]] - p0,
                                               mesh.positions[mesh.indices[3 * f + 2]] - p0, g.radiance[k].luminance()));
            }
            g.tree = LightTree(faces);
        }
        e.channel = g.channel.front();
        // Power in the placement's own size: 2 pi A L over its triangles.
        double power = 0.0;
        for (size_t k = 0; k < g.faces.size(); ++k) {
            Vec3 p0, a, b;
            worldTriangle(e, g.faces[k], p0, a, b);
            power += 2.0 * double(kPi) * 0.5 * double(length(cross(a, b))) * double(g.radiance[k].luminance());
        }
        if (!(power > 0.0))
            continue;
        if (m_triangles.size() + g.faces.size() <= kKeptTriangles) {
            e.triangles = int32_t(m_triangles.size());
            for (size_t k = 0; k < g.faces.size(); ++k) {
                WorldTriangle t;
                worldTriangle(e, g.faces[k], t.p0, t.e1, t.e2);
                t.n = cross(t.e1, t.e2);
                m_triangles.push_back(t);
            }
        }
        m_instanceGlow[i] = int(m_entries.size());
        add(e, float(power));
    }
}

void LightSet::worldTriangle(const Entry& e, uint32_t face, Vec3& p0, Vec3& e1, Vec3& e2) const
{
    const Instance& inst = m_scene.instances()[e.instance];
    const Mesh& mesh = m_scene.meshes()[inst.mesh];
    p0 = inst.toWorld.point(mesh.positions[mesh.indices[3 * size_t(face)]]);
    e1 = inst.toWorld.point(mesh.positions[mesh.indices[3 * size_t(face) + 1]]) - p0;
    e2 = inst.toWorld.point(mesh.positions[mesh.indices[3 * size_t(face) + 2]]) - p0;
}

LightSet::WorldTriangle LightSet::glowTriangle(const Entry& e, size_t slot) const
{
    if (e.triangles >= 0)
        return m_triangles[size_t(e.triangles) + slot];
    WorldTriangle t;
    worldTriangle(e, m_glowTables[size_t(e.table)].faces[slot], t.p0, t.e1, t.e2);
    t.n = cross(t.e1, t.e2);
    return t;
}

namespace {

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

bool LightSet::sampleGlow(const Entry& e, const Vec3& p, float u1, float u2, LightSample& out) const
{
    const GlowTable& g = m_glowTables[size_t(e.table)];
    size_t k;
    float faceProb;
    if (!g.tree.empty()) {
        int item;
        if (!g.tree.pick(e.toObject.point(p), u1, item, faceProb))
            return false;
        k = size_t(item);
    } else {
        k = pickFrom(g.cdf, g.prob, u1);
        faceProb = g.prob[k];
    }
    const WorldTriangle tri = glowTriangle(e, k);
    const float area = 0.5f * length(tri.n);
    if (!(area > 0.0f))
        return false;
    const Vec3 a = tri.p0 - p, b = a + tri.e1, c = a + tri.e2;
    const float omega = m_emitterSampling == EmitterSampling::PerPoint ? triangleSolidAngle(a, b, c) : 0.0f;
    if (useSolidAngle(omega)) {
        // Uniformly over the solid angle the triangle covers.
        float t;
        if (!sampleSphericalTriangle(normalize(a), normalize(b), normalize(c), omega, u1, u2, out.wi) ||
            !planeDistance(p, out.wi, tri.p0, tri.n, t))
            return false;
        out.distance = t;
        out.pdf = faceProb / omega;
    } else {
        const Vec3 d = trianglePoint(a, tri.e1, tri.e2, u1, u2);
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

float LightSet::trianglePdf(const WorldTriangle& tri, const Vec3& p, float t, float cosL) const
{
    if (m_emitterSampling == EmitterSampling::PerPoint) {
        const Vec3 a = tri.p0 - p;
        const float omega = triangleSolidAngle(a, a + tri.e1, a + tri.e2);
        if (useSolidAngle(omega))
            return 1.0f / omega;
    }
    const float area = 0.5f * length(tri.n);
    return cosL > 1e-6f && area > 0.0f ? t * t / (cosL * area) : 0.0f;
}

float LightSet::areaPdf(const Entry& e, const Vec3& p, float t, float cosL) const
{
    if (m_emitterSampling == EmitterSampling::PerPoint) {
        const Vec3 a = e.p - p, b = a + e.e1, c = b + e.e2, d = a + e.e2;
        const float omega = triangleSolidAngle(a, b, c) + triangleSolidAngle(a, c, d);
        if (useSolidAngle(omega))
            return 1.0f / omega;
    }
    return cosL > 1e-6f ? t * t / (cosL * e.area) : 0.0f;
}

void LightSet::areaLightFilter(const RTCFilterFunctionNArguments* args)
{
    const auto* geometry = static_cast<const AreaGeometry*>(args->geometryUserPtr);
    for (unsigned i = 0; i < args->N; ++i) {
        if (args->valid[i] != -1)
            continue;
        const unsigned prim = RTCHitN_primID(args->hit, args->N, i);
        const Entry& e = geometry->set->m_entries[size_t(geometry->entries[prim])];
        const Vec3 dir(RTCRayN_dir_x(args->ray, args->N, i), RTCRayN_dir_y(args->ray, args->N, i),
                       RTCRayN_dir_z(args->ray, args->N, i));
        // One-sided: seen only from the front.
        if (dot(dir, e.n) >= -1e-8f)
            args->valid[i] = 0;
    }
}

void LightSet::bulbFilter(const RTCFilterFunctionNArguments* args)
{
    const auto* geometry = static_cast<const AreaGeometry*>(args->geometryUserPtr);
    const LightSet& set = *geometry->set;
    for (unsigned i = 0; i < args->N; ++i) {
        if (args->valid[i] != -1)
            continue;
        const unsigned prim = RTCHitN_primID(args->hit, args->N, i);
        const Entry& e = set.m_entries[size_t(geometry->entries[prim])];
        const Vec3 org(RTCRayN_org_x(args->ray, args->N, i), RTCRayN_org_y(args->ray, args->N, i),
                       RTCRayN_org_z(args->ray, args->N, i));
        const Vec3 dir(RTCRayN_dir_x(args->ray, args->N, i), RTCRayN_dir_y(args->ray, args->N, i),
                       RTCRayN_dir_z(args->ray, args->N, i));
        // Seen from outside only, and only where the light sends something towards the viewer.
        const Vec3 oc = org - e.p;
        if (dot(oc, oc) < set.m_bulbRadius * set.m_bulbRadius || set.intensityTowards(e, -dir).isBlack())
            args->valid[i] = 0;
    }
}

void LightSet::buildAreaScene(const Scene& scene)
{
    RTCDevice device = scene.accel().device();
    m_areaScene = rtcNewScene(device);
    AreaGeometry& bulbs = m_areaGeometry[2];
    bulbs.set = this;
    for (int idx : m_bulbs)
        (m_entries[size_t(idx)].kind == Kind::Linear ? m_tubes : bulbs.entries).push_back(idx);
    if (!bulbs.entries.empty()) {
        RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_SPHERE_POINT);
        auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT4,
                                                              4 * sizeof(float), bulbs.entries.size()));
        for (size_t k = 0; k < bulbs.entries.size(); ++k) {
            const Vec3& c = m_entries[size_t(bulbs.entries[k])].p;
            v[4 * k] = c.x;
            v[4 * k + 1] = c.y;
            v[4 * k + 2] = c.z;
            v[4 * k + 3] = m_bulbRadius;
        }
        rtcSetGeometryMask(geom, kMaskCamera);  // camera rays only
        rtcSetGeometryUserData(geom, &bulbs);
        rtcSetGeometryIntersectFilterFunction(geom, &LightSet::bulbFilter);
        rtcCommitGeometry(geom);
        rtcAttachGeometryByID(m_areaScene, geom, 2u);
        rtcReleaseGeometry(geom);
    }
    for (int visible = 1; visible >= 0; --visible) {
        AreaGeometry& ag = m_areaGeometry[visible ? 0 : 1];
        ag.set = this;
        for (int idx : m_areaLights)
            if (m_entries[size_t(idx)].visible == bool(visible))
                ag.entries.push_back(idx);
        if (ag.entries.empty())
            continue;
        RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_QUAD);
        auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                              3 * sizeof(float), 4 * ag.entries.size()));
        auto* q = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT4,
                                                                 4 * sizeof(unsigned), ag.entries.size()));
        for (size_t k = 0; k < ag.entries.size(); ++k) {
            const Entry& e = m_entries[size_t(ag.entries[k])];
            const Vec3 corners[4] = {e.p, e.p + e.e1, e.p + e.e1 + e.e2, e.p + e.e2};
            for (int c = 0; c < 4; ++c) {
                v[12 * k + 3 * size_t(c)] = corners[c].x;
                v[12 * k + 3 * size_t(c) + 1] = corners[c].y;
                v[12 * k + 3 * size_t(c) + 2] = corners[c].z;
                q[4 * k + size_t(c)] = unsigned(4 * k) + unsigned(c);
            }
        }
        // Mask bit 0: camera rays (visible lights only), bit 1: every other ray.
        rtcSetGeometryMask(geom, visible ? kMaskCamera | kMaskShadow : kMaskShadow);
        rtcSetGeometryUserData(geom, &ag);
        rtcSetGeometryIntersectFilterFunction(geom, &LightSet::areaLightFilter);
        rtcCommitGeometry(geom);
        rtcAttachGeometryByID(m_areaScene, geom, visible ? 0u : 1u);
        rtcReleaseGeometry(geom);
    }
    rtcCommitScene(m_areaScene);
}

bool LightSet::sampleEmission(float uPick, float u1, float u2, float u3, float u4, EmittedRay& out) const
{
    if (m_emitters.empty())
        return false;
    const size_t k = std::min(size_t(std::lower_bound(m_emitterCdf.begin(), m_emitterCdf.end(), uPick) - m_emitterCdf.begin()),
                              m_emitters.size() - 1);
    const Entry& e = m_entries[size_t(m_emitters[k])];
    const float pick = m_power[size_t(m_emitters[k])] / m_emitterPower;
    if (!(pick > 0.0f))
        return false;
    out.channel = e.channel;
    auto uniformSphere = [](float a, float b) {
        const float z = 1.0f - 2.0f * a, r = std::sqrt(std::max(0.0f, 1.0f - z * z)), phi = 2.0f * kPi * b;
        return Vec3(r * std::cos(phi), r * std::sin(phi), z);
    };
    auto cosineAround = [](const Vec3& n, float a, float b) {
        Vec3 t, bt;
        orthonormalBasis(n, t, bt);
        const float r = std::sqrt(a), phi = 2.0f * kPi * b;
        return normalize(t * (r * std::cos(phi)) + bt * (r * std::sin(phi)) + n * std::sqrt(std::max(0.0f, 1.0f - a)));
    };
    switch (e.kind) {
    case Kind::Point:
    case Kind::Photometric:
    case Kind::Linear: {
        out.origin = e.kind == Kind::Linear ? e.p + e.e1 * u1 : e.p;
        out.direction = uniformSphere(u3, u4);
        out.power = intensityTowards(e, out.direction) * (4.0f * kPi / pick);
        break;
    }
    case Kind::Spot: {
        // Uniform over the outer cone.
        const float cosT = 1.0f - u3 * (1.0f - e.cosOuter), sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
        Vec3 t, b;
        orthonormalBasis(e.axis, t, b);
        const float phi = 2.0f * kPi * u4;
        out.origin = e.p;
        out.direction = normalize(e.axis * cosT + (t * std::cos(phi) + b * std::sin(phi)) * sinT);
        out.power = intensityTowards(e, out.direction) * (2.0f * kPi * (1.0f - e.cosOuter) / pick);
        break;
    }
    case Kind::Area:
        out.origin = e.p + e.e1 * u1 + e.e2 * u2;
        out.direction = cosineAround(e.n, u3, u4);
        out.power = e.value * (kPi * e.area / pick);
        break;
    case Kind::Glow: {
        const GlowTable& g = m_glowTables[size_t(e.table)];
        float u = u1;
        const size_t k = pickFrom(g.cdf, g.prob, u);
        const WorldTriangle tri = glowTriangle(e, k);
        const Vec3 &p0 = tri.p0, &a = tri.e1, &b = tri.e2, &c = tri.n;
        const float area = 0.5f * length(c);
        if (!(area > 0.0f))
            return false;
        out.origin = trianglePoint(p0, a, b, u, u2);
        out.channel = g.channel[k];
        // Both sides glow: the side is chosen by the first half of u3.
        const bool back = u3 >= 0.5f;
        const float s3 = back ? 2.0f * u3 - 1.0f : 2.0f * u3;
        const Vec3 n = c / (2.0f * area);
        out.direction = cosineAround(back ? -n : n, std::min(s3, 0.99999994f), u4);
        out.power = g.radiance[k] * (2.0f * kPi * area / (pick * g.prob[k]));
        break;
    }
    case Kind::Environment:
        return false;
    }
    return !out.power.isBlack();
}

Rgb LightSet::intensityTowards(const Entry& e, const Vec3& d) const
{
    float scale = 1.0f;
    if (e.kind == Kind::Spot)
        scale = spotFalloff(e, dot(d, e.axis));
    else if (e.kind == Kind::Photometric)
        scale = goniometricIntensity(e, d);
    return scale > 0.0f ? e.value * scale : Rgb();
}

bool LightSet::intersectBulb(const Entry& e, const Vec3& org, const Vec3& dir, float& t) const
{
    const float r2 = m_bulbRadius * m_bulbRadius;
    if (e.kind == Kind::Linear) {
        // A tube of the bulb's radius along the segment.
        const float len2 = dot(e.e1, e.e1);
        if (!(len2 > 0.0f))
            return false;
        const Vec3 axis = e.e1 * (1.0f / std::sqrt(len2));
        const Vec3 oc = org - e.p;
        const Vec3 dPerp = dir - axis * dot(dir, axis), oPerp = oc - axis * dot(oc, axis);
        const float a = dot(dPerp, dPerp), b = dot(oPerp, dPerp), c = dot(oPerp, oPerp) - r2;
        const float disc = b * b - a * c;
        if (!(a > 0.0f) || disc < 0.0f)
            return false;
        t = (-b - std::sqrt(disc)) / a;
        const float along = dot(oc + dir * t, axis);
        return along >= 0.0f && along * along <= len2;
    }
    const Vec3 oc = org - e.p;
    const float b = dot(oc, dir), c = dot(oc, oc) - r2;
    const float disc = b * b - c;
    if (disc < 0.0f)
        return false;
    t = -b - std::sqrt(disc);
    return true;
}

bool LightSet::isPointLike(int index) const
{
    const Kind k = m_entries[size_t(index)].kind;
    return k == Kind::Point || k == Kind::Spot || k == Kind::Photometric || k == Kind::Linear;
}

int LightSet::triangleLight(uint32_t instance, uint32_t face) const
{
    if (instance >= m_instanceGlow.size())
        return -1;
    const int entry = m_instanceGlow[instance];
    if (entry < 0)
        return -1;
    const std::vector<int>& slot = m_glowTables[size_t(m_entries[size_t(entry)].table)].slot;
    return face < slot.size() && slot[face] >= 0 ? entry : -1;
}

bool LightSet::pickLight(const Vec3& p, float u, int& index, float& prob) const
{
    if (m_singleLight >= 0) {
        index = m_singleLight;
        prob = 1.0f;
        return true;
    }
    if (!m_powerLights.empty()) {
        const size_t k = std::min(size_t(std::lower_bound(m_powerCdf.begin(), m_powerCdf.end(), u) - m_powerCdf.begin()),
                                  m_powerLights.size() - 1);
        index = m_powerLights[k];
        prob = m_power[size_t(index)] / m_localPower;
        return true;
    }
    int item;
    if (!m_tree.pick(p, u, item, prob))
        return false;
    index = m_itemEntry[size_t(item)];
    return true;
}

float LightSet::lightProbability(int index, const Vec3& p) const
{
    if (m_singleLight >= 0)
        return index == m_singleLight ? 1.0f : 0.0f;
    if (!m_powerLights.empty())
        return index != m_environmentIndex ? m_power[size_t(index)] / m_localPower : 0.0f;
    const int item = m_treeItem[size_t(index)];
    return item >= 0 ? m_tree.probability(p, item) : 0.0f;
}

float LightSet::pickProbability(int index, const Vec3& p) const
{
    if (index == m_environmentIndex)
        return m_environmentShare;
    return m_localShare * lightProbability(index, p);
}

bool LightSet::choose(const Vec3& p, float uPick, int& index, float& prob) const
{
    // The environment takes the top of the pick numbers, the other emitters the rest.
    if (m_environmentIndex >= 0 && !(uPick < m_localShare)) {
        index = m_environmentIndex;
        prob = m_environmentShare;
        return prob > 0.0f;
    }
    if (!(m_localShare > 0.0f) || !pickLight(p, std::min(uPick / m_localShare, 0.99999994f), index, prob))
        return false;
    prob *= m_localShare;
    return prob > 0.0f;
}

bool LightSet::sample(const Vec3& p, float uPick, float u1, float u2, LightSample& out) const
{
    int i;
    float pick;
    if (!choose(p, uPick, i, pick) || !sampleOne(i, p, u1, u2, out))
        return false;
    // A delta light's value is divided by its choice; a sampled density includes it.
    if (out.delta)
        out.value *= 1.0f / pick;
    else
        out.pdf *= pick;
    return true;
}

bool LightSet::sampleLights(const Vec3& p, float uPick, float u1, float u2, LightSample& out) const
{
    int i;
    float pick;
    if (!(m_localShare > 0.0f) || !pickLight(p, uPick, i, pick) || !(pick > 0.0f) || !sampleOne(i, p, u1, u2, out))
        return false;
    if (out.delta)
        out.value *= 1.0f / pick;
    else
        out.pdf *= pick;
    return true;
}

LightBounds LightSet::boundsOf(int index) const
{
    const Entry& e = m_entries[size_t(index)];
    LightBounds b;
    b.lo = b.hi = e.p;
    b.intensity = e.value.luminance();
    b.everyDirection = true;
    switch (e.kind) {
    case Kind::Point:
        break;
    case Kind::Spot:
        b.everyDirection = false;
        b.axis = e.axis;
        b.spread = 0.0f;
        b.emission = std::acos(std::clamp(e.cosOuter, -1.0f, 1.0f));
        break;
    case Kind::Photometric: {
        const Goniometry& g = *e.goniometry;
        float most = 0.0f;
        for (float c : g.candela)
            most = std::max(most, c);
        b.intensity = most * e.goniometryScale * e.value.luminance();
        // A table that ends at or before the horizontal emits only within that cone about its
        // axis (and a hair beyond, where its last angle is still interpolated).
        if (!g.verticalDegrees.empty() && g.verticalDegrees.back() <= 90.0f) {
            b.everyDirection = false;
            b.axis = e.axis;
            b.spread = 0.0f;
            b.emission = (g.verticalDegrees.back() + 1e-2f) * (kPi / 180.0f);
        }
        break;
    }
    case Kind::Area: {
        const Vec3 corners[3] = {e.p + e.e1, e.p + e.e2, e.p + e.e1 + e.e2};
        for (const Vec3& c : corners) {
            b.lo = minVec(b.lo, c);
            b.hi = maxVec(b.hi, c);
        }
        b.intensity = e.value.luminance() * e.area;
        b.everyDirection = false;
        b.axis = e.n;
        b.spread = 0.0f;
        b.emission = 0.5f * kPi;
        break;
    }
    case Kind::Linear:
        b.lo = minVec(e.p, e.p + e.e1);
        b.hi = maxVec(e.p, e.p + e.e1);
        break;
    case Kind::Glow: {
        // The placement's triangles in world space: their box, their summed intensity and the
        // cone of their normals.
        const GlowTable& g = m_glowTables[size_t(e.table)];
        std::vector<LightBounds> faces;
        faces.reserve(g.faces.size());
        for (size_t k = 0; k < g.faces.size(); ++k) {
            Vec3 p0, a, c;
            worldTriangle(e, g.faces[k], p0, a, c);
            faces.push_back(triangleBounds(p0, a, c, g.radiance[k].luminance()));
        }
        b = LightTree::unite(faces);
        break;
    }
    case Kind::Environment:
        b.intensity = 0.0f;
        break;
    }
    return b;
}

void LightSet::buildTree()
{
    double total = 0.0, local = 0.0;
    std::vector<int> lights;
    for (size_t i = 0; i < m_power.size(); ++i) {
        total += m_power[i];
        if (int(i) != m_environmentIndex && m_pick[i] > 0.0f) {
            local += m_power[i];
            lights.push_back(int(i));
        }
    }
    m_localShare = lights.empty() ? 0.0f : (m_environmentIndex < 0 || !(total > 0.0) ? 1.0f : float(local / total));
    m_environmentShare = m_environmentIndex >= 0 ? 1.0f - m_localShare : 0.0f;
    m_localPower = float(local);
    m_treeItem.assign(m_entries.size(), -1);
    if (lights.size() == 1) {
        m_singleLight = lights.front();
        return;
    }
    if (m_selection == LightSelection::Power) {
        m_powerLights = lights;
        double run = 0.0;
        for (int i : lights) {
            run += m_power[size_t(i)] / local;
            m_powerCdf.push_back(float(run));
        }
        if (!m_powerCdf.empty())
            m_powerCdf.back() = 1.0f;
        return;
    }
    std::vector<LightBounds> items;
    items.reserve(lights.size());
    for (int i : lights) {
        m_treeItem[size_t(i)] = int(items.size());
        m_itemEntry.push_back(i);
        items.push_back(boundsOf(i));
    }
    m_tree = LightTree(items);
}

bool LightSet::sampleOne(int index, const Vec3& p, float u1, float u2, LightSample& out) const
{
    const Entry& e = m_entries[size_t(index)];
    out.environment = false;
    out.channel = e.channel;
    switch (e.kind) {
    case Kind::Point:
    case Kind::Spot:
    case Kind::Photometric:
    case Kind::Linear: {
        const Vec3 lp = e.kind == Kind::Linear ? e.p + e.e1 * u1 : e.p;
        const Vec3 d = lp - p;
        const float d2 = dot(d, d);
        if (!(d2 > 0.0f))
            return false;
        out.distance = std::sqrt(d2);
        out.wi = d * (1.0f / out.distance);
        const Rgb intensity = intensityTowards(e, -out.wi);
        if (intensity.isBlack())
            return false;
        out.value = intensity * (1.0f / d2);
        out.pdf = 1.0f;
        out.delta = true;
        return true;
    }
    case Kind::Area: {
        // One-sided: nothing reaches a point behind the light.
        const Vec3 a = e.p - p;
        if (!(dot(a, e.n) < 0.0f))
            return false;
        out.value = e.value;
        out.delta = false;
        if (m_emitterSampling == EmitterSampling::PerPoint) {
            // The parallelogram as two triangles, chosen by the solid angle each covers.
            const Vec3 b = a + e.e1, c = b + e.e2, d = a + e.e2;
            const float first = triangleSolidAngle(a, b, c), omega = first + triangleSolidAngle(a, c, d);
            if (useSolidAngle(omega)) {
                const float share = first / omega;
                const bool one = u1 < share;
                const float u = one ? u1 / share : (u1 - share) / (1.0f - share);
                float t;
                if (!sampleSphericalTriangle(normalize(a), normalize(one ? b : c), normalize(one ? c : d),
                                             one ? first : omega - first, std::min(u, 0.99999994f), u2, out.wi) ||
                    !planeDistance(p, out.wi, e.p, e.n, t) || !(-dot(out.wi, e.n) > 1e-6f))
                    return false;
                out.distance = t;
                out.pdf = 1.0f / omega;
                return true;
            }
        }
        const Vec3 d = a + e.e1 * u1 + e.e2 * u2;
        const float d2 = dot(d, d);
        if (!(d2 > 0.0f))
            return false;
        const float invDistance = inverseSqrt(d2);
        out.distance = d2 * invDistance;
        out.wi = d * invDistance;
        const float cosL = -dot(out.wi, e.n);
        if (cosL <= 1e-6f)
            return false;
        out.pdf = d2 / (cosL * e.area);
        return true;
    }
    case Kind::Glow:
        return sampleGlow(e, p, u1, u2, out);
    case Kind::Environment: {
        EnvironmentSample s;
        const Environment* env = m_scene.environment();
        if (!env || !env->sample(u1, u2, s) || !(s.pdf > 0.0f))
            return false;
        out.wi = s.direction;
        out.distance = std::numeric_limits<float>::infinity();
        out.environment = true;
        out.envRadiance = s.radiance;
        out.value = {};
        out.pdf = s.pdf;
        out.delta = false;
        return true;
    }
    }
    return false;
}

float LightSet::pdfHit(int index, const Vec3& p, const Vec3& wi, float t, uint32_t face) const
{
    const Entry& e = m_entries[size_t(index)];
    if (e.kind == Kind::Area) {
        const float cosL = -dot(wi, e.n);
        if (cosL <= 1e-6f)
            return 0.0f;
        return pickProbability(index, p) * areaPdf(e, p, t, cosL);
    }
    if (e.kind != Kind::Glow)
        return 0.0f;
    const GlowTable& g = m_glowTables[size_t(e.table)];
    if (face >= g.slot.size() || g.slot[face] < 0)
        return 0.0f;
    const WorldTriangle tri = glowTriangle(e, size_t(g.slot[face]));
    const float len = length(tri.n);
    const float cosL = len > 0.0f ? std::fabs(dot(wi, tri.n)) / len : 0.0f;
    if (cosL <= 1e-6f)
        return 0.0f;
    return pickProbability(index, p) * glowFaceProbability(e, g, g.slot[face], p) * trianglePdf(tri, p, t, cosL);
}

float LightSet::glowFaceProbability(const Entry& e, const GlowTable& g, int slot, const Vec3& p) const
{
    return g.tree.empty() ? g.prob[size_t(slot)] : g.tree.probability(e.toObject.point(p), slot);
}

float LightSet::pdfEnvironment(const Vec3& wi) const
{
    if (m_environmentIndex < 0)
        return 0.0f;
    return m_environmentShare * m_scene.environment()->pdf(wi);
}

bool LightSet::intersectAreaLights(const Vec3& org, const Vec3& dir, float tMax, bool cameraRay, EmitterHit& hit) const
{
    bool found = false;
    if (m_areaScene) {
        RTCIntersectContext ic;
        rtcInitIntersectContext(&ic);
        // The light shapes carry the placements' masks: camera rays see the visible ones.
        RTCRayHit rh = rayHit(org, dir, 1e-5f, tMax, cameraRay ? kMaskCamera : kMaskShadow);
        rtcIntersect1(m_areaScene, &ic, &rh);
        if (rh.hit.geomID != RTC_INVALID_GEOMETRY_ID) {
            const int idx = m_areaGeometry[rh.hit.geomID].entries[rh.hit.primID];
            const Entry& e = m_entries[size_t(idx)];
            tMax = rh.ray.tfar;
            hit.light = idx;
            hit.t = rh.ray.tfar;
            hit.radiance = rh.hit.geomID == 2 ? intensityTowards(e, -dir) * (1.0f / (kPi * m_bulbRadius * m_bulbRadius))
                                              : e.value;
            hit.channel = e.channel;
            found = true;
        }
    }
    const size_t tested = m_areaScene ? 0 : m_areaLights.size();
    for (size_t k = 0; k < tested; ++k) {
        const int idx = m_areaLights[k];
        const Entry& e = m_entries[size_t(idx)];
        if (cameraRay && !e.visible)
            continue;
        const float denom = dot(dir, e.n);
        if (denom >= -1e-8f)
            continue;  // one-sided: seen only from the front
        const float t = dot(e.p - org, e.n) / denom;
        if (!(t > 1e-5f) || t >= tMax)
            continue;
        const Vec3 q = org + dir * t - e.p;
        const float a = dot(q, e.e1) * e.invE1Length2;
        const float b = dot(q, e.e2) * e.invE2Length2;
        if (a < 0.0f || a > 1.0f || b < 0.0f || b > 1.0f)
            continue;
        tMax = t;
        hit.light = idx;
        hit.t = t;
        hit.radiance = e.value;
        hit.channel = e.channel;
        found = true;
    }
    if (!cameraRay)
        return found;
    // A bulb shows the light's intensity towards the viewer spread over its projected area, so
    // the illuminance it gives at the camera is that of the light itself.
    for (int idx : m_areaScene ? m_tubes : m_bulbs) {
        const Entry& e = m_entries[size_t(idx)];
        float t;
        if (!intersectBulb(e, org, dir, t) || !(t > 1e-5f) || t >= tMax)
            continue;
        // A light that sends nothing towards the viewer (a spot seen from behind) shows nothing.
        const Rgb intensity = intensityTowards(e, -dir);
        if (intensity.isBlack())
            continue;
        const float projectedArea = e.kind == Kind::Linear ? 2.0f * m_bulbRadius * length(e.e1)
                                                            : kPi * m_bulbRadius * m_bulbRadius;
        tMax = t;
        hit.light = idx;
        hit.t = t;
        hit.radiance = intensity * (1.0f / projectedArea);
        hit.channel = e.channel;
        found = true;
    }
    return found;
}

}  // namespace kycore
