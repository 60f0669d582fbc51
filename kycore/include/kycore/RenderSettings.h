// How a render is computed: engine, bounce limits, global illumination of the Standard engine,
// threads. Plain data, copied into a session when it starts.
#pragma once

#include <cstdint>

namespace kycore {

class RayRecorder;

enum class Engine : uint8_t { Standard = 0, PathTracer = 1, Hybrid = 4 };

// The Hybrid engine's record: path tracing as the Path Tracer, except caustics (light through
// or off ideal mirrors and clear glass onto a diffuse surface), which come from photons.
struct HybridSettings {
    // Bit values of flags, per source (sky, sun, lights: the scene's lights and glowing
    // surfaces). Direct: the source lights the surfaces the camera sees (through mirrors and
    // clear glass). Caustics and indirect caustics: the source emits photons only while both are
    // set. Path tracing: the source's light also reaches the image after further diffuse or
    // glossy bounces (the sun's always does). docs/shading.md defines each precisely.
    static constexpr int32_t kSkyDirect = 1;
    static constexpr int32_t kSkyIndirectCaustics = 2;
    static constexpr int32_t kSkyCaustics = 4;
    static constexpr int32_t kSunDirect = 8;
    static constexpr int32_t kSunIndirectCaustics = 16;
    static constexpr int32_t kSunCaustics = 32;
    static constexpr int32_t kLightsDirect = 64;
    static constexpr int32_t kLightsIndirectCaustics = 128;
    static constexpr int32_t kLightsCaustics = 256;
    static constexpr int32_t kSkyPathTracing = 512;
    static constexpr int32_t kLightsPathTracing = 1024;
    int32_t flags = 0xFFFFFF;
    // Direct-lighting samples of each source per pixel sample (1 ... 32), averaged.
    int skyDirectSamples = 1;
    int sunDirectSamples = 1;
    int lightsDirectSamples = 1;
    // Photons per pass, in thousands per thousand pixels of the image (n x pixel count).
    int skyPhotons = 1;
    int sunPhotons = 4;
    int lightsPhotons = 1;
    // Gathering radius in pixels at pass 1, its shrink alpha (r(i+1)^2 = r(i)^2 (i + alpha)/(i + 1))
    // and its floor r0 * A^e.
    float r0Pixels = 4.0f;
    float alpha = 0.9f;
    float floorFactor = 0.9f;
    int floorExponent = 4;
};

enum class AmbientLevel : uint8_t { Off = 0, Low = 1, Medium = 2, High = 3 };

enum class IndirectMode : uint8_t { Off = 0, Interior = 1, Exterior = 2 };

// How next-event estimation chooses among the emitters: at each shading point by a light tree
// (what each could give the point), or by power alone, the same everywhere (for comparison).
enum class LightSelection : uint8_t { Tree, Power };

// How a point on a flat emitter (a glowing triangle, an area light) is drawn for a shading
// point: by the solid angle the emitter covers where it looks large from there and by area where
// it looks small, or by area alone (for comparison).
enum class EmitterSampling : uint8_t { PerPoint, Area };

// How a shading point chooses among the daylight portals it samples the sky through. Nearby:
// among the portal surfaces that can matter there, found in a tree over them (none outdoors,
// where the sky is sampled directly). Every: among every portal, weighed one by one at every
// point (the slower reference the first is measured against).
enum class PortalChoice : uint8_t { Nearby = 0, Every = 1 };

struct RenderSettings {
    Engine engine = Engine::PathTracer;
    int maxBounces = 8;              // path tracer: diffuse and glossy bounces
    int reflectiveBounces = 6;       // mirror and glossy reflection depth
    int refractiveBounces = 8;       // refraction depth
    int lightsPerPass = 0;           // Standard: lights sampled per pass; 0 = every light
    AmbientLevel ambient = AmbientLevel::Medium;
    float ambientMultiplier = 1.0f;
    IndirectMode indirect = IndirectMode::Off;
    int indirectBounces = 1;         // Standard: diffuse bounces when indirect is on
    int maxThreads = 0;              // 0 = every core
    uint32_t seed = 0;               // varies the sample pattern; same seed, same image
    HybridSettings hybrid;           // Hybrid engine only
    bool causticsDisabled = false;   // Path Tracer and Hybrid: no surface casts caustics
    float colorBleed = 1.0f;         // 0..1: how much of a surface's colour its diffusely and glossily reflected light carries to others
    bool monteCarloReflections = false;  // Standard: every glossy reflection gathers a diffuse bounce
    bool transparentAlpha = true;    // transparency lets the alpha of what lies behind through
    PortalChoice portalChoice = PortalChoice::Nearby;
    RayRecorder* rayRecorder = nullptr;  // when set, every traced ray is recorded (benchmarks)
    LightSelection lightSelection = LightSelection::Tree;
    EmitterSampling emitterSampling = EmitterSampling::PerPoint;
    bool featureBuffers = true;      // record the denoiser's features (Film::features) with every sample
    // Path Tracer and Hybrid: when above 0, the radiance a sample gathers after its path's first
    // diffuse or glossy bounce is scaled down so that its largest component is at most this
    // (cd/m^2). Removes fireflies at the price of bias (indirect light comes out darker); what
    // the camera sees and the direct light on it are unchanged. 0 = off.
    float indirectClamp = 0.0f;
    // Path Tracer, in scenes with a sky or background that lights them: part of the diffuse
    // bounces follows where light came from in the passes rendered so far (learnt after passes
    // 1, 2, 4, ... of a run). Changes the noise, not the mean.
    bool pathGuiding = true;
};

}  // namespace kycore
