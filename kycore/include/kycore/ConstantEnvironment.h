// An environment of one uniform radiance in every direction and for every ray kind, in one
// lighting channel (the camera sees it in the background channel). Used for white-furnace
// checks and as the fallback when a document defines no sky. Immutable; thread-safe.
#pragma once

#include "kycore/Environment.h"

namespace kycore {

class ConstantEnvironment final : public Environment {
public:
    // radiance in cd/m^2; lightingChannel 0..7 receives what the environment lights.
    explicit ConstantEnvironment(const Rgb& radiance, int lightingChannel = 0);

    void radiance(const Vec3& direction, RayKind kind, ChannelRgb& out) const override;
    bool sample(float u1, float u2, EnvironmentSample& out) const override;
    float pdf(const Vec3& direction) const override;
    float estimatedPower(float sceneRadiusMeters) const override;

private:
    Rgb m_radiance;
    int m_channel;
};

}  // namespace kycore
