#include "integrators/HybridIntegrator.h"

#include "kycore/SceneEnvironment.h"
#include "shading/Bsdf.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <algorithm>

namespace kycore {

namespace {

constexpr uint64_t kBlock = 512;             // photons per unit of parallel work
constexpr uint64_t kMaxPhotons = 1ull << 22;  // per pass: bounds the memory of a pass
constexpr uint32_t kPhotonSeed = 0x7A3C9D15u;

uint64_t photonCount(int perPixel, int pixelCount)
{
    // n thousand photons per thousand pixels, rounded to whole thousands (at least one).
    const uint64_t thousands = std::max<uint64_t>(1, (uint64_t(std::max(pixelCount, 0)) + 500) / 1000);
    return uint64_t(std::max(perPixel, 0)) * thousands * 1000;
}

// The footprint of one pixel: how far apart the rays of neighbouring pixels are at distance t,
// spread(t) = base + t * angle.
struct Footprint {
    float base = 0.0f;
    float angle = 0.0f;
    float at(float t) const { return base + t * angle; }
};

Footprint footprintAt(const CameraModel& camera, float px, float py)
{
    CameraRay a, b;
    Footprint f;
    if (camera.generate(px, py, 0.5f, 0.5f, a) && camera.generate(px + 1.0f, py, 0.5f, 0.5f, b)) {
        f.base = length(b.origin - a.origin);
        f.angle = length(b.direction - a.direction);
    }
    return f;
}

class PassGather final : public CausticGather {
public:
    PassGather(const PhotonMap& map, float radiusPixels, Footprint footprint)
        : m_map(map), m_radiusPixels(radiusPixels), m_footprint(footprint)
    {
    }

    void gather(const SurfaceHit& hit, const Bsdf& bsdf, float travelled, const Rgb& throughput,
                ChannelRgb& out) const override
    {
        if (m_map.size() == 0)
            return;
        // Far gathering points keep a bounded search (at most a few cells across).
        const float r = std::min(m_radiusPixels * m_footprint.at(travelled), 4.0f * m_map.cellSize());
        if (!(r > 0.0f))
            return;
        const float invArea = 1.0f / (kPi * r * r);
        const Vec3 n = hit.frontFace ? hit.ng : -hit.ng;
        m_map.forEachWithin(hit.p, r, [&](const Photon& ph, float) {
            if (dot(ph.n, n) < 0.5f)
                return;
            const float cosI = std::fabs(dot(bsdf.normal(), ph.wi));
            if (!(cosI > 1e-4f))
                return;
            const Rgb f = bsdf.evaluate(ph.wi) * (1.0f / cosI);
            if (!f.isBlack())
                out.add(ph.channel, throughput * f * ph.power * invArea);
        });
    }

private:
    const PhotonMap& m_map;
    float m_radiusPixels;
    Footprint m_footprint;
};

}  // namespace

float HybridIntegrator::radiusPixels(const HybridSettings& h, int pass)
{
    const float r0 = std::max(h.r0Pixels, 1e-3f);
    const float alpha = std::clamp(h.alpha, 0.0f, 1.0f);
    const float floorRadius = r0 * std::pow(std::clamp(h.floorFactor, 0.0f, 1.0f), float(std::max(h.floorExponent, 0)));
    float r = r0;
    for (int i = 1; i < pass && r > floorRadius; ++i)
        r = std::sqrt((float(i) + alpha) * r * r / float(i + 1));
    return std::max(r, floorRadius);
}

HybridIntegrator::HybridIntegrator(const RenderContext& ctx, const CameraModel& camera, const Camera& cameraSetup,
                                   int width, int height, const Vec3& sceneCentre, float sceneRadius)
    : m_ctx(ctx), m_camera(camera), m_centre(sceneCentre), m_radius(std::max(sceneRadius, 1e-3f))
{
    m_map.clear();
    const int pixelCount = width * height;
    const HybridSettings& h = ctx.settings.hybrid;
    if (ctx.settings.causticsDisabled)
        return;
    if ((h.flags & HybridSettings::kLightsCaustics) && ctx.lights.emitterPower() > 0.0f)
        m_lightPhotons = photonCount(h.lightsPhotons, pixelCount);
    if (const Environment* env = ctx.scene.environment(); env && env->estimatedPower(m_radius) > 0.0f) {
        if (const auto* se = dynamic_cast<const SceneEnvironment*>(env)) {
            m_sun = se->sun();
            m_sunChannel = std::clamp(se->setup().sunChannel, 0, kLightingChannelCount - 1);
        }
        if (m_sun && (h.flags & HybridSettings::kSunCaustics))
            m_sunPhotons = photonCount(h.sunPhotons, pixelCount);
        if (h.flags & HybridSettings::kSkyCaustics)
            m_skyPhotons = photonCount(h.skyPhotons, pixelCount);
    }
    // Keep a pass within bounds, in proportion.
    const uint64_t total = m_lightPhotons + m_sunPhotons + m_skyPhotons;
    if (total > kMaxPhotons) {
        const double k = double(kMaxPhotons) / double(total);
        m_lightPhotons = uint64_t(double(m_lightPhotons) * k);
        m_sunPhotons = uint64_t(double(m_sunPhotons) * k);
        m_skyPhotons = uint64_t(double(m_skyPhotons) * k);
    }
    // Cells about one gathering diameter across where the camera looks at the scene's centre.
    const Footprint mid = footprintAt(camera, 0.5f * float(width), 0.5f * float(height));
    const float dist = length(sceneCentre - cameraSetup.position);
    m_cellPerPixel = std::max(mid.at(dist), 1e-5f * m_radius);
}

bool HybridIntegrator::emit(uint64_t index, Sampler& s, EmittedRay& ray) const
{
    float u1, u2, u3, u4;
    s.next2D(u1, u2);
    s.next2D(u3, u4);
    if (index < m_lightPhotons) {
        if (!m_ctx.lights.sampleEmission(s.next1D(), u1, u2, u3, u4, ray))
            return false;
        ray.power *= 1.0f / float(m_lightPhotons);
        return true;
    }
    // The sun and the sky light the scene from a disc of the scene's size facing them.
    const Environment& env = *m_ctx.scene.environment();
    Vec3 d;
    if (index < m_lightPhotons + m_sunPhotons) {
        d = m_sun->sampleDirection(u1, u2);
        ray.power = m_sun->radiance() * (m_sun->solidAngle() / float(m_sunPhotons));
        ray.channel = m_sunChannel;
    } else {
        EnvironmentSample es;
        if (!env.sample(u1, u2, es) || !(es.pdf > 0.0f))
            return false;
        d = es.direction;
        // The sun's disc belongs to the sun's photons.
        if (m_sun && m_sun->contains(d))
            return false;
        // One lighting channel per photon, chosen by its share of the luminance.
        float total = 0.0f;
        for (const Rgb& c : es.radiance.channel)
            total += std::max(0.0f, c.luminance());
        if (!(total > 0.0f))
            return false;
        float pick = s.next1D() * total;
        int chosen = -1;
        for (int c = 0; c < kChannelCount; ++c) {
            const float y = std::max(0.0f, es.radiance.channel[size_t(c)].luminance());
            if (!(y > 0.0f))
                continue;
            chosen = c;
            if (pick < y)
                break;
            pick -= y;
        }
        const float share = es.radiance.channel[size_t(chosen)].luminance() / total;
        ray.power = es.radiance.channel[size_t(chosen)] * (1.0f / (es.pdf * share * float(m_skyPhotons)));
        ray.channel = std::min(chosen, kLightingChannelCount - 1);
    }
    Vec3 t, b;
    orthonormalBasis(d, t, b);
    const float r = m_radius * std::sqrt(u3), phi = 2.0f * kPi * u4;
    ray.origin = m_centre + d * (1.01f * m_radius) + (t * std::cos(phi) + b * std::sin(phi)) * r;
    ray.direction = -d;
    ray.power *= kPi * m_radius * m_radius;
    return !ray.power.isBlack();
}

void HybridIntegrator::tracePhoton(uint64_t index, int pass, std::vector<Photon>& out, uint64_t& rays) const
{
    Sampler s(uint32_t(index), uint32_t(pass - 1), m_ctx.settings.seed ^ kPhotonSeed);
    EmittedRay ray;
    if (!emit(index, s, ray))
        return;
    Vec3 org = ray.origin, dir = ray.direction;
    Rgb power = ray.power;
    int reflections = 0, refractions = 0, bounces = 0;
    SurfaceHit hit;
    for (;;) {
        if (!intersectScene(m_ctx, org, dir, 0.0f, 1e30f, false, false, hit, rays))
            return;
        const Material& m = *hit.material;
        const Bsdf bsdf(m, hit.baseColor, hit.ns, hit.ng, -dir, hit.frontFace);
        if (bsdf.hasEvaluableLobes()) {
            // Light that came straight from the emitter is the path tracer's direct light.
            if (bounces > 0)
                out.push_back({hit.p, -dir, hit.frontFace ? hit.ng : -hit.ng, power, ray.channel});
            return;
        }
        float uLobe, u1, u2;
        s.next2D(uLobe, u1);
        u2 = s.next1D();
        BsdfSample bs;
        if (!bsdf.sample(uLobe, u1, u2, bs) || !bs.delta)
            return;
        const ObjectProperties& props = m_ctx.scene.instances()[hit.instance].properties;
        if (!props.castsCaustics)
            return;
        if (bs.lobe == LobeSpecular) {
            if (!m.reflectiveCaustics || ++reflections > reflectiveLimit(m_ctx, m))
                return;
        } else if (++refractions > m_ctx.settings.refractiveBounces) {
            return;
        }
        if (++bounces > std::max(m_ctx.settings.reflectiveBounces + m_ctx.settings.refractiveBounces, 1))
            return;
        power *= bs.weight;
        if (bounces > 3) {
            const float q = std::min(0.95f, bs.weight.maxComponent());
            if (!(q > 0.0f) || s.uniform() >= q)
                return;
            power *= 1.0f / q;
        }
        if (power.isBlack())
            return;
        org = offsetRayOrigin(hit, bs.wi);
        dir = bs.wi;
    }
}

void HybridIntegrator::preparePass(int pass, const std::atomic<bool>& cancel, uint64_t& rays)
{
    m_passRadius = radiusPixels(m_ctx.settings.hybrid, pass);
    const uint64_t total = m_lightPhotons + m_sunPhotons + m_skyPhotons;
    if (total == 0) {
        m_map.clear();
        return;
    }
    const size_t blocks = size_t((total + kBlock - 1) / kBlock);
    std::vector<std::vector<Photon>> kept(blocks);
    std::vector<uint64_t> blockRays(blocks, 0);
    // Each block publishes its photons to the thread that collects them (in a way the thread
    // sanitizer sees; the scheduler's own hand-over is uninstrumented).
    std::atomic<size_t> published{0};
    tbb::parallel_for(tbb::blocked_range<size_t>(0, blocks, 1), [&](const tbb::blocked_range<size_t>& r) {
        for (size_t b = r.begin(); b < r.end(); ++b) {
            if (cancel.load(std::memory_order_relaxed))
                continue;
            const uint64_t end = std::min(total, (b + 1) * kBlock);
            for (uint64_t j = b * kBlock; j < end; ++j)
                tracePhoton(j, pass, kept[b], blockRays[b]);
            published.fetch_add(1, std::memory_order_release);
        }
    });
    (void)published.load(std::memory_order_acquire);
    size_t count = 0;
    for (size_t b = 0; b < blocks; ++b) {
        count += kept[b].size();
        rays += blockRays[b];
    }
    std::vector<Photon> all;
    all.reserve(count);
    for (auto& k : kept)
        all.insert(all.end(), k.begin(), k.end());
    m_map.build(std::move(all), 2.0f * m_passRadius * m_cellPerPixel);
}

void HybridIntegrator::trace(const CameraRay& ray, float px, float py, Sampler& sampler, PixelSample& out,
                             uint64_t& rays) const
{
    const PassGather gather(m_map, m_passRadius, footprintAt(m_camera, px, py));
    PathIntegrator::trace(m_ctx, ray, sampler, out, rays, &gather);
}

}  // namespace kycore
