// What the lights without area at one point (PointEmitter, SpotEmitter, PhotometricEmitter)
// share: their place, their sample (the whole light seen from the point, its intensity towards
// it over the squared distance) and the small bulb a camera sees of them where they are
// visible, showing their intensity over the bulb's projected area. Kind is the light itself,
// which gives intensity(d), its intensity (cd, coloured) towards the unit direction d.
#pragma once

#include "kycore/Light.h"
#include "lights/EmitterSample.h"
#include "lights/LightTree.h"

namespace kycore {

template <class Kind>
class BulbEmitter {
public:
    static constexpr bool kPointLike = true;

    bool sample(const Vec3& p, float, float, LightSample& out) const
    {
        return emission::sampleFromPoint(m_position, p, m_channel, [&](const Vec3& d) { return kind().intensity(d); }, out);
    }
    float pdf(const Vec3&, const Vec3&, float, uint32_t) const { return 0.0f; }
    float power() const { return m_power; }
    int channel() const { return m_channel; }

    const Vec3& position() const { return m_position; }
    bool visible() const { return m_visible; }
    bool intersectBulb(const Vec3& org, const Vec3& dir, float radius, float& t) const
    {
        return emission::enterSphere(m_position, radius, org, dir, t);
    }
    float bulbArea(float radius) const { return kPi * radius * radius; }

protected:
    explicit BulbEmitter(const Light& l)
        : m_position(l.position), m_power(std::max(0.0f, l.fluxLumens)), m_channel(std::clamp(l.channel, 0, kLightingChannelCount - 1)),
          m_visible(l.visible)
    {
    }

    // A ray leaving in a direction drawn uniformly over the sphere.
    bool emitToEverySide(float pick, float u3, float u4, EmittedRay& out) const
    {
        out.channel = m_channel;
        out.origin = m_position;
        out.direction = emission::uniformSphere(u3, u4);
        out.power = kind().intensity(out.direction) * (4.0f * kPi / pick);
        return !out.power.isBlack();
    }
    // Its bounds as a point sending light to every side.
    LightBounds pointBounds(float intensity) const
    {
        LightBounds b;
        b.lo = b.hi = m_position;
        b.intensity = intensity;
        b.everyDirection = true;
        return b;
    }

    Vec3 m_position;
    float m_power;
    int m_channel;
    bool m_visible;

private:
    const Kind& kind() const { return static_cast<const Kind&>(*this); }
};

}  // namespace kycore
