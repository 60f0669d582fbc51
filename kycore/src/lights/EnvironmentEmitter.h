// The environment (sky, map or constant) as an emitter: sampled by its own distribution over the
// sphere of directions; it lies outside the light tree and the photons.
#pragma once

#include "kycore/Environment.h"
#include "lights/EmitterSample.h"
#include "lights/LightTree.h"

#include <limits>

namespace kycore {

class EnvironmentEmitter {
public:
    static constexpr bool kPointLike = false;

    EnvironmentEmitter(const Environment& env, float sceneRadiusMeters)
        : m_env(&env), m_power(std::max(0.0f, env.estimatedPower(sceneRadiusMeters)))
    {
    }

    bool sample(const Vec3&, float u1, float u2, LightSample& out) const
    {
        EnvironmentSample s;
        if (!m_env->sample(u1, u2, s) || !(s.pdf > 0.0f))
            return false;
        out.channel = 0;
        out.wi = s.direction;
        out.distance = std::numeric_limits<float>::infinity();
        out.environment = true;
        out.envRadiance = s.radiance;
        out.value = {};
        out.pdf = s.pdf;
        out.delta = false;
        return true;
    }
    float pdf(const Vec3&, const Vec3& wi, float, uint32_t) const { return m_env->pdf(wi); }
    // Nothing the tree could weigh: it is chosen by its share of the power.
    LightBounds bounds() const
    {
        LightBounds b;
        b.intensity = 0.0f;
        b.everyDirection = true;
        return b;
    }
    float power() const { return m_power; }
    bool emit(float, float, float, float, float, EmittedRay&) const { return false; }
    int channel() const { return 0; }

    const Environment& environment() const { return *m_env; }

private:
    const Environment* m_env;
    float m_power;
};

}  // namespace kycore
