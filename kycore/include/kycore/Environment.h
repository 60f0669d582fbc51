// What surrounds the scene: the radiance arriving from infinitely far away along a direction.
// The integrators ask an Environment for what a ray that leaves the scene sees, and sample it as a
// light. Implementations are immutable once a render starts and are called from every render
// thread at once, so every const member must be thread-safe. The scene owns its environment.
//
// Conventions: world space is right-handed with +Z up; directions point away from the scene
// (the direction a ray travels); radiance is linear RGB with sRGB primaries in cd/m^2.
#pragma once

#include "kycore/Math.h"

namespace kycore {

// Why a ray left the scene: the environment may show a different background to each.
enum class RayKind : uint8_t {
    Camera,     // seen directly by the camera (the visible background)
    Reflected,  // after a specular or glossy reflection
    Refracted,  // after refraction through a transparent surface
    Lighting,   // diffuse bounces and shadow rays: the light the environment casts
};

// One direction chosen by Environment::sample.
struct EnvironmentSample {
    Vec3 direction;        // unit, away from the scene
    ChannelRgb radiance;   // as radiance(direction, RayKind::Lighting) would give
    float pdf = 0.0f;      // solid-angle density of having chosen direction; 0 = no sample
};

class Environment {
public:
    virtual ~Environment() = default;

    // Adds the radiance arriving along -direction (seen looking along direction) for a ray of the
    // given kind to out, each part in its lighting channel (or the background channel 8).
    virtual void radiance(const Vec3& direction, RayKind kind, ChannelRgb& out) const = 0;

    // Chooses a direction for lighting from two uniform numbers in [0,1), in proportion to the
    // light arriving from it where possible. Returns false (and pdf 0) when there is nothing to
    // sample, for example a black environment.
    virtual bool sample(float u1, float u2, EnvironmentSample& out) const = 0;

    // The solid-angle density with which sample() chooses direction.
    virtual float pdf(const Vec3& direction) const = 0;

    // An estimate of the luminous power (in lumens, on the scene's scale) the environment casts
    // into a scene bounded by a sphere of the given radius in metres; the light sampler divides
    // its choices between the environment and the lights by it. 0 means it casts no light.
    virtual float estimatedPower(float sceneRadiusMeters) const = 0;
};

}  // namespace kycore
