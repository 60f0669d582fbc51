// The environment of a rendered document: the sky that lights the scene (the automatic daylight
// sky, an HDR sky or a colour-and-image sky), the sun disc, and what camera, reflected and
// refracted rays see where they leave the scene, each of which may be the sky or a background
// of its own. Lighting goes into the sky's and the sun's lighting channels; whatever the camera
// sees of the surroundings goes into the background channel, as does every own background.
//
// Sampling for lighting picks the sun disc or the sky in proportion to what each casts, the sky
// in proportion to luminance times solid angle.
//
// Immutable after construction; const members are safe from every render thread at once.
#pragma once

#include "kycore/Backdrop.h"
#include "kycore/DaylightSky.h"
#include "kycore/Environment.h"
#include "kycore/EnvironmentSampler.h"

#include <memory>
#include <optional>

namespace kycore {

class SceneEnvironment final : public Environment {
public:
    // What one kind of ray sees when it leaves the scene.
    struct Background {
        bool sky = true;                      // the lighting sky (with the sun)
        std::shared_ptr<const Backdrop> own;  // otherwise this, or black when null
    };

    struct Setup {
        // The automatic sky. It also provides the sun, used whenever sunOn is set.
        std::shared_ptr<const DaylightSky> daylight;
        // false: the daylight only lends its sun, and skyBackdrop is the sky.
        bool daylightIsSky = true;
        // An HDR or colour-and-image sky, used when skyOn is set and the daylight is not the sky.
        std::shared_ptr<const Backdrop> skyBackdrop;
        bool skyOn = true;
        bool sunOn = true;
        int skyChannel = 0;
        int sunChannel = 0;
        float sunHighlight = 1.0f;  // scales the sun as reflections see it
        bool skyVisible = true;     // the camera sees the sky where its background is the sky
        bool skyReflected = true;   // reflections see the sky where their background is the sky
        Background visible, reflected, refracted;
        bool importanceSampling = true;  // false: uniform over the sphere (for comparisons)
    };

    explicit SceneEnvironment(Setup setup);

    void radiance(const Vec3& direction, RayKind kind, ChannelRgb& out) const override;
    bool sample(float u1, float u2, EnvironmentSample& out) const override;
    float pdf(const Vec3& direction) const override;
    float estimatedPower(float sceneRadiusMeters) const override;

    const Setup& setup() const { return m_setup; }
    // The sun in use, or null when there is no lit sun.
    const SunLight* sun() const { return m_sun ? &*m_sun : nullptr; }
    // The lighting sky's radiance (without the sun disc), 0 when the sky is off.
    Rgb skyRadiance(const Vec3& direction) const;
    // Chance that sample() picks the sun.
    float sunProbability() const { return m_sunProbability; }
    // The sky alone, for integrators that light by sky and sun separately: whether the sky casts
    // light, what a ray of the given kind sees without the sun disc, a direction sampled from the
    // sky's own distribution (radiance as radiance(direction, Lighting) without the sun) and the
    // density of that sampling.
    bool hasSky() const { return m_hasSky; }
    void radianceWithoutSun(const Vec3& direction, RayKind kind, ChannelRgb& out) const;
    bool sampleSky(float u1, float u2, EnvironmentSample& out) const;
    float skyPdf(const Vec3& direction) const;

private:
    void addSky(const Vec3& direction, ChannelRgb& out, int skyChannel, int sunChannel, float sunScale) const;
    void addBackground(const Background& bg, const Vec3& direction, ChannelRgb& out, bool viaSky,
                       int skyChannel, int sunChannel, float sunScale) const;
    // radiance(), with the sun disc scaled by sunFactor (1 as seen, 0 without it).
    void addRadiance(const Vec3& direction, RayKind kind, float sunFactor, ChannelRgb& out) const;

    Setup m_setup;
    std::optional<SunLight> m_sun;
    bool m_hasSky = false;
    EnvironmentSampler m_sampler;
    const EnvironmentMap* m_skyMap = nullptr;  // the sky's spherical picture, when samples may read it by texel
    float m_skyMapScale = 1.0f;                 // cd/m^2 of a value of 1 of m_skyMap (the backdrop's picture scale)
    float m_sunProbability = 0.0f;
    float m_skyAverageLuminance = 0.0f;
};

}  // namespace kycore
