// Every emitter of a scene prepared for sampling: the scene's lights, the glowing triangles of
// each placement (baked or instanced) and the environment. The environment keeps a fixed share
// of the choices, its share of the estimated power; the other emitters are chosen at each
// shading point by a light tree (LightTree) in proportion to an estimate of what they give
// the point, so far and turned-away lamps get few shadow rays. A placement's glowing
// triangles form one emitter of the tree, whose triangle is then chosen by a tree of its own
// (in the mesh's space) or, for a few triangles, by area times luminance. Many area lights are
// found by rays through an Embree scene of their own. Built once per render from a committed
// Scene; read-only and thread-safe afterwards.
#pragma once

#include "kycore/RenderSettings.h"
#include "kycore/Scene.h"
#include "lights/LightTree.h"

#include <embree3/rtcore.h>

#include <array>
#include <vector>

namespace kycore {

struct LightSample {
    Vec3 wi;                  // towards the light
    float distance = 0.0f;    // to the sampled point; infinity for the environment
    Rgb value;                // radiance (or intensity / d^2 for lights without area), cd/m^2
    int channel = 0;
    float pdf = 0.0f;         // solid angle, including the choice of the light; 1 for delta lights
    bool delta = false;       // cannot be hit by a sampled ray (no MIS)
    bool environment = false; // value is in envRadiance instead
    ChannelRgb envRadiance;
};

// A ray of light leaving an emitter (photon emission): power in lumens for one emitted ray,
// already divided by the density of choosing it.
struct EmittedRay {
    Vec3 origin;
    Vec3 direction;  // unit
    Rgb power;
    int channel = 0;
};

// An emitter hit by a ray.
struct EmitterHit {
    int light = -1;       // index in the set
    float t = 0.0f;
    Rgb radiance;
    int channel = 0;
};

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

    int count() const { return int(m_entries.size()); }
    bool empty() const { return m_entries.empty(); }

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
    // Area lights (and bulbs) are found through their own Embree scene.
    bool areaLightsAccelerated() const { return m_areaScene != nullptr; }

    bool isPointLike(int index) const;

    // Total power (lumens) of the emitters other than the environment.
    float emitterPower() const { return m_emitterPower; }
    // Picks an emitter other than the environment in proportion to its power and a ray of
    // light leaving it; false when there is none.
    bool sampleEmission(float uPick, float u1, float u2, float u3, float u4, EmittedRay& out) const;

private:
    enum class Kind : uint8_t { Point, Spot, Photometric, Area, Linear, Glow, Environment };
    struct Entry {
        Kind kind;
        Vec3 p, e1, e2, n, axis, axisX, axisY;
        float invE1Length2 = 0.0f, invE2Length2 = 0.0f;  // 1 / |e1|^2 and 1 / |e2|^2, or 0
        Rgb value;        // intensity (cd) for point-like lights, radiance (cd/m^2) for surfaces
        float area = 0.0f;
        float cosOuter = 0.0f, cosInner = 1.0f;
        int channel = 0;
        bool visible = false;
        bool twoSided = false;
        const Goniometry* goniometry = nullptr;
        float goniometryScale = 1.0f;
        uint32_t instance = 0;  // Glow: the placement
        int table = -1;         // Glow: its glowing triangles in m_glowTables
        int32_t triangles = -1; // Glow: its first world-space triangle in m_triangles, or -1
        Transform toObject;     // Glow: world to the mesh's space, for the table's tree
    };
    // A glowing triangle of a placement in world space: a corner, its two edges from there and
    // their cross product (twice the area along the normal).
    struct WorldTriangle {
        Vec3 p0, e1, e2, n;
    };
    // The glowing triangles of a mesh under one material assignment, shared by its placements.
    struct GlowTable {
        std::vector<uint32_t> faces;   // glowing faces with some luminance
        std::vector<Rgb> radiance;     // cd/m^2, per listed face
        std::vector<uint8_t> channel;  // per listed face
        std::vector<float> prob;       // chance of each listed face: object area x luminance
        std::vector<float> cdf;
        std::vector<int> slot;         // by face: its place in faces, or -1
        LightTree tree;                // over the listed faces in the mesh's space, when many
    };
    // Geometry of Embree's area-light scene: which entry each quad is.
    struct AreaGeometry {
        const LightSet* set = nullptr;
        std::vector<int> entries;
    };

    void add(const Entry& e, float power);
    // What the light tree knows of entry index (world space).
    LightBounds boundsOf(int index) const;
    void buildTree();
    // Picks an emitter other than the environment for p; prob is the chance of that choice
    // among them.
    bool pickLight(const Vec3& p, float u, int& index, float& prob) const;
    float lightProbability(int index, const Vec3& p) const;
    // The chance of the listed face slot of a Glow entry's table, seen from p.
    float glowFaceProbability(const Entry& e, const GlowTable& g, int slot, const Vec3& p) const;
    float goniometricIntensity(const Entry& e, const Vec3& dirLocal) const;
    float spotFalloff(const Entry& e, float cosTheta) const;
    // Intensity (cd, coloured) of a light without area towards the unit direction d.
    Rgb intensityTowards(const Entry& e, const Vec3& d) const;
    bool intersectBulb(const Entry& e, const Vec3& org, const Vec3& dir, float& t) const;
    void addGlowingTriangles(const Scene& scene);
    // The world-space triangle (corner, two edges) of face of a Glow entry's placement.
    void worldTriangle(const Entry& e, uint32_t face, Vec3& p0, Vec3& e1, Vec3& e2) const;
    // The world-space triangle of the listed face slot of a Glow entry (kept, or made anew for
    // placements beyond the kept budget).
    WorldTriangle glowTriangle(const Entry& e, size_t slot) const;
    // Samples a point of a Glow entry; u1 picks the triangle and is reused for the point.
    bool sampleGlow(const Entry& e, const Vec3& p, float u1, float u2, LightSample& out) const;
    // Solid-angle density (without the emitter's choice) with which a point p reaches the
    // triangle, or the area density of a point seen at distance t with cosine cosL, as the
    // strategy sampleGlow chooses at p would have it.
    float trianglePdf(const WorldTriangle& tri, const Vec3& p, float t, float cosL) const;
    // The same for an area light (a parallelogram, sampled as two triangles by solid angle).
    float areaPdf(const Entry& e, const Vec3& p, float t, float cosL) const;
    void buildAreaScene(const Scene& scene);
    static void areaLightFilter(const RTCFilterFunctionNArguments* args);
    static void bulbFilter(const RTCFilterFunctionNArguments* args);

    const Scene& m_scene;
    float m_sceneRadius;
    LightSelection m_selection;
    std::vector<Entry> m_entries;
    std::vector<float> m_power;
    std::vector<float> m_pick;        // share of the estimated power
    float m_localShare = 0.0f;        // the choices that go to the emitters other than the environment
    float m_environmentShare = 0.0f;
    float m_localPower = 0.0f;        // summed power of the emitters other than the environment
    LightTree m_tree;                 // over the emitters other than the environment, when two or more
    std::vector<int> m_powerLights;   // or, chosen by power alone: those emitters
    std::vector<float> m_powerCdf;    // and their cumulative share
    std::vector<int> m_treeItem;      // by entry: its item in m_tree, or -1
    std::vector<int> m_itemEntry;     // by item of m_tree: its entry
    int m_singleLight = -1;           // the only emitter other than the environment, if so
    std::vector<int> m_areaLights;
    std::vector<int> m_bulbs;  // visible lights without area
    float m_bulbRadius = 0.01f;
    std::vector<GlowTable> m_glowTables;
    std::vector<WorldTriangle> m_triangles;  // the glowing triangles of the placements, world space
    EmitterSampling m_emitterSampling = EmitterSampling::PerPoint;
    std::vector<int> m_instanceGlow;  // by instance: its Glow entry, or -1
    RTCScene m_areaScene = nullptr;   // area lights, when there are many
    // 0: area lights visible to the camera, 1: the other area lights, 2: the bulbs of visible
    // point-like lights (tubes of linear lights are tested in turn, m_tubes).
    std::array<AreaGeometry, 3> m_areaGeometry;
    std::vector<int> m_tubes;
    int m_environmentIndex = -1;
    std::vector<int> m_emitters;       // entries other than the environment with power
    std::vector<float> m_emitterCdf;
    float m_emitterPower = 0.0f;
};

}  // namespace kycore
