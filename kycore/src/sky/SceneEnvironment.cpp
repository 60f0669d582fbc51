/*
 * Combines sun, sky and separate backgrounds into one light source that a renderer can evaluate by
 * direction or sample by random numbers. The constructor settles which lights exist, builds the
 * sky sampler and fixes the share of samples aimed at the sun. radiance() and radianceWithoutSun()
 * go through addRadiance(), which picks a background by ray kind and adds to the caller's channels
 * without clearing them. sample() and pdf() describe the same mixture of sun and sky, as
 * sampleSky() and skyPdf() do for the sky alone, so a change to one of a pair needs the same
 * change in the other.
 */
#include "kycore/SceneEnvironment.h"

namespace kycore {

namespace {

int clampChannel(int c) { return std::clamp(c, 0, kLightingChannelCount - 1); }

// Equal steps in z cut bands of equal area from a sphere, so a uniform z and a uniform angle give
// uniform directions, with density 1 / (4 pi).
Vec3 uniformSphere(float u1, float u2)
{
    const float z = 1.0f - 2.0f * u1;
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const float phi = 2.0f * kPi * u2;
    return {r * std::cos(phi), r * std::sin(phi), z};
}

}  // namespace

SceneEnvironment::SceneEnvironment(Setup setup) : m_setup(std::move(setup))
{
    m_setup.skyChannel = clampChannel(m_setup.skyChannel);
    m_setup.sunChannel = clampChannel(m_setup.sunChannel);
    m_setup.sunHighlight = std::max(0.0f, m_setup.sunHighlight);
    if (m_setup.sunOn && m_setup.daylight && m_setup.daylight->sun().isLit())
        m_sun = m_setup.daylight->sun();
    const bool daylightSky = m_setup.daylight && m_setup.daylightIsSky;
    // Must be set before the sampler is built, because skyRadiance() returns black while it is
    // false. A daylight sky takes precedence over a backdrop.
    m_hasSky = m_setup.skyOn && (daylightSky || m_setup.skyBackdrop);

    if (m_hasSky) {
        const Backdrop* backdrop = daylightSky ? nullptr : m_setup.skyBackdrop.get();
        if (backdrop && backdrop->coversSphere()) {
            // m_skyMap is a borrowed pointer into the backdrop kept by m_setup, so that backdrop
            // has to stay in place as long as the pointer is used.
            m_sampler = EnvironmentSampler::fromMap(*backdrop->picture.map, backdrop->picture.rotation);
            // Samples land at a point of the map's own (u, v), whatever grid the sampler uses.
            m_skyMap = backdrop->picture.map.get();
            m_skyMapScale = backdrop->pictureScale();
        } else {
            // Smooth skies: a modest grid holds their shape.
            const int w = daylightSky ? 128 : 256;
            m_sampler = EnvironmentSampler::fromFunction([this](const Vec3& d) { return skyRadiance(d).luminance(); }, w, w / 2);
        }
        // fromMap() was not given the picture scale, so it is applied here; a sampler built from
        // skyRadiance() already measures final luminance.
        m_skyAverageLuminance = m_sampler.averageLuminance() * (backdrop && backdrop->coversSphere() ? backdrop->pictureScale() : 1.0f);
    }
    const float sunLux = m_sun ? m_sun->normalIlluminance().luminance() : 0.0f;
    // A uniform sky of luminance L gives pi * L lux on a flat surface, which makes it comparable
    // with the sun's illuminance.
    const float skyLux = kPi * m_skyAverageLuminance;
    if (sunLux > 0.0f && !(m_hasSky && !m_sampler.empty()))
        m_sunProbability = 1.0f;
    else if (sunLux > 0.0f)
        m_sunProbability = std::clamp(sunLux / (sunLux + skyLux), 0.1f, 0.9f);
}

Rgb SceneEnvironment::skyRadiance(const Vec3& d) const
{
    if (!m_hasSky)
        return {};
    if (m_setup.daylight && m_setup.daylightIsSky)
        return m_setup.daylight->radiance(d);
    return m_setup.skyBackdrop->radiance(d);
}

void SceneEnvironment::addSky(const Vec3& d, ChannelRgb& out, int skyChannel, int sunChannel, float sunScale) const
{
    if (m_hasSky)
        out.add(skyChannel, skyRadiance(d));
    // The sun is added on top of the sky behind it, in its own channel, so the two can be adjusted
    // separately.
    if (m_sun && sunScale > 0.0f && m_sun->contains(d))
        out.add(sunChannel, m_sun->radiance() * sunScale);
}

void SceneEnvironment::addBackground(const Background& bg, const Vec3& d, ChannelRgb& out, bool viaSky,
                                     int skyChannel, int sunChannel, float sunScale) const
{
    if (bg.sky) {
        // A background set to the sky stays black when viaSky is false; it does not fall back to
        // bg.own.
        if (viaSky)
            addSky(d, out, skyChannel, sunChannel, sunScale);
    } else if (bg.own) {
        out.add(kBackgroundChannel, bg.own->radiance(d));
    }
}

void SceneEnvironment::radiance(const Vec3& direction, RayKind kind, ChannelRgb& out) const
{
    addRadiance(direction, kind, 1.0f, out);
}

void SceneEnvironment::radianceWithoutSun(const Vec3& direction, RayKind kind, ChannelRgb& out) const
{
    addRadiance(direction, kind, 0.0f, out);
}

void SceneEnvironment::addRadiance(const Vec3& direction, RayKind kind, float sunFactor, ChannelRgb& out) const
{
    const int sky = m_setup.skyChannel, sun = m_setup.sunChannel;
    switch (kind) {
    // Lighting rays ignore the visibility switches, so hiding the sky from the camera or from
    // reflections does not change how it lights the scene.
    case RayKind::Lighting:
        addSky(direction, out, sky, sun, sunFactor);
        return;
    case RayKind::Camera:
        // Seen directly, sky and sun both go to the background channel instead of their lighting
        // channels.
        addBackground(m_setup.visible, direction, out, m_setup.skyVisible, kBackgroundChannel, kBackgroundChannel, sunFactor);
        return;
    case RayKind::Reflected:
        // sunHighlight scales the sun in reflections only; multiplying by sunFactor keeps it at
        // zero for radianceWithoutSun().
        addBackground(m_setup.reflected, direction, out, m_setup.skyReflected, sky, sun, m_setup.sunHighlight * sunFactor);
        return;
    case RayKind::Refracted:
        addBackground(m_setup.refracted, direction, out, true, sky, sun, sunFactor);
        return;
    }
}

// Samples the sky without the sun. A false return means the sample carries no usable density and
// must be skipped, not divided by out.pdf.
bool SceneEnvironment::sampleSky(float u1, float u2, EnvironmentSample& out) const
{
    out.pdf = 0.0f;
    out.radiance.clear();
    if (!m_hasSky)
        return false;
    if (!m_setup.importanceSampling) {
        out.direction = uniformSphere(u1, u2);
        out.pdf = 1.0f / (4.0f * kPi);
    } else {
        float uv[2];
        // 0.99999994 is the largest float below 1, which keeps a u1 of exactly 1 inside the
        // sampler's range.
        if (m_sampler.empty() || !m_sampler.sample(std::min(u1, 0.99999994f), u2, out.direction, out.pdf, uv))
            return false;
        if (m_skyMap) {
            out.radiance.add(m_setup.skyChannel, m_skyMap->lookup(uv[0], uv[1]) * m_skyMapScale);
            return out.pdf > 0.0f;
        }
    }
    out.radiance.add(m_setup.skyChannel, skyRadiance(out.direction));
    return out.pdf > 0.0f;
}

float SceneEnvironment::skyPdf(const Vec3& direction) const
{
    if (!m_hasSky)
        return 0.0f;
    if (!m_setup.importanceSampling)
        return 1.0f / (4.0f * kPi);
    return m_sampler.empty() ? 0.0f : m_sampler.pdf(direction);
}

bool SceneEnvironment::sample(float u1, float u2, EnvironmentSample& out) const
{
    out.pdf = 0.0f;
    const bool skySampling = m_hasSky && !m_sampler.empty();
    if (!skySampling && !m_sun)
        return false;
    if (!m_setup.importanceSampling) {
        out.direction = uniformSphere(u1, u2);
        out.pdf = 1.0f / (4.0f * kPi);
    } else if (u1 < m_sunProbability) {
        // Dividing stretches the chosen part of u1 back to 0..1, so one number serves both the
        // choice and the direction: with a probability of 0.8, u1 = 0.4 becomes 0.5.
        out.direction = m_sun->sampleDirection(u1 / m_sunProbability, u2);
        // The full mixture density is needed, because the sky sampler could have produced this
        // direction too.
        out.pdf = pdf(out.direction);
    } else {
        // The rest of the range is stretched in the same way: with 0.8, u1 = 0.9 becomes 0.5.
        // Rounding could reach 1, hence the limit.
        const float remapped = std::min((u1 - m_sunProbability) / (1.0f - m_sunProbability), 0.99999994f);
        float skyPdf = 0.0f, uv[2];
        if (!m_sampler.sample(remapped, u2, out.direction, skyPdf, uv))
            return false;
        // The mixture density without a second lookup of the sky's density.
        out.pdf = (1.0f - m_sunProbability) * skyPdf;
        const bool inSun = m_sun && m_sun->contains(out.direction);
        // The sun's disc is sampled evenly, so its density is one over its solid angle, weighted
        // by its share. This must match pdf() term for term.
        if (inSun)
            out.pdf += m_sunProbability / m_sun->solidAngle();
        if (m_skyMap) {
            // A spherical picture: its texel is already known.
            out.radiance.clear();
            out.radiance.add(m_setup.skyChannel, m_skyMap->lookup(uv[0], uv[1]) * m_skyMapScale);
            if (inSun)
                out.radiance.add(m_setup.sunChannel, m_sun->radiance());
            return out.pdf > 0.0f;
        }
    }
    // Reached by uniform samples, sun samples and skies without a spherical picture; clearing
    // first matters because radiance() only adds.
    out.radiance.clear();
    radiance(out.direction, RayKind::Lighting, out.radiance);
    return out.pdf > 0.0f;
}

float SceneEnvironment::pdf(const Vec3& direction) const
{
    if (!m_setup.importanceSampling)
        return (m_hasSky || m_sun) ? 1.0f / (4.0f * kPi) : 0.0f;
    float p = 0.0f;
    if (m_sun && m_sun->contains(direction))
        p += m_sunProbability / m_sun->solidAngle();
    // With a probability of 1 the sky sampler may be empty, so it is not asked.
    if (m_sunProbability < 1.0f)
        p += (1.0f - m_sunProbability) * m_sampler.pdf(direction);
    return p;
}

// Light through a disc of the scene's radius facing the source: 10 m gives about 314 m^2, and
// 100000 lux on it about 31 million lumens.
float SceneEnvironment::estimatedPower(float sceneRadiusMeters) const
{
    const float sunLux = m_sun ? m_sun->normalIlluminance().luminance() : 0.0f;
    const float skyLux = m_hasSky ? kPi * m_skyAverageLuminance : 0.0f;
    return kPi * sceneRadiusMeters * sceneRadiusMeters * (sunLux + skyLux);
}

}  // namespace kycore
