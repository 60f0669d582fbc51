#include "integrators/HybridIntegrator.h"

#include "integrators/PathLoop.h"

#include "kycore/SceneEnvironment.h"
#include "lights/PortalSet.h"
#include "shading/Bsdf.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <limits>

namespace kycore {

namespace {

// Also the unit of cancelling and of storage: the cancel flag is read once per block, and each
// block fills its own list.
constexpr uint64_t kBlock = 512;             // photons per unit of parallel work
constexpr uint64_t kMaxPhotons = 1ull << 22;  // per pass: bounds the memory of a pass
constexpr uint32_t kPhotonSeed = 0x7A3C9D15u;

// Example: 1920 x 1080 is 2073600 pixels, which round to 2074 thousands, so a setting of 2 gives
// 4148000 photons. An image of 300 pixels still counts as one thousand.
uint64_t photonCount(int perPixel, int pixelCount)
{
    // n thousand photons per thousand pixels, rounded to whole thousands (at least one).
    const uint64_t thousands = std::max<uint64_t>(1, (uint64_t(std::max(pixelCount, 0)) + 500) / 1000);
    // A setting of zero or less gives no photons, which leaves the source out of the photon pass.
    // Widening to 64 bits comes before the product, so it cannot overflow an int.
    return uint64_t(std::max(perPixel, 0)) * thousands * 1000;
}

// The footprint of one pixel: how far apart the rays of neighbouring pixels are at distance t,
// spread(t) = base + t * angle.
struct Footprint {
    // Both stay zero when a ray cannot be generated; the spread is then zero at any distance, and
    // gathering stops at its radius test.
    float base = 0.0f;
    float angle = 0.0f;
    float at(float t) const { return base + t * angle; }
};

// Compares the rays of a pixel position and of the one to its right. Both use the same lens
// sample, so the difference comes from the step of one pixel alone. The angle is the distance
// between two unit directions, which is close to the angle in radians when it is small.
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

// The caustics of one pass: light that reached a diffuse surface through ideal mirrors and
// clear glass, estimated from the pass's photons where a camera path first meets such a surface.
class PassGather {
public:
    PassGather(const PhotonMap& map, float radiusPixels, Footprint footprint)
        : m_map(map), m_radiusPixels(radiusPixels), m_footprint(footprint)
    {
    }

    // Adds throughput times the caustic radiance leaving hit along the camera path; travelled is
    // the path's length from the camera to hit (through its mirrors and refractions).
    void gather(const SurfaceHit& hit, const Bsdf& bsdf, float travelled, const Rgb& throughput, ChannelRgb& out) const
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

// Shrinks the radius from pass to pass, with r² multiplied by (i + alpha) / (i + 1) at each step.
// With r0 = 2 and alpha = 0.7, pass 1 uses 2, pass 2 sqrt(3.4) = 1.84 and pass 3 sqrt(3.06) =
// 1.75. An alpha of 1 keeps the radius constant.
float HybridIntegrator::radiusPixels(const HybridSettings& h, int pass)
{
    const float r0 = std::max(h.r0Pixels, 1e-3f);
    const float alpha = std::clamp(h.alpha, 0.0f, 1.0f);
    // The factor is at most 1 and the exponent at least 0, so the floor cannot exceed r0. With r0
    // = 2, factor 0.5 and exponent 3 it is 0.25; an exponent of 0 makes it r0, and nothing
    // shrinks.
    const float floorRadius = r0 * std::pow(std::clamp(h.floorFactor, 0.0f, 1.0f), float(std::max(h.floorExponent, 0)));
    float r = r0;
    for (int i = 1; i < pass && r > floorRadius; ++i)
        r = std::sqrt((float(i) + alpha) * r * r / float(i + 1));
    // The last step of the loop may land below the floor, so the floor is applied once more.
    return std::max(r, floorRadius);
}

// Works out which sources the scene has, how many light samples each gets and how many photons
// each emits. The scene radius is kept above zero because it sizes the disc that sun and sky
// photons start from.
HybridIntegrator::HybridIntegrator(const RenderContext& ctx, const CameraModel& camera, const Camera& cameraSetup,
                                   int width, int height, const Vec3& sceneCentre, float sceneRadius)
    : m_ctx(ctx), m_camera(camera), m_centre(sceneCentre), m_radius(std::max(sceneRadius, 1e-3f))
{
    m_map.clear();
    const int pixelCount = width * height;
    const HybridSettings& h = ctx.settings.hybrid;
    m_flags = h.flags;
    // At least one sample, because directLight divides by these counts; at most 32, which bounds
    // the shadow rays for a hit.
    m_lightsSamples = std::clamp(h.lightsDirectSamples, 1, 32);
    m_sunSamples = std::clamp(h.sunDirectSamples, 1, 32);
    m_skySamples = std::clamp(h.skyDirectSamples, 1, 32);
    const LightSet& lights = ctx.lights;
    const int envIndex = lights.environmentIndex();
    m_env = envIndex >= 0 ? ctx.scene.environment() : nullptr;
    if (m_env) {
        // The sun can be told from the sky only in this type of environment. With another type
        // m_sun is not set here, and the whole environment is handled as sky.
        m_sceneEnv = dynamic_cast<const SceneEnvironment*>(m_env);
        if (m_sceneEnv) {
            m_sun = m_sceneEnv->sun();
            m_sunChannel = std::clamp(m_sceneEnv->setup().sunChannel, 0, kLightingChannelCount - 1);
        }
        m_hasSun = m_sun != nullptr;
        m_hasSky = !m_sceneEnv || m_sceneEnv->hasSky();
    }
    m_lightsAlone = envIndex < 0;
    m_hasLights = lights.lightsShare() > 0.0f;
    // lightsPdfHit divides by this share. It is taken only when lights and environment compete for
    // the same sample, and it is above zero here.
    if (!m_lightsAlone && m_hasLights)
        m_lightsShare = lights.lightsShare();

    // What follows concerns photons alone. trace leaves caustic paths out whether or not photons
    // replace them, so with caustics disabled they are missing from the image.
    if (ctx.settings.causticsDisabled)
        return;
    // A source emits photons while both its caustic switches are on.
    const auto photonsOf = [&](int32_t caustics, int32_t indirect) { return (h.flags & caustics) && (h.flags & indirect); };
    // A source without power gets no photons, so it takes no part of the limit applied below.
    if (photonsOf(HybridSettings::kLightsCaustics, HybridSettings::kLightsIndirectCaustics) && lights.emitterPower() > 0.0f)
        m_lightPhotons = photonCount(h.lightsPhotons, pixelCount);
    if (const Environment* env = ctx.scene.environment(); env && env->estimatedPower(m_radius) > 0.0f) {
        if (m_sun && photonsOf(HybridSettings::kSunCaustics, HybridSettings::kSunIndirectCaustics))
            m_sunPhotons = photonCount(h.sunPhotons, pixelCount);
        if (photonsOf(HybridSettings::kSkyCaustics, HybridSettings::kSkyIndirectCaustics))
            m_skyPhotons = photonCount(h.skyPhotons, pixelCount);
    }
    // Keep a pass within bounds, in proportion.
    const uint64_t total = m_lightPhotons + m_sunPhotons + m_skyPhotons;
    // Example: counts of 4000000, 2000000 and 2388608 add up to twice the limit, so each is
    // halved. The casts round down, which keeps the sum within the limit. emit divides by the
    // reduced counts, so the brightness stays the same and only the noise grows.
    if (total > kMaxPhotons) {
        const double k = double(kMaxPhotons) / double(total);
        m_lightPhotons = uint64_t(double(m_lightPhotons) * k);
        m_sunPhotons = uint64_t(double(m_sunPhotons) * k);
        m_skyPhotons = uint64_t(double(m_skyPhotons) * k);
    }
    // Cells about one gathering diameter across where the camera looks at the scene's centre.
    const Footprint mid = footprintAt(camera, 0.5f * float(width), 0.5f * float(height));
    const float dist = length(sceneCentre - cameraSetup.position);
    // The lower bound keeps the cell size above zero when the footprint is zero, for example when
    // no ray could be generated at the image centre.
    m_cellPerPixel = std::max(mid.at(dist), 1e-5f * m_radius);
}

// The index picks the source: first come the lights' photons, then the sun's, then the sky's. A
// false result means the photon carries nothing. It still counts in the divisor, so the photons
// that do start need no correction.
bool HybridIntegrator::emit(uint64_t index, Sampler& s, EmittedRay& ray) const
{
    float u1, u2, u3, u4;
    // The four numbers are drawn before the source is chosen, so each kind of source takes them
    // from the same places in the sequence.
    s.next2D(u1, u2);
    s.next2D(u3, u4);
    if (index < m_lightPhotons) {
        if (!m_ctx.lights.sampleEmission(s.next1D(), u1, u2, u3, u4, ray))
            return false;
        // Each photon carries its part of the emitted power, so the sum over all of them does not
        // depend on their number.
        ray.power *= 1.0f / float(m_lightPhotons);
        return true;
    }
    // The sun and the sky light the scene from a disc of the scene's size facing them.
    const Environment& env = *m_ctx.scene.environment();
    Vec3 d;
    if (index < m_lightPhotons + m_sunPhotons) {
        d = m_sun->sampleDirection(u1, u2);
        // Radiance times solid angle is the light arriving on a surface that faces the sun. The
        // disc's area, multiplied in at the end, turns it into power.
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
        // Walks through the channels until the number falls into one. With luminances 1 and 3 the
        // total is 4; a pick of 2.5 passes the first, leaving 1.5, and falls into the second,
        // whose share is 0.75. If rounding carries the pick past the end, the last channel with
        // light is kept, so chosen is valid once the total is positive.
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
        // Dividing by the share makes up for the channels not picked, and dividing by the pdf for
        // the choice of direction.
        ray.power = es.radiance.channel[size_t(chosen)] * (1.0f / (es.pdf * share * float(m_skyPhotons)));
        ray.channel = std::min(chosen, kLightingChannelCount - 1);
    }
    Vec3 t, b;
    orthonormalBasis(d, t, b);
    // The square root spreads points evenly over the disc: u3 = 0.25 gives half the radius, and
    // that inner half holds a quarter of the area.
    const float r = m_radius * std::sqrt(u3), phi = 2.0f * kPi * u4;
    // The disc is centred slightly more than one radius from the scene's centre, so photons start
    // outside the scene's sphere and meet its outermost surfaces too.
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
        // What the fog scatters off a caustic's way is the camera paths' (they scatter there too).
        if (m_ctx.medium)
            power *= fogTransmittance(m_ctx, org, dir, hit.t);
        const Material& m = *hit.material;
        const Bsdf bsdf(m, hit.baseColor, hit.ns, hit.ng, -dir, hit.frontFace, propertiesOf(hit).thin);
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

// Replaces the photon map with that of the given pass and adds the rays traced to the caller's
// count. It writes members that trace reads, so the two must not run at the same time.
void HybridIntegrator::preparePass(int pass, const std::atomic<bool>& cancel, uint64_t& rays)
{
    m_passRadius = radiusPixels(m_ctx.settings.hybrid, pass);
    const uint64_t total = m_lightPhotons + m_sunPhotons + m_skyPhotons;
    if (total == 0) {
        // Without this the photons of an earlier pass would remain and be gathered again.
        m_map.clear();
        return;
    }
    // Rounded up so that the rest gets a block of its own: 1025 photons make 3 blocks, the last
    // with a single photon.
    const size_t blocks = size_t((total + kBlock - 1) / kBlock);
    // One list and one ray count per block, so the workers need no lock. Joining the lists in
    // block order gives the map the same input however the blocks were scheduled.
    std::vector<std::vector<Photon>> kept(blocks);
    std::vector<uint64_t> blockRays(blocks, 0);
    // Each block publishes its photons to the thread that collects them (in a way the thread
    // sanitizer sees; the scheduler's own hand-over is uninstrumented).
    std::atomic<size_t> published{0};
    tbb::parallel_for(tbb::blocked_range<size_t>(0, blocks, 1), [&](const tbb::blocked_range<size_t>& r) {
        for (size_t b = r.begin(); b < r.end(); ++b) {
            // After a cancel the remaining blocks are passed over. The map is still built from the
            // blocks that ran, so it is short of photons and too dark for a finished image.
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
    // A radius of 2 pixels and a spread of 0.01 per pixel give cells 0.04 across. The cells shrink
    // along with the radius of the pass.
    m_map.build(std::move(all), 2.0f * m_passRadius * m_cellPerPixel);
}

// Covers light that goes straight from the source to the first diffuse or glossy surface of the
// camera path, whether found by a light sample or by a BSDF ray.
bool HybridIntegrator::lightsDirectly(Source s) const
{
    switch (s) {
    case Source::Lights: return m_flags & HybridSettings::kLightsDirect;
    case Source::Sun: return m_flags & HybridSettings::kSunDirect;
    case Source::Sky: return m_flags & HybridSettings::kSkyDirect;
    }
    return false;
}

// Covers light that arrives after further scattering. The sun has no switch here, which is why
// indirectLight and addEscape separate its part when the sky is off.
bool HybridIntegrator::lightsIndirectly(Source s) const
{
    switch (s) {
    case Source::Lights: return m_flags & HybridSettings::kLightsPathTracing;
    case Source::Sun: return true;
    case Source::Sky: return m_flags & HybridSettings::kSkyPathTracing;
    }
    return false;
}

bool HybridIntegrator::sampleLights(const Vec3& p, float uPick, float u1, float u2, LightSample& ls) const
{
    return m_ctx.lights.sampleLights(p, uPick, u1, u2, ls);
}

// The density sampleLights would have had for this hit. The light set's own pdf includes the
// chance of picking the environment instead, so it is divided by the lights' share: 0.2 with a
// share of 0.5 becomes 0.4.
float HybridIntegrator::lightsPdfHit(int light, const Vec3& p, const Vec3& wi, float t, uint32_t face) const
{
    const float pdf = m_ctx.lights.pdfHit(light, p, wi, t, face);
    return m_lightsAlone ? pdf : pdf / m_lightsShare;
}

namespace {

// Whether light from far away along wi reaches the vertex, and what the portals' surfaces it
// passes let through (as the Path Tracer's environment samples through portals).
bool reachesFromAfar(const RenderContext& ctx, const PortalVertex& v, const Vec3& wi, Rgb& transmittance, uint64_t& rays)
{
    transmittance = Rgb(1.0f);
    const Vec3 o = offsetRayOrigin(*v.hit, wi);
    if (ctx.portals && ctx.portals->pdf(v.hit->p, wi) > 0.0f) {
        PortalPassage passage;
        if (!passPortals(ctx, o, wi, v.maxSurfaces, passage, rays))
            return false;
        if (v.leaveClearGlass && passage.surfaces > 0 && passage.clear)
            return false;
        transmittance = passage.transmittance * fogTransmittance(ctx, o, wi, 1e30f);
        return true;
    }
    if (occludedScene(ctx, o, wi, 1e30f, rays))
        return false;
    transmittance = Rgb(fogTransmittance(ctx, o, wi, 1e30f));
    return true;
}

// Takes the sky from the full radiance to leave the sun's part. Results are not clamped, so both
// must come from the same direction and ray kind.
void subtract(ChannelRgb& a, const ChannelRgb& b)
{
    for (int i = 0; i < kChannelCount; ++i)
        a.channel[size_t(i)] = a.channel[size_t(i)] - b.channel[size_t(i)];
}

}  // namespace

// Matches the sampler directLight uses for the sky. Without a separable environment it reads
// m_env, so callers check m_hasSky first.
float HybridIntegrator::skyPdf(const Vec3& dir) const
{
    return m_sceneEnv ? m_sceneEnv->skyPdf(dir) : m_env->pdf(dir);
}

void HybridIntegrator::skyPart(const Vec3& dir, RayKind kind, ChannelRgb& out) const
{
    if (m_sceneEnv)
        m_sceneEnv->radianceWithoutSun(dir, kind, out);
    else
        m_ctx.scene.environment()->radiance(dir, kind, out);
}

void HybridIntegrator::directLight(const PortalVertex& v, float uPick, float u1, float u2, Sampler& sampler, ChannelRgb& out,
                                   uint64_t& rays) const
{
    // Each source's samples are a rank-1 lattice of its count, shifted by three of the path's
    // numbers: stratified within the pixel sample, and over the passes as far as the shift is.
    // The first source shifts by the path's own light numbers (so a scene lit by its lights
    // alone, one sample each, renders as the Path Tracer renders it); every further source draws
    // its own. Sources draw their numbers whether or not they are on, so a switch changes
    // nothing else.
    bool first = true;
    float a0 = 0.0f, b0 = 0.0f, c0 = 0.0f;
    const auto shift = [&] {
        if (first) {
            a0 = uPick;
            b0 = u1;
            c0 = u2;
            first = false;
            return;
        }
        sampler.next2D(b0, c0);
        a0 = sampler.next1D();
    };
    const auto wrap = [](float v) { return v - std::floor(v); };
    int count = 1;
    const auto numbers = [&](int j, float& a, float& b, float& c) {
        if (j == 0) {
            a = a0;
            b = b0;
            c = c0;
            return;
        }
        a = wrap(a0 + float(j) * 0.7548777f);
        b = wrap(b0 + float(j) / float(count));
        c = wrap(c0 + float(j) * 0.6180340f);
    };
    const SurfaceHit& hit = *v.hit;
    const Bsdf& bsdf = *v.bsdf;
    const PortalSet* portals = m_ctx.portals;
    LightSample ls;
    float a, b, c;
    Rgb passed;
    if (m_hasLights) {
        const bool on = lightsDirectly(Source::Lights);
        const float n = float(m_lightsSamples);
        shift();
        count = m_lightsSamples;
        for (int j = 0; j < m_lightsSamples; ++j) {
            numbers(j, a, b, c);
            if (on && sampleLights(hit.p, a, b, c, ls))
                addLightSample(m_ctx, v, ls, LightShare{n, 1.0f, true}, out, rays);
        }
    }
    if (m_hasSun) {
        const bool on = lightsDirectly(Source::Sun);
        const float n = float(m_sunSamples);
        const float pdf = 1.0f / m_sun->solidAngle();
        shift();
        count = m_sunSamples;
        for (int j = 0; j < m_sunSamples; ++j) {
            numbers(j, a, b, c);
            if (!on)
                continue;
            const Vec3 wi = m_sun->sampleDirection(b, c);
            const Rgb f = bsdf.evaluate(wi, v.highlights, false);
            if (f.isBlack() || !reachesFromAfar(m_ctx, v, wi, passed, rays))
                continue;
            const float w = powerHeuristic(n * pdf, bsdf.pdf(wi));
            out.add(m_sunChannel, v.throughput * f * passed * m_sun->radiance() * (w / (n * pdf)));
        }
    }
    if (m_hasSky) {
        // The sky's own samples and, with daylight portals, as many through the portals.
        const bool on = lightsDirectly(Source::Sky);
        const float n = float(m_skySamples);
        EnvironmentSample es;
        shift();
        count = m_skySamples;
        for (int j = 0; j < m_skySamples; ++j) {
            numbers(j, a, b, c);
            if (!on)
                continue;
            if (!(m_sceneEnv ? m_sceneEnv->sampleSky(b, c, es) : m_env->sample(b, c, es)) || !(es.pdf > 0.0f))
                continue;
            const Rgb f = bsdf.evaluate(es.direction, v.highlights, false);
            if (f.isBlack() || !reachesFromAfar(m_ctx, v, es.direction, passed, rays))
                continue;
            const float portalPdf = portals ? portals->pdf(hit.p, es.direction) : 0.0f;
            const float w = powerHeuristic3(n * es.pdf, bsdf.pdf(es.direction), n * portalPdf);
            out.addScaled(es.radiance, v.throughput * f * passed * (w / (n * es.pdf)));
        }
        if (portals)
            shift();
        for (int j = 0; portals && j < m_skySamples; ++j) {
            numbers(j, a, b, c);
            Vec3 wi;
            float portalPdf = 0.0f;
            if (!on || !portals->sample(hit.p, b, c, wi, portalPdf) || !(portalPdf > 0.0f))
                continue;
            const Rgb f = bsdf.evaluate(wi, v.highlights, false);
            if (f.isBlack() || !reachesFromAfar(m_ctx, v, wi, passed, rays))
                continue;
            ChannelRgb le;
            skyPart(wi, RayKind::Lighting, le);
            const float w = powerHeuristic3(n * portalPdf, bsdf.pdf(wi), n * skyPdf(wi));
            out.addScaled(le, v.throughput * f * passed * (w / (n * portalPdf)));
        }
    }
}

bool HybridIntegrator::acceptsIndirect(LightSample& ls) const
{
    if (!ls.environment)
        return lightsIndirectly(Source::Lights);
    if (lightsIndirectly(Source::Sky))
        return true;
    // The sun's part alone.
    ls.envRadiance.clear();
    if (!(m_sun && m_sun->contains(ls.wi)))
        return false;
    ls.envRadiance.add(m_sunChannel, m_sun->radiance());
    return true;
}

void HybridIntegrator::indirectLight(const PortalVertex& v, float uPick, float u1, float u2, LightSample& ls, Sampler& sampler,
                                     ChannelRgb& out, uint64_t& rays) const
{
    const SurfaceHit& hit = *v.hit;
    const Bsdf& bsdf = *v.bsdf;
    const PortalSet* portals = m_ctx.portals;
    const bool skyOn = lightsIndirectly(Source::Sky);
    sampleLight(m_ctx, portals, v, uPick, u1, u2, ls, [this](LightSample& l) { return acceptsIndirect(l); }, out, rays);
    if (!portals)
        return;
    // The sky through the portals, as the Path Tracer samples it.
    float p1, p2;
    sampler.next2D(p1, p2);
    Vec3 wi;
    float portalPdf = 0.0f;
    if (!portals->sample(hit.p, p1, p2, wi, portalPdf) || !(portalPdf > 0.0f))
        return;
    const Rgb f = bsdf.evaluate(wi, v.highlights, false);
    Rgb passed;
    if (f.isBlack() || !reachesFromAfar(m_ctx, v, wi, passed, rays))
        return;
    ChannelRgb le;
    m_ctx.scene.environment()->radiance(wi, RayKind::Lighting, le);
    if (!skyOn) {
        if (!(m_sun && m_sun->contains(wi)))
            return;
        ChannelRgb sky;
        skyPart(wi, RayKind::Lighting, sky);
        subtract(le, sky);
    }
    const float w = powerHeuristic3(portalPdf, bsdf.pdf(wi), m_ctx.lights.pdfEnvironment(wi));
    out.addScaled(le, v.throughput * f * passed * (w / portalPdf));
}

// What the camera paths' rules decide for one segment of a path.
struct HybridIntegrator::Segment {
    bool leftOut = false;      // a caustic path: photons carry it
    bool countsLights = true;  // the lights and glowing surfaces it meets count
    bool seen = true;          // no scattering yet: the camera sees what it meets through delta bounces
    bool direct = false;       // light straight from a source to the first scattering vertex
};

void HybridIntegrator::addEscape(const Segment& segment, const PathState& s, ChannelRgb& out) const
{
    const Environment* env = m_ctx.scene.environment();
    ChannelRgb le;
    env->radiance(s.dir, s.kind, le);
    if (segment.seen) {
        out.addScaled(le, s.throughput);
        return;
    }
    // Split into the sky's and the sun's parts where the ray meets the sun's disc.
    const bool inSun = m_sceneEnv && m_sun && m_sun->contains(s.dir);
    ChannelRgb sky;
    if (inSun)
        m_sceneEnv->radianceWithoutSun(s.dir, s.kind, sky);
    if (segment.direct) {
        // The BSDF sample that left the first scattering vertex (through portal glass since),
        // weighed against the sources' own light samples at the point it left.
        const float bsdfPdf = s.fromDelta ? s.scatterPdf : s.prevPdf;
        const Vec3 sampled = s.fromDelta ? s.scatterDir : s.dir;
        for (Source src : {Source::Sky, Source::Sun}) {
            if (!lightsDirectly(src) || (src == Source::Sun && !inSun))
                continue;
            ChannelRgb part = le;
            if (inSun) {
                if (src == Source::Sky)
                    part = sky;
                else
                    subtract(part, sky);
            }
            float w = 1.0f;
            if (src == Source::Sun && m_hasSun)
                w = powerHeuristic(bsdfPdf, float(m_sunSamples) / m_sun->solidAngle());
            else if (src == Source::Sky && m_hasSky)
                w = powerHeuristic3(bsdfPdf, float(m_skySamples) * skyPdf(sampled), float(m_skySamples) * s.scatterPortalPdf);
            out.addScaled(part, s.throughput * w);
        }
        return;
    }
    const float w = escapeWeight(m_ctx, m_ctx.portals, s);
    if (!lightsIndirectly(Source::Sky)) {
        if (!inSun)
            return;
        subtract(le, sky);
    }
    out.addScaled(le, s.throughput * w);
}

// The Hybrid engine's rules for the camera paths: each source's light switched; where the camera
// first meets a diffuse or glossy surface, each source sampled on its own and the photons
// gathered; the light paths the photons carry left out.
class HybridIntegrator::CameraPaths {
public:
    using Segment = HybridIntegrator::Segment;
    static constexpr bool kCausticChains = true;

    CameraPaths(const HybridIntegrator& engine, const PassGather& gather) : m_e(engine), m_gather(gather) {}

    const PortalSet* portals() const { return m_e.m_ctx.portals; }
    // What the segment brings: light the camera sees through delta bounces only, light straight
    // from a source to a surface the camera sees (or through a portal's glass with lobes of its
    // own), a caustic (photons carry it) or light after further bounces.
    Segment segment(const PathState& s) const
    {
        // With caustics disabled there are no photons: the sky through a portal's clear glass is
        // then light sampling's and the BSDF's, as a window's light in the Path Tracer.
        const bool noPhotons = m_e.m_ctx.settings.causticsDisabled;
        Segment g;
        g.leftOut = s.scatterBounces == 1 && s.fromDelta && s.clearChain && !(noPhotons && s.portalChain);
        g.seen = s.scatterBounces == 0;
        g.direct = s.scatterBounces == 1 && (!s.fromDelta || (s.portalChain && !g.leftOut));
        g.countsLights = g.seen || (g.direct ? m_e.lightsDirectly(Source::Lights) : m_e.lightsIndirectly(Source::Lights));
        return g;
    }
    float emitterPdf(const Segment& g, const PathState& s, int light, float t, uint32_t face) const
    {
        // Straight from the first scattering vertex the lights competed with their own samples there.
        if (g.direct && !s.fromDelta)
            return float(m_e.m_lightsSamples) * m_e.lightsPdfHit(light, s.prevP, s.dir, t, face);
        return m_e.m_ctx.lights.pdfHit(light, s.prevP, s.dir, t, face);
    }
    void escape(const Segment& g, const PathState& s, ChannelRgb& out) const { m_e.addEscape(g, s, out); }
    void atSurface(const PathState& s, const SurfaceHit& hit, const Bsdf& bsdf, ChannelRgb& out) const
    {
        if (s.scatterBounces == 0 && bsdf.hasEvaluableLobes())
            m_gather.gather(hit, bsdf, s.travelled, s.throughput, out);
    }
    // Light through clear glass onto the surfaces the camera sees is the photons' part.
    bool leavesClearGlass(const PathState& s) const { return s.scatterBounces == 0 && !m_e.m_ctx.settings.causticsDisabled; }
    // A scattering in the fog: what follows it is light after further bounces.
    bool acceptsFogLight(LightSample& ls) const { return m_e.acceptsIndirect(ls); }
    void nextEvent(const PathState& s, const PortalVertex& v, float uPick, float u1, float u2, LightSample& ls, Sampler& sampler,
                   ChannelRgb& out, uint64_t& rays) const
    {
        if (s.scatterBounces == 0)
            m_e.directLight(v, uPick, u1, u2, sampler, out, rays);
        else
            m_e.indirectLight(v, uPick, u1, u2, ls, sampler, out, rays);
    }

private:
    const HybridIntegrator& m_e;
    const PassGather& m_gather;
};

void HybridIntegrator::trace(const CameraRay& camRay, float px, float py, Sampler& sampler, PixelSample& out,
                             uint64_t& rays) const
{
    const PassGather gather(m_map, m_passRadius, footprintAt(m_camera, px, py));
    tracePath(m_ctx, CameraPaths(*this, gather), camRay, sampler, out, rays);
}

}  // namespace kycore
