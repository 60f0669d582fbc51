/*
 * Gathers the glowing spheres of the scene's placements and serves each as a light in world space.
 * For a shading point it draws a direction towards the sphere with its solid-angle density, and
 * for a ray that hit the sphere it gives the density of that same draw. Both paths ask outside()
 * and m_perPoint which strategy holds at the point and share areaDensity(), so a change to one
 * must be made in the other. It also starts rays of light from the surface.
 */
#include "lights/GlowSphereEmitter.h"

namespace kycore {

std::vector<GlowSphereEmitter> GlowSphereEmitter::placements(const Scene& scene, EmitterSampling sampling)
{
    std::vector<GlowSphereEmitter> out;
    const auto& instances = scene.instances();
    const auto& materials = scene.materials();
    for (uint32_t i = 0; i < instances.size(); ++i) {
        const Instance& inst = instances[i];
        if (!inst.properties.glows)
            continue;
        const Mesh& mesh = scene.meshes()[inst.mesh];
        const float scale = inst.toWorld.uniformScale();
        for (uint32_t k = 0; k < mesh.spheres.size(); ++k) {
            const Sphere& s = mesh.spheres[k];
            // An override of zero or more replaces the sphere's own material; a negative one
            // leaves it.
            const int override = inst.properties.materialOverride;
            const Material& m = materials[override >= 0 ? uint32_t(override) : s.material];
            if (!m.emits())
                continue;
            GlowSphereEmitter e;
            e.m_centre = inst.toWorld.point(s.center);
            e.m_radius = s.radiusMeters * scale;
            e.m_radiance = m.baseColor * m.glowLuminance();
            e.m_channel = std::clamp(m.glowChannel, 0, kLightingChannelCount - 1);
            e.m_perPoint = sampling == EmitterSampling::PerPoint;
            e.m_instance = i;
            e.m_sphere = k;
            // A NaN or infinite power would spoil the total that LightSet divides by, so such a
            // sphere gets no emitter.
            if (e.m_radius > 0.0f && std::isfinite(e.m_radius) && e.m_radiance.luminance() > 0.0f && std::isfinite(e.power()))
                out.push_back(e);
        }
    }
    return out;
}

// When p fails the margin, oneMinusCos is left untouched. With a radius of 1 the point must be
// more than about 1.00005 from the centre.
bool GlowSphereEmitter::outside(const Vec3& p, float& oneMinusCos) const
{
    const Vec3 d = m_centre - p;
    const float d2 = dot(d, d), r2 = m_radius * m_radius;
    if (!(d2 > r2 * 1.0001f))
        return false;
    // sin^2 of the half-angle over 1 + its cosine: no cancellation for far spheres.
    const float sin2 = r2 / d2;
    // With radius 1 and distance 2, sin2 is 0.25 and the result 0.25 / 1.866 = 0.134, which is 1 -
    // cos 30 degrees.
    oneMinusCos = sin2 / (1.0f + std::sqrt(std::max(0.0f, 1.0f - sin2)));
    // Very far away sin2 can underflow to zero; refusing it here keeps the callers from dividing
    // by zero.
    return oneMinusCos > 0.0f;
}

// Turns the uniform area density 1 / (4 pi r^2) into one over solid angle by t^2 / cosL. Points
// seen edge-on or turned away (negative cosL) get 0.
float GlowSphereEmitter::areaDensity(float t, float cosL) const
{
    return cosL > 1e-6f ? t * t / (cosL * 4.0f * kPi * m_radius * m_radius) : 0.0f;
}

bool GlowSphereEmitter::sample(const Vec3& p, float u1, float u2, LightSample& out) const
{
    out.environment = false;
    out.channel = m_channel;
    out.value = m_radiance;
    out.delta = false;
    float oneMinusCos = 0.0f;
    const bool fromOutside = outside(p, oneMinusCos);
    if (fromOutside && m_perPoint) {
        // Uniformly over the cone about the direction to the centre.
        const Vec3 d = m_centre - p;
        const float dc = length(d);
        const Vec3 w = d / dc;
        // The cosine falls evenly from 1 to that of the cone's edge, which makes the directions
        // uniform. The sine comes from a (2 - a), exact for tiny a: a = 0.1 gives cosT 0.9 and
        // sin2T 0.19.
        const float a = u1 * oneMinusCos;
        const float cosT = 1.0f - a, sin2T = std::max(0.0f, a * (2.0f - a)), sinT = std::sqrt(sin2T);
        Vec3 x, y;
        orthonormalBasis(w, x, y);
        const float phi = 2.0f * kPi * u2;
        out.wi = normalize(w * cosT + (x * std::cos(phi) + y * std::sin(phi)) * sinT);
        // Where the direction enters the sphere: along it to the nearest approach, less the half
        // chord there.
        const float t = dc * cosT - std::sqrt(std::max(0.0f, m_radius * m_radius - dc * dc * sin2T));
        if (!(t > 0.0f))
            return false;
        out.distance = t;
        out.pdf = 1.0f / (2.0f * kPi * oneMinusCos);
        return true;
    }
    // A uniform point of the whole surface.
    const Vec3 n = emission::uniformSphere(u1, u2);
    const Vec3 d = m_centre + n * m_radius - p;
    const float d2 = dot(d, d);
    if (!(d2 > 0.0f))
        return false;
    out.distance = std::sqrt(d2);
    out.wi = d / out.distance;
    // From outside only the side turned towards p is seen; from inside all of it.
    const float cosL = fromOutside ? -dot(out.wi, n) : std::fabs(dot(out.wi, n));
    // The density stays that of the whole surface, so a refused point counts as a draw that brings
    // nothing.
    out.pdf = areaDensity(out.distance, cosL);
    return out.pdf > 0.0f;
}

float GlowSphereEmitter::pdf(const Vec3& p, const Vec3& wi, float t, uint32_t) const
{
    float oneMinusCos = 0.0f;
    const bool fromOutside = outside(p, oneMinusCos);
    // The density is the same all over the cone, so wi and t are not looked at: the ray must
    // really have hit this sphere.
    if (fromOutside && m_perPoint)
        return 1.0f / (2.0f * kPi * oneMinusCos);
    const Vec3 n = normalize(p + wi * t - m_centre);
    return areaDensity(t, fromOutside ? -dot(wi, n) : std::fabs(dot(wi, n)));
}

LightBounds GlowSphereEmitter::bounds() const
{
    LightBounds b;
    const Vec3 r(m_radius, m_radius, m_radius);
    b.lo = m_centre - r;
    b.hi = m_centre + r;
    // The same intensity to every side: L times the disc it shows.
    b.intensity = m_radiance.luminance() * kPi * m_radius * m_radius;
    b.everyDirection = true;
    return b;
}

bool GlowSphereEmitter::emit(float pick, float u1, float u2, float u3, float u4, EmittedRay& out) const
{
    const Vec3 n = emission::uniformSphere(u1, u2);
    out.channel = m_channel;
    out.origin = m_centre + n * m_radius;
    out.direction = emission::cosineAround(n, u3, u4);
    // The cosine of the emission cancels against that of the drawn direction, leaving pi L times
    // the area. Radius 1, radiance 1 and pick 0.5 give 4 pi^2 / 0.5, about 79.
    out.power = m_radiance * (kPi * 4.0f * kPi * m_radius * m_radius / pick);
    return !out.power.isBlack();
}

}  // namespace kycore
