// Every emitter of a scene prepared for sampling, and the choice among them: the scene's lights
// (PointEmitter, SpotEmitter, PhotometricEmitter, LinearEmitter, AreaEmitter), the glowing
// triangles of each placement, baked or instanced (GlowEmitter), its glowing spheres
// (GlowSphereEmitter) and the environment (EnvironmentEmitter); each kind samples itself (EmitterSample.h). The environment keeps a
// fixed share of the choices, its share of the estimated power; the other emitters are chosen
// at each shading point by a light tree (LightTree) in proportion to an estimate of what they
// give the point, so far and turned-away lamps get few shadow rays. Photons leave the emitters
// in proportion to their power. Many area lights are found by rays through an Embree scene of
// their own. Built once per render from a committed Scene; read-only and thread-safe afterwards.
#pragma once

#include "kycore/RenderSettings.h"
#include "kycore/Scene.h"
#include "lights/AreaEmitter.h"
#include "lights/EmitterSample.h"
#include "lights/EnvironmentEmitter.h"
#include "lights/GlowEmitter.h"
#include "lights/GlowSphereEmitter.h"
#include "lights/LightTree.h"
#include "lights/LinearEmitter.h"
#include "lights/PhotometricEmitter.h"
#include "lights/PointEmitter.h"
#include "lights/SpotEmitter.h"

#include <embree3/rtcore.h>

#include <array>
#include <variant>
#include <vector>

namespace kycore {

// An emitter hit by a ray.
struct EmitterHit {
    int light = -1;       // index in the set
    float t = 0.0f;
    Rgb radiance;
    int channel = 0;
};

using Emitter = std::variant<PointEmitter, SpotEmitter, PhotometricEmitter, LinearEmitter, AreaEmitter, GlowEmitter,
                             GlowSphereEmitter, EnvironmentEmitter>;

class LightSet {
public:
    // Up to this many area lights and bulbs a ray tests each of them in turn; more get an
    // Embree scene.
    static constexpr int kAreaLightLoopLimit = 4;

    LightSet(const Scene& scene, float sceneRadiusMeters, int areaLightLoopLimit = kAreaLightLoopLimit,
             LightSelection selection = LightSelection::Tree, EmitterSampling sampling = EmitterSampling::PerPoint);
    ~LightSet();
    LightSet(const LightSet&) = delete;
    LightSet& operator=(const LightSet&) = delete;

    int count() const { return int(m_emitters.size()); }
    bool empty() const { return m_emitters.empty(); }

    // Picks an emitter for the point p (the environment by its fixed share, another emitter
    // through the light tree) and samples a point on it seen from p.
    bool sample(const Vec3& p, float uPick, float u1, float u2, LightSample& out) const;
    // The choice sample() makes at p with the pick number uPick: the emitter and its
    // probability; false when none can be chosen.
    bool choose(const Vec3& p, float uPick, int& index, float& prob) const;
    // As sample(), among the emitters other than the environment only.
    bool sampleLights(const Vec3& p, float uPick, float u1, float u2, LightSample& out) const;
    // Samples emitter index as if it had been picked with probability 1.
    bool sampleOne(int index, const Vec3& p, float u1, float u2, LightSample& out) const;
    // The probability with which sample() picks emitter index at p.
    float pickProbability(int index, const Vec3& p) const;
    // The emitter's share of the estimated power of all (photons leave in proportion to it).
    float powerShare(int index) const { return m_pick[size_t(index)]; }
    // The share of sample()'s choices that goes to emitters other than the environment (0
    // when there are none).
    float lightsShare() const { return m_localShare; }

    // Solid-angle density with which sample() would reach the emitter hit from p along wi
    // (face: the triangle hit, for the glowing triangles of a placement); the choice of the
    // emitter is the one sample() makes at p.
    float pdfHit(int index, const Vec3& p, const Vec3& wi, float t, uint32_t face = 0) const;
    float pdfEnvironment(const Vec3& wi) const;
    int environmentIndex() const { return m_environmentIndex; }
    // Whether sample() and sampleLights() choose the same emitter whatever their pick number
    // (one emitter and no environment), so a caller need not draw one.
    bool choiceIsFixed() const { return m_environmentIndex < 0 && m_singleLight >= 0; }

    // The nearest area light along the ray closer than tMax; cameraRay skips invisible lights
    // and also finds the bulbs of visible lights without area.
    bool intersectAreaLights(const Vec3& org, const Vec3& dir, float tMax, bool cameraRay, EmitterHit& hit) const;
    // Radius of the bulb a camera sees of a visible light without area: 1 % of the scene's
    // radius, between 1 cm and 25 cm.
    float bulbRadiusMeters() const { return m_bulbRadius; }
    // The emitter index of a glowing triangle of a placement (the placement's glowing
    // triangles share one), or -1.
    int triangleLight(uint32_t instance, uint32_t face) const;
    // The emitter index of a surface a ray hit (face: the triangle or, for spheres, the
    // sphere of the placement's mesh), or -1.
    int surfaceLight(uint32_t instance, uint32_t face, bool sphere) const;
    // Area lights (and bulbs) are found through their own Embree scene.
    bool areaLightsAccelerated() const { return m_areaScene != nullptr; }

    bool isPointLike(int index) const;

    // Total power (lumens) of the emitters other than the environment.
    float emitterPower() const { return m_emitterPower; }
    // Picks an emitter other than the environment in proportion to its power and a ray of
    // light leaving it; false when there is none.
    bool sampleEmission(float uPick, float u1, float u2, float u3, float u4, EmittedRay& out) const;

private:
    // Geometry of Embree's area-light scene: which emitter each quad (or bulb) is.
    struct AreaGeometry {
        const LightSet* set = nullptr;
        std::vector<int> emitters;
    };

    void add(Emitter&& e);
    void buildTree();
    // Picks an emitter other than the environment for p; prob is the chance of that choice
    // among them.
    bool pickLight(const Vec3& p, float u, int& index, float& prob) const;
    float lightProbability(int index, const Vec3& p) const;
    const AreaEmitter& areaLight(int index) const { return std::get<AreaEmitter>(m_emitters[size_t(index)]); }
    void buildAreaScene(const Scene& scene);
    static void areaLightFilter(const RTCFilterFunctionNArguments* args);
    static void bulbFilter(const RTCFilterFunctionNArguments* args);

    const Scene& m_scene;
    float m_sceneRadius;
    LightSelection m_selection;
    std::vector<Emitter> m_emitters;
    std::vector<float> m_power;
    std::vector<float> m_pick;        // share of the estimated power
    float m_localShare = 0.0f;        // the choices that go to the emitters other than the environment
    float m_environmentShare = 0.0f;
    float m_localPower = 0.0f;        // summed power of the emitters other than the environment
    LightTree m_tree;                 // over the emitters other than the environment, when two or more
    std::vector<int> m_powerLights;   // or, chosen by power alone: those emitters
    std::vector<float> m_powerCdf;    // and their cumulative share
    std::vector<int> m_treeItem;      // by emitter: its item in m_tree, or -1
    std::vector<int> m_itemEmitter;   // by item of m_tree: its emitter
    int m_singleLight = -1;           // the only emitter other than the environment, if so
    std::vector<int> m_areaLights;
    std::vector<int> m_bulbs;  // visible lights without area
    float m_bulbRadius = 0.01f;
    std::vector<int> m_instanceGlow;  // by instance: its GlowEmitter, or -1
    std::vector<std::vector<int>> m_sphereLights;  // by instance and sphere: its GlowSphereEmitter, or -1
    RTCScene m_areaScene = nullptr;   // area lights, when there are many
    // 0: area lights visible to the camera, 1: the other area lights, 2: the bulbs of visible
    // point-like lights (tubes of linear lights are tested in turn, m_tubes).
    std::array<AreaGeometry, 3> m_areaGeometry;
    std::vector<int> m_tubes;
    int m_environmentIndex = -1;
    std::vector<int> m_emitting;       // emitters other than the environment with power
    std::vector<float> m_emittingCdf;
    float m_emitterPower = 0.0f;
};

}  // namespace kycore
