// How a render is computed: engine, bounce limits, global illumination of the Standard engine,
// threads. Plain data, copied into a session when it starts.
#pragma once

#include <cstdint>

namespace kycore {

class RayRecorder;

enum class Engine : uint8_t { Standard = 0, PathTracer = 1 };

enum class AmbientLevel : uint8_t { Off = 0, Low = 1, Medium = 2, High = 3 };

enum class IndirectMode : uint8_t { Off = 0, Interior = 1, Exterior = 2 };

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
    RayRecorder* rayRecorder = nullptr;  // when set, every traced ray is recorded (benchmarks)
};

}  // namespace kycore
