/*
 * Gathers the scene's emitters into one list and chooses among them for shading points and for
 * rays of light. The place of an emitter in that list is its identity: the tables of glowing
 * faces, spheres, bulbs, tree items and powers all refer to it. The constructor fills the list,
 * then derives the choice (one light, by power, or by light tree) and the distribution for
 * emission from the finished powers. Sampling chooses an emitter and then a point of it, and the
 * density functions repeat the same choice for a light that was hit. Area lights and bulbs are
 * tested by a loop or, when many, through an Embree scene.
 */
#include "lights/LightSet.h"

#include "geometry/SceneAccel.h"

#include <limits>

namespace kycore {

namespace {

// Intensity (cd, coloured) of a light without area towards the unit direction d; nothing for
// the other kinds.
Rgb bulbIntensity(const Emitter& e, const Vec3& d)
{
    // The kind is tested at compile time because kinds such as GlowEmitter have no intensity() to
    // call.
    return std::visit(
        [&](const auto& k) -> Rgb {
            if constexpr (std::decay_t<decltype(k)>::kPointLike)
                return k.intensity(d);
            else
                return Rgb();
        },
        e);
}

// The ray meets the bulb (or tube) of a light without area of the given radius at t.
bool intersectBulb(const Emitter& e, const Vec3& org, const Vec3& dir, float radius, float& t)
{
    // For a kind with area the answer is false and t is left unset.
    return std::visit(
        [&](const auto& k) {
            if constexpr (std::decay_t<decltype(k)>::kPointLike)
                return k.intersectBulb(org, dir, radius, t);
            else
                return false;
        },
        e);
}

// Gives 0 for a kind with area, and the result is divided by, so ask it only for a light whose
// bulb was just hit.
float bulbArea(const Emitter& e, float radius)
{
    return std::visit(
        [&](const auto& k) {
            if constexpr (std::decay_t<decltype(k)>::kPointLike)
                return k.bulbArea(radius);
            else
                return 0.0f;
        },
        e);
}

Vec3 bulbCentre(const Emitter& e)
{
    return std::visit(
        [&](const auto& k) {
            if constexpr (std::decay_t<decltype(k)>::kPointLike)
                return k.position();
            else
                return Vec3();
        },
        e);
}

int channelOf(const Emitter& e)
{
    return std::visit([](const auto& k) { return k.channel(); }, e);
}

}  // namespace

// The power is read before e is moved from. Both lists grow together, so one index serves both. A
// negative or NaN power is stored as 0.
void LightSet::add(Emitter&& e)
{
    m_power.push_back(std::max(0.0f, std::visit([](const auto& k) { return k.power(); }, e)));
    m_emitters.push_back(std::move(e));
}

LightSet::LightSet(const Scene& scene, float sceneRadiusMeters, int areaLightLoopLimit, LightSelection selection,
                   EmitterSampling sampling)
    : m_scene(scene), m_sceneRadius(sceneRadiusMeters), m_selection(selection),
      m_bulbRadius(std::clamp(0.01f * sceneRadiusMeters, 0.01f, 0.25f))
{
    for (const Light& l : scene.lights()) {
        // Photometric lights are taken whatever their flux; every other kind needs one above zero.
        if (!l.on || !(l.fluxLumens > 0.0f || l.kind == LightKind::Photometric))
            continue;
        if (l.kind == LightKind::Area) {
            AreaEmitter a(l, sampling);
            if (!a.valid())
                continue;
            // The size before add() is the index the emitter is about to get. The tables below are
            // filled the same way, so the index must be noted first.
            m_areaLights.push_back(int(m_emitters.size()));
            add(std::move(a));
            continue;
        }
        // This relies on the switch adding exactly one emitter for the light. A kind without a
        // case there would leave the index pointing at whatever is added next.
        if (l.visible)
            m_bulbs.push_back(int(m_emitters.size()));
        switch (l.kind) {
        case LightKind::Point: add(PointEmitter(l)); break;
        case LightKind::Spot: add(SpotEmitter(l)); break;
        case LightKind::Photometric: add(PhotometricEmitter(l)); break;
        case LightKind::Linear: add(LinearEmitter(l)); break;
        case LightKind::Area: break;
        }
    }

    // One entry for each placement, -1 where it has no glowing triangles.
    m_instanceGlow.assign(scene.instances().size(), -1);
    for (GlowEmitter& g : GlowEmitter::placements(scene, selection, sampling)) {
        m_instanceGlow[g.instance()] = int(m_emitters.size());
        add(std::move(g));
    }
    m_sphereLights.resize(scene.instances().size());
    for (const GlowSphereEmitter& g : GlowSphereEmitter::placements(scene, sampling)) {
        std::vector<int>& spheres = m_sphereLights[g.instance()];
        // The list is made at the placement's first glowing sphere, with -1 for those that do not
        // glow. An empty list means that none does.
        if (spheres.empty())
            spheres.assign(scene.meshes()[scene.instances()[g.instance()].mesh].spheres.size(), -1);
        spheres[g.sphere()] = int(m_emitters.size());
        add(GlowSphereEmitter(g));
    }

    if (const Environment* env = scene.environment()) {
        EnvironmentEmitter e(*env, m_sceneRadius);
        // An environment without power is left out, and m_environmentIndex then keeps the value
        // that stands for none.
        if (e.power() > 0.0f) {
            m_environmentIndex = int(m_emitters.size());
            add(std::move(e));
        }
    }

    double total = 0.0;
    for (float p : m_power)
        total += p;
    m_pick.resize(m_power.size());
    // Powers of 300 and 100 give shares of 0.75 and 0.25. When all powers are zero the shares are
    // equal, so the lights still pass the test for a positive share in buildTree().
    for (size_t i = 0; i < m_power.size(); ++i)
        m_pick[i] = float(total > 0.0 ? m_power[i] / total : 1.0 / double(m_power.size()));
    // Reads m_power, m_pick and m_environmentIndex, so it has to come after all three are final.
    buildTree();

    double emitted = 0.0;
    for (size_t i = 0; i < m_power.size(); ++i)
        if (int(i) != m_environmentIndex && m_power[i] > 0.0f) {
            // The distribution for emission holds running lumens first and is scaled afterwards:
            // 300 and 100 become 300 and 400, then 0.75 and 1. The environment is left out because
            // its emit() gives no ray.
            emitted += m_power[i];
            m_emitting.push_back(int(i));
            m_emittingCdf.push_back(float(emitted));
        }
    m_emitterPower = float(emitted);
    for (float& c : m_emittingCdf)
        c = float(c / emitted);
    // Rounding could leave the last entry just below 1 and a pick number above it.
    if (!m_emittingCdf.empty())
        m_emittingCdf.back() = 1.0f;

    // Up to the limit, rays test the lights one by one. The Embree scene takes its device from the
    // scene's own acceleration structure, hence the need for a committed scene.
    if (int(m_areaLights.size() + m_bulbs.size()) > areaLightLoopLimit && scene.committed())
        buildAreaScene(scene);
}

// The geometries were released when they were attached, so this lets go of them too.
LightSet::~LightSet()
{
    if (m_areaScene)
        rtcReleaseScene(m_areaScene);
}

bool LightSet::isPointLike(int index) const
{
    return std::visit([](const auto& k) { return std::decay_t<decltype(k)>::kPointLike; }, m_emitters[size_t(index)]);
}

int LightSet::triangleLight(uint32_t instance, uint32_t face) const
{
    if (instance >= m_instanceGlow.size())
        return -1;
    const int index = m_instanceGlow[instance];
    // A mesh may mix glowing and plain faces, so the placement's emitter is returned only for a
    // face listed in its table.
    return index >= 0 && std::get<GlowEmitter>(m_emitters[size_t(index)]).hasFace(face) ? index : -1;
}

// For a sphere, face is the sphere's index in its mesh. Returns -1 when the surface hit is no
// light.
int LightSet::surfaceLight(uint32_t instance, uint32_t face, bool sphere) const
{
    if (!sphere)
        return triangleLight(instance, face);
    if (instance >= m_sphereLights.size())
        return -1;
    const std::vector<int>& spheres = m_sphereLights[instance];
    return face < spheres.size() ? spheres[face] : -1;
}

// Chooses among the emitters other than the environment, with prob relative to those alone. The
// order of the three cases must match lightProbability(), or the densities of hit lights would not
// fit the samples.
bool LightSet::pickLight(const Vec3& p, float u, int& index, float& prob) const
{
    if (m_singleLight >= 0) {
        index = m_singleLight;
        prob = 1.0f;
        return true;
    }
    if (!m_powerLights.empty()) {
        // Finds the first entry not below u: powers 100 and 300 give 0.25 and 1, so u = 0.3 falls
        // on the second, with probability 0.75.
        const size_t k = std::min(size_t(std::lower_bound(m_powerCdf.begin(), m_powerCdf.end(), u) - m_powerCdf.begin()),
                                  m_powerLights.size() - 1);
        index = m_powerLights[k];
        // m_pick would not do here, as its total includes the environment.
        prob = m_power[size_t(index)] / m_localPower;
        return true;
    }
    int item;
    if (!m_tree.pick(p, u, item, prob))
        return false;
    // The tree numbers its own items, so the item is turned back into an index of m_emitters.
    index = m_itemEmitter[size_t(item)];
    return true;
}

// The chance with which pickLight() would have returned this index at p.
float LightSet::lightProbability(int index, const Vec3& p) const
{
    if (m_singleLight >= 0)
        return index == m_singleLight ? 1.0f : 0.0f;
    if (!m_powerLights.empty())
        return index != m_environmentIndex ? m_power[size_t(index)] / m_localPower : 0.0f;
    // Emitters left out of the tree, the environment or those without a share, have item -1 and
    // are never picked.
    const int item = m_treeItem[size_t(index)];
    return item >= 0 ? m_tree.probability(p, item) : 0.0f;
}

float LightSet::pickProbability(int index, const Vec3& p) const
{
    if (index == m_environmentIndex)
        return m_environmentShare;
    return m_localShare * lightProbability(index, p);
}

// One number serves two choices. With a local share of 0.8, uPick 0.9 takes the environment with
// probability 0.2, while 0.4 becomes 0.4 / 0.8 = 0.5 for pickLight(), whose probability is then
// multiplied by 0.8.
bool LightSet::choose(const Vec3& p, float uPick, int& index, float& prob) const
{
    // The environment takes the top of the pick numbers, the other emitters the rest.
    if (m_environmentIndex >= 0 && !(uPick < m_localShare)) {
        index = m_environmentIndex;
        prob = m_environmentShare;
        return prob > 0.0f;
    }
    // The quotient can round up to 1; the bound is the largest float below it.
    if (!(m_localShare > 0.0f) || !pickLight(p, std::min(uPick / m_localShare, 0.99999994f), index, prob))
        return false;
    prob *= m_localShare;
    return prob > 0.0f;
}

bool LightSet::sample(const Vec3& p, float uPick, float u1, float u2, LightSample& out) const
{
    int i;
    float pick;
    // The emitter's sample knows nothing of the choice, so pick is worked in below. A delta light
    // chosen with probability 0.25 has its value multiplied by 4 and keeps its density of 1.
    if (!choose(p, uPick, i, pick) || !sampleOne(i, p, u1, u2, out))
        return false;
    // A delta light's value is divided by its choice; a sampled density includes it.
    if (out.delta)
        out.value *= 1.0f / pick;
    else
        out.pdf *= pick;
    return true;
}

// Leaves the environment out, so uPick covers the other emitters alone and the density lacks
// m_localShare. It therefore differs from what pdfHit() gives whenever the environment has a
// share.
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

// Splits the choice between the environment and the rest, then prepares one of three ways to
// choose among the rest. The fields of the other two ways stay empty, which is how pickLight()
// tells them apart.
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
    // Local lights of 300 lm beside an environment of 100 lm get 0.75 and leave it 0.25. Without
    // local lights the environment gets everything.
    m_localShare = lights.empty() ? 0.0f : (m_environmentIndex < 0 || !(total > 0.0) ? 1.0f : float(local / total));
    m_environmentShare = m_environmentIndex >= 0 ? 1.0f - m_localShare : 0.0f;
    m_localPower = float(local);
    m_treeItem.assign(m_emitters.size(), -1);
    // With one light there is nothing to weigh, so neither a table nor a tree is made.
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
        // m_treeItem and m_itemEmitter are inverse maps and must be filled in the order of items,
        // since the tree answers with places in that list.
        m_treeItem[size_t(i)] = int(items.size());
        m_itemEmitter.push_back(i);
        items.push_back(std::visit([](const auto& k) { return k.bounds(); }, m_emitters[size_t(i)]));
    }
    m_tree = LightTree(items);
}

bool LightSet::sampleOne(int index, const Vec3& p, float u1, float u2, LightSample& out) const
{
    return std::visit([&](const auto& k) { return k.sample(p, u1, u2, out); }, m_emitters[size_t(index)]);
}

// The density with which sample() would have produced this hit, including the choice of the light.
// Lights without area give 0, as no sampled ray can meet them.
float LightSet::pdfHit(int index, const Vec3& p, const Vec3& wi, float t, uint32_t face) const
{
    const Emitter& e = m_emitters[size_t(index)];
    if (std::holds_alternative<EnvironmentEmitter>(e))
        return 0.0f;  // met by escaping rays instead (pdfEnvironment)
    const float density = std::visit([&](const auto& k) { return k.pdf(p, wi, t, face); }, e);
    // The chance of the choice may need the light tree, so it is worked out only when the
    // emitter's own density is positive.
    return density > 0.0f ? pickProbability(index, p) * density : 0.0f;
}

float LightSet::pdfEnvironment(const Vec3& wi) const
{
    if (m_environmentIndex < 0)
        return 0.0f;
    return m_environmentShare * m_scene.environment()->pdf(wi);
}

// Finds the nearest light before tMax. Each hit shortens tMax, so later candidates must be nearer;
// hit is written only when something is found.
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
            // The primitive's number is its place in the geometry's emitter list, because
            // buildAreaScene() fills the buffers in that order.
            const int idx = m_areaGeometry[rh.hit.geomID].emitters[rh.hit.primID];
            const Emitter& e = m_emitters[size_t(idx)];
            tMax = rh.ray.tfar;
            hit.light = idx;
            hit.t = rh.ray.tfar;
            // Geometry 2 holds the bulbs, the others area lights. A bulb of 100 cd and radius 0.1
            // m shows 100 / 0.0314, about 3180 cd/m^2.
            hit.radiance = rh.hit.geomID == 2 ? bulbIntensity(e, -dir) * (1.0f / (kPi * m_bulbRadius * m_bulbRadius))
                                              : areaLight(idx).radiance();
            hit.channel = channelOf(e);
            found = true;
        }
    }
    // The Embree scene already holds every area light, so the loop is then left with nothing to
    // test.
    const size_t tested = m_areaScene ? 0 : m_areaLights.size();
    for (size_t k = 0; k < tested; ++k) {
        const int idx = m_areaLights[k];
        const AreaEmitter& a = areaLight(idx);
        if (cameraRay && !a.visible())
            continue;
        float t;
        if (!a.intersect(org, dir, tMax, t))
            continue;
        tMax = t;
        hit.light = idx;
        hit.t = t;
        hit.radiance = a.radiance();
        hit.channel = a.channel();
        found = true;
    }
    // Bulbs are there for the camera only; other rays pass through them.
    if (!cameraRay)
        return found;
    // A bulb shows the light's intensity towards the viewer spread over its projected area, so
    // the illuminance it gives at the camera is that of the light itself.
    for (int idx : m_areaScene ? m_tubes : m_bulbs) {
        const Emitter& e = m_emitters[size_t(idx)];
        float t;
        // A bulb around the viewer is entered behind the origin, at a negative t, and is skipped.
        if (!intersectBulb(e, org, dir, m_bulbRadius, t) || !(t > 1e-5f) || t >= tMax)
            continue;
        // A light that sends nothing towards the viewer (a spot seen from behind) shows nothing.
        const Rgb intensity = bulbIntensity(e, -dir);
        if (intensity.isBlack())
            continue;
        tMax = t;
        hit.light = idx;
        hit.t = t;
        hit.radiance = intensity * (1.0f / bulbArea(e, m_bulbRadius));
        hit.channel = channelOf(e);
        found = true;
    }
    return found;
}

// Embree calls this for each candidate hit, possibly for several rays at once. An entry of -1 in
// valid marks a live hit; setting it to 0 refuses the hit and lets the ray go on to what lies
// behind.
void LightSet::areaLightFilter(const RTCFilterFunctionNArguments* args)
{
    const auto* geometry = static_cast<const AreaGeometry*>(args->geometryUserPtr);
    for (unsigned i = 0; i < args->N; ++i) {
        if (args->valid[i] != -1)
            continue;
        const unsigned prim = RTCHitN_primID(args->hit, args->N, i);
        const AreaEmitter& a = geometry->set->areaLight(geometry->emitters[prim]);
        const Vec3 dir(RTCRayN_dir_x(args->ray, args->N, i), RTCRayN_dir_y(args->ray, args->N, i),
                       RTCRayN_dir_z(args->ray, args->N, i));
        // One-sided: seen only from the front.
        if (dot(dir, a.normal()) >= -1e-8f)
            args->valid[i] = 0;
    }
}

// Applies to bulbs in the Embree scene the rules the loop in intersectAreaLights() applies to the
// others, so both ways show the same picture. A refused bulb does not hide a light behind it.
void LightSet::bulbFilter(const RTCFilterFunctionNArguments* args)
{
    const auto* geometry = static_cast<const AreaGeometry*>(args->geometryUserPtr);
    const LightSet& set = *geometry->set;
    for (unsigned i = 0; i < args->N; ++i) {
        if (args->valid[i] != -1)
            continue;
        const unsigned prim = RTCHitN_primID(args->hit, args->N, i);
        const Emitter& e = set.m_emitters[size_t(geometry->emitters[prim])];
        const Vec3 org(RTCRayN_org_x(args->ray, args->N, i), RTCRayN_org_y(args->ray, args->N, i),
                       RTCRayN_org_z(args->ray, args->N, i));
        const Vec3 dir(RTCRayN_dir_x(args->ray, args->N, i), RTCRayN_dir_y(args->ray, args->N, i),
                       RTCRayN_dir_z(args->ray, args->N, i));
        // Seen from outside only, and only where the light sends something towards the viewer.
        const Vec3 oc = org - bulbCentre(e);
        if (dot(oc, oc) < set.m_bulbRadius * set.m_bulbRadius || bulbIntensity(e, -dir).isBlack())
            args->valid[i] = 0;
    }
}

// Builds three geometries whose numbers intersectAreaLights() relies on: 0 for visible area
// lights, 1 for hidden ones and 2 for bulbs. An empty group is not attached.
void LightSet::buildAreaScene(const Scene& scene)
{
    RTCDevice device = scene.accel().device();
    m_areaScene = rtcNewScene(device);
    AreaGeometry& bulbs = m_areaGeometry[2];
    // Embree keeps plain pointers to these entries and, through them, to this set, so the set must
    // stay at its address while the scene lives.
    bulbs.set = this;
    // A tube is no sphere, so linear lights go to m_tubes and are still tested one by one.
    for (int idx : m_bulbs)
        (std::holds_alternative<LinearEmitter>(m_emitters[size_t(idx)]) ? m_tubes : bulbs.emitters).push_back(idx);
    if (!bulbs.emitters.empty()) {
        RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_SPHERE_POINT);
        // Four floats for each point: the centre and then the radius.
        auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT4,
                                                              4 * sizeof(float), bulbs.emitters.size()));
        for (size_t k = 0; k < bulbs.emitters.size(); ++k) {
            const Vec3 c = bulbCentre(m_emitters[size_t(bulbs.emitters[k])]);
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
    // A mask belongs to a whole geometry, so visible and hidden lights need one each.
    for (int visible = 1; visible >= 0; --visible) {
        AreaGeometry& ag = m_areaGeometry[visible ? 0 : 1];
        ag.set = this;
        for (int idx : m_areaLights)
            if (areaLight(idx).visible() == bool(visible))
                ag.emitters.push_back(idx);
        if (ag.emitters.empty())
            continue;
        RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_QUAD);
        // Every light has four corners of its own: light 1 starts at v[12] and its quad uses
        // vertices 4 to 7.
        auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                              3 * sizeof(float), 4 * ag.emitters.size()));
        auto* q = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT4,
                                                                 4 * sizeof(unsigned), ag.emitters.size()));
        for (size_t k = 0; k < ag.emitters.size(); ++k) {
            Vec3 corners[4];
            areaLight(ag.emitters[k]).corners(corners);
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
        // The scene keeps its own reference from the attaching, so ours can go.
        rtcReleaseGeometry(geom);
    }
    // Embree needs the scene committed, after all geometries are attached, before rays are traced
    // through it.
    rtcCommitScene(m_areaScene);
}

// Chooses an emitter by its power and has it send out a ray whose power is divided by that chance.
// With powers of 300 and 100, uPick 0.8 takes the second with pick 0.25, so its ray carries four
// times the power. False means that no ray was made.
bool LightSet::sampleEmission(float uPick, float u1, float u2, float u3, float u4, EmittedRay& out) const
{
    if (m_emitting.empty())
        return false;
    const size_t k = std::min(size_t(std::lower_bound(m_emittingCdf.begin(), m_emittingCdf.end(), uPick) - m_emittingCdf.begin()),
                              m_emitting.size() - 1);
    const int index = m_emitting[k];
    const float pick = m_power[size_t(index)] / m_emitterPower;
    if (!(pick > 0.0f))
        return false;
    return std::visit([&](const auto& e) { return e.emit(pick, u1, u2, u3, u4, out); }, m_emitters[size_t(index)]);
}

}  // namespace kycore
