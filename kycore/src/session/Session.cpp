#include "kycore/Session.h"

#include "integrators/CameraModel.h"
#include "integrators/Guiding.h"
#include "integrators/HybridIntegrator.h"
#include "integrators/Medium.h"
#include "integrators/PathIntegrator.h"
#include "integrators/StandardIntegrator.h"
#include "lights/PortalSet.h"
#include "kycore/RayRecorder.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/task_arena.h>

#include <array>
#include <condition_variable>
#include <limits>
#include <vector>
#include <mutex>

#include <chrono>

namespace kycore {

namespace {

// A multiple of the packet width of 8 in renderPass(), so a row of a full tile splits into two
// full packets.
constexpr int kTileSize = 16;

uint64_t nowMs()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch()).count());
}

// The Standard engine's ambient term: the level's share (0.25, 0.5, 1 for low, medium, high)
// times the multiplier of the light that reaches the points where it stands in, surveyed with
// the path tracer before the first pass.
ChannelRgb ambientRadiance(const RenderContext& ctx, const CameraModel& camera, int width, int height, uint64_t& rays)
{
    const RenderSettings& s = ctx.settings;
    float k = 0.0f;
    switch (s.ambient) {
    case AmbientLevel::Off: return {};
    case AmbientLevel::Low: k = 0.25f; break;
    case AmbientLevel::Medium: k = 0.5f; break;
    case AmbientLevel::High: k = 1.0f; break;
    }
    const float scale = k * std::max(0.0f, s.ambientMultiplier);
    if (!(scale > 0.0f))
        return {};
    // A path per four pixels, between 1024 and 16384 of them.
    const int samples = std::clamp(width * height / 4, 1024, 16384);
    const ChannelRgb surveyed = StandardIntegrator::surveyAmbient(ctx, camera, width, height, samples, rays);
    ChannelRgb a;
    a.addScaled(surveyed, Rgb(scale));
    return a;
}

// A sample into the film, with the denoiser's features when they are recorded.
void addToFilm(Film& film, int x, int y, const PixelSample& ps, bool features)
{
    if (features)
        film.addSample(x, y, ps.radiance, ps.alpha, ps.features);
    else
        film.addSample(x, y, ps.radiance, ps.alpha);
}

}  // namespace

// One pass's tiles as the workers take them: the rows of tiles still to finish, the tiles not
// yet taken, and whether the workers are through with it.
struct PassWork {
    int pass = 0;
    std::vector<std::atomic<int>> bandRemaining;  // tiles left per row of tiles
    std::atomic<int> untaken{0};
    std::mutex mutex;
    std::condition_variable wake;
    bool finished = false;
};

// A tile of a pass rendered while the pass before was still being reported: its samples wait
// here, so that the film holds exactly the reported passes while the report runs.
struct HeldTile {
    int tile = -1;
    std::vector<PixelSample> samples;  // row by row over the tile
};

struct PassContext {
    const RenderContext* ctx;
    const CameraModel* camera;
    Film* film;
    int x0, y0, x1, y1;
    int tilesX, tiles, bands;
    int firstPass;
    tbb::task_arena* arena;
    HybridIntegrator* hybrid;  // engine 4: the photons of the pass
    // Passes alternate between two records. Workers that find no tile of the current pass left
    // start on the next one (but no further), so the end of a pass does not idle them.
    std::array<PassWork, 2>* work;
    std::atomic<int>* started;   // the last pass handed to the workers
    std::atomic<int>* consumed;  // the last pass the controller has seen through (its record is free)
    std::atomic<int>* reported;  // the last pass whose end has been reported
    std::atomic<int>* dropAfter; // tiles of later passes are not rendered or kept (a stop)
    int lastAllowed;             // no pass beyond it starts (the pass limit)
    std::mutex* heldMutex;
    std::vector<HeldTile>* held;
    std::mutex* startMutex;      // a pass starts, or a stop drops it, one at a time
};

Session::Session(SessionSetup setup) : m_setup(std::move(setup)) {}

Session::~Session()
{
    stop();
}

void Session::start()
{
    if (isRunning())
        return;
    // A run that ended by itself leaves its thread joinable, and assigning to a joinable
    // std::thread calls std::terminate. The join also ensures that the old run no longer writes
    // the fields reset below.
    if (m_thread.joinable())
        m_thread.join();
    m_cancel.store(false);
    m_failure.clear();
    m_running.store(true, std::memory_order_release);
    m_thread = std::thread([this] { run(); });
}

void Session::stop()
{
    m_cancel.store(true);
    // Callbacks run on the controller thread and may call stop(). A thread cannot join itself, so
    // then only the flag is set and the run winds down after the callback returns.
    if (m_thread.joinable() && std::this_thread::get_id() != m_thread.get_id())
        m_thread.join();
}

void Session::wait()
{
    if (m_thread.joinable() && std::this_thread::get_id() != m_thread.get_id())
        m_thread.join();
}

uint32_t Session::elapsedMs() const
{
    // The base is the film's time before this run. The time since the run began is added only
    // while it lasts, because finish() folds it into the base.
    uint64_t e = m_baseElapsedMs.load(std::memory_order_relaxed);
    if (isRunning())
        e += nowMs() - m_runStartMs.load(std::memory_order_relaxed);
    return uint32_t(e);
}

void Session::renderTile(int pass, int t, PassContext& pc, HeldTile* hold)
{
    const RenderContext& ctx = *pc.ctx;
    const int width = pc.film->width();
    const bool standard = ctx.settings.engine == Engine::Standard;
    const int tx0 = pc.x0 + (t % pc.tilesX) * kTileSize;
    const int ty0 = pc.y0 + (t / pc.tilesX) * kTileSize;
    const int tx1 = std::min(pc.x1, tx0 + kTileSize);
    const int ty1 = std::min(pc.y1, ty0 + kTileSize);
    // A tile finished before an interrupted pass keeps its sample; do not repeat it (only the
    // first pass of a run can meet one).
    if (pass == pc.firstPass && int(pc.film->sampleCount(tx0, ty0)) >= pass)
        return;
    if (hold)
        hold->samples.assign(size_t(tx1 - tx0) * size_t(ty1 - ty0), PixelSample{});
    uint64_t rays = 0;
    GuidedPath::setPass(pass);
    const bool lens = pc.camera->usesLens();
    const Sampler::PassKey key = Sampler::passKey(uint32_t(pass - 1), ctx.settings.seed);
    // Camera rays of up to eight neighbouring pixels are traced together as one packet.
    constexpr int kPacket = 8;
    for (int y = ty0; y < ty1; ++y)
        for (int x0 = tx0; x0 < tx1; x0 += kPacket) {
            const int n = std::min(kPacket, tx1 - x0);
            Sampler samplers[kPacket] = {Sampler(0, key), Sampler(0, key), Sampler(0, key), Sampler(0, key),
                                         Sampler(0, key), Sampler(0, key), Sampler(0, key), Sampler(0, key)};
            CameraRay camRays[kPacket];
            bool generated[kPacket] = {};
            float jitter[kPacket][2] = {};
            alignas(32) RTCRayHit8 packet;
            alignas(32) int valid[kPacket];
            for (int i = 0; i < kPacket; ++i) {
                valid[i] = 0;
                packet.hit.geomID[i] = RTC_INVALID_GEOMETRY_ID;
                packet.hit.instID[0][i] = RTC_INVALID_GEOMETRY_ID;
                if (i >= n)
                    continue;
                const int x = x0 + i;
                samplers[i] = Sampler(uint32_t(y) * uint32_t(width) + uint32_t(x), key);
                float jx, jy, lu = 0.5f, lv = 0.5f;
                samplers[i].next2D(jx, jy);
                jitter[i][0] = jx;
                jitter[i][1] = jy;
                if (lens)
                    samplers[i].next2D(lu, lv);
                else
                    samplers[i].skip2D();
                generated[i] = pc.camera->generate(float(x) + jx, float(y) + jy, lu, lv, camRays[i]);
                if (!generated[i])
                    continue;
                const CameraRay& r = camRays[i];
                packet.ray.org_x[i] = r.origin.x;
                packet.ray.org_y[i] = r.origin.y;
                packet.ray.org_z[i] = r.origin.z;
                packet.ray.dir_x[i] = r.direction.x;
                packet.ray.dir_y[i] = r.direction.y;
                packet.ray.dir_z[i] = r.direction.z;
                packet.ray.tnear[i] = r.tMin;
                packet.ray.tfar[i] = r.tMax;
                packet.ray.time[i] = 0.0f;
                packet.ray.mask[i] = 1u;  // camera rays
                packet.ray.id[i] = unsigned(i);
                packet.ray.flags[i] = 0;
                valid[i] = -1;
                ++rays;
                if (ctx.settings.rayRecorder)
                    ctx.settings.rayRecorder->record({{r.origin.x, r.origin.y, r.origin.z},
                                                      {r.direction.x, r.direction.y, r.direction.z}, r.tMin, r.tMax, 1u, false});
            }
            RTCIntersectContext ic;
            rtcInitIntersectContext(&ic);
            ic.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
            rtcIntersect8(valid, ctx.accel.rtcScene(), &ic, &packet);
            for (int i = 0; i < n; ++i)
                ctx.accel.prefetchFace(packet.hit.geomID[i], packet.hit.instID[0][i], packet.hit.geomID[i], packet.hit.primID[i]);
            if (!hold)
                pc.film->prefetch(x0, y, n);
            for (int i = 0; i < n; ++i) {
                PixelSample ps;
                ps.featuresRecorded = !ctx.settings.featureBuffers;
                if (generated[i]) {
                    RTCRayHit first;
                    first.ray.tfar = packet.ray.tfar[i];
                    first.ray.mask = packet.ray.mask[i];  // a ray passing a hole goes on with it
                    first.hit.Ng_x = packet.hit.Ng_x[i];
                    first.hit.Ng_y = packet.hit.Ng_y[i];
                    first.hit.Ng_z = packet.hit.Ng_z[i];
                    first.hit.u = packet.hit.u[i];
                    first.hit.v = packet.hit.v[i];
                    first.hit.primID = packet.hit.primID[i];
                    first.hit.geomID = packet.hit.geomID[i];
                    first.hit.instID[0] = packet.hit.instID[0][i];
                    camRays[i].traced = &first;
                    if (standard)
                        StandardIntegrator::trace(ctx, camRays[i], samplers[i], ps, rays);
                    else if (pc.hybrid)
                        pc.hybrid->trace(camRays[i], float(x0 + i) + jitter[i][0], float(y) + jitter[i][1], samplers[i], ps, rays);
                    else
                        PathIntegrator::trace(ctx, camRays[i], samplers[i], ps, rays);
                }
                // A sample that went wrong numerically is dropped, not smeared. The sum of
                // all components is finite unless one of them is not (or they overflow).
                float total = 0.0f;
                for (const Rgb& c : ps.radiance.channel)
                    total += c.r + c.g + c.b;
                if (!std::isfinite(total)) [[unlikely]]
                    for (Rgb& c : ps.radiance.channel)
                        if (!std::isfinite(c.r) || !std::isfinite(c.g) || !std::isfinite(c.b))
                            c = Rgb();
                FeatureSample& f = ps.features;
                if (!std::isfinite(f.albedo.r + f.albedo.g + f.albedo.b + f.normal.x + f.normal.y + f.normal.z + f.depth)) [[unlikely]]
                    f = FeatureSample();
                if (hold)
                    hold->samples[size_t(y - ty0) * size_t(tx1 - tx0) + size_t(x0 + i - tx0)] = ps;
                else
                    addToFilm(*pc.film, x0 + i, y, ps, ctx.settings.featureBuffers);
            }
        }
    m_rays.fetch_add(rays, std::memory_order_relaxed);
}

void Session::commitHeld(const HeldTile& h, PassContext& pc)
{
    const int tx0 = pc.x0 + (h.tile % pc.tilesX) * kTileSize;
    const int ty0 = pc.y0 + (h.tile / pc.tilesX) * kTileSize;
    const int tx1 = std::min(pc.x1, tx0 + kTileSize);
    for (size_t k = 0; k < h.samples.size(); ++k) {
        const int x = tx0 + int(k % size_t(tx1 - tx0)), y = ty0 + int(k / size_t(tx1 - tx0));
        addToFilm(*pc.film, x, y, h.samples[k], pc.ctx->settings.featureBuffers);
    }
}

void Session::tileDone(int pass, int t, PassContext& pc)
{
    PassWork& w = (*pc.work)[size_t(pass & 1)];
    if (w.bandRemaining[size_t(t / pc.tilesX)].fetch_sub(1, std::memory_order_acq_rel) == 1) {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.wake.notify_one();
    }
}

void Session::startPass(int pass, PassContext& pc)
{
    PassWork& w = (*pc.work)[size_t(pass & 1)];
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.pass = pass;
        w.finished = false;
        for (auto& b : w.bandRemaining)
            b.store(pc.tilesX, std::memory_order_relaxed);
        w.untaken.store(pc.tiles, std::memory_order_relaxed);
    }
    // Publishes everything written above to the workers in a way the thread sanitizer can see
    // (the schedulers' own hand-over happens inside uninstrumented libraries).
    m_dispatch.fetch_add(1, std::memory_order_release);
    pc.arena->enqueue([this, pass, &pc, &w] {
        (void)m_dispatch.load(std::memory_order_acquire);
        tbb::parallel_for(tbb::blocked_range<int>(0, pc.tiles, 1), [&](const tbb::blocked_range<int>& r) {
            (void)m_dispatch.load(std::memory_order_acquire);
            setFlushToZero();
            for (int t = r.begin(); t < r.end(); ++t) {
                // The last tile taken: idle workers may go on into the next pass.
                if (w.untaken.fetch_sub(1, std::memory_order_acq_rel) == 1)
                    tryStartPass(pass + 1, pc);
                if (m_cancel.load(std::memory_order_relaxed) || pass > pc.dropAfter->load(std::memory_order_acquire)) {
                    tileDone(pass, t, pc);
                    continue;
                }
                if (pc.reported->load(std::memory_order_acquire) >= pass - 1) {
                    renderTile(pass, t, pc, nullptr);
                    tileDone(pass, t, pc);
                    continue;
                }
                // The pass before is still being reported: hold the samples until it is.
                HeldTile h;
                h.tile = t;
                renderTile(pass, t, pc, &h);
                std::unique_lock<std::mutex> lock(*pc.heldMutex);
                if (pc.reported->load(std::memory_order_acquire) < pass - 1) {
                    pc.held->push_back(std::move(h));
                    continue;  // the controller adds it and counts it done
                }
                lock.unlock();
                if (pass <= pc.dropAfter->load(std::memory_order_acquire))
                    commitHeld(h, pc);
                tileDone(pass, t, pc);
            }
        });
        std::lock_guard<std::mutex> lock(w.mutex);
        w.finished = true;
        w.wake.notify_one();
    });
}

void Session::tryStartPass(int pass, PassContext& pc)
{
    // Not beyond the limit or a stop, never for the Hybrid engine (its photons come first), and
    // only once the controller is through with the record the pass takes.
    if (pc.hybrid || pass > pc.lastAllowed || m_cancel.load(std::memory_order_relaxed))
        return;
    // Nor before the guide has learnt from the pass before, when it does.
    if (pc.ctx->guide && pc.ctx->guide->renewsAfter(pass - 1))
        return;
    {
        std::lock_guard<std::mutex> lock(*pc.startMutex);
        if (pass > pc.dropAfter->load(std::memory_order_acquire) || pc.consumed->load(std::memory_order_acquire) < pass - 2 ||
            pc.started->load(std::memory_order_acquire) != pass - 1)
            return;
        pc.started->store(pass, std::memory_order_release);
    }
    startPass(pass, pc);
}

bool Session::renderPass(int pass, PassContext& pc)
{
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(*pc.startMutex);
        if (pc.started->load(std::memory_order_acquire) < pass) {
            pc.started->store(pass, std::memory_order_release);
            start = true;
        }
    }
    if (start)
        startPass(pass, pc);
    PassWork& w = (*pc.work)[size_t(pass & 1)];
    const int bands = pc.bands;

    // This controller thread waits and reports rows as the bands (rows of tiles) finish in
    // order from the bottom.
    int reported = 0;
    auto readyBands = [&] {
        int ready = reported;
        while (ready < bands && w.bandRemaining[size_t(ready)].load(std::memory_order_acquire) == 0)
            ++ready;
        return ready;
    };
    std::unique_lock<std::mutex> lock(w.mutex);
    for (;;) {
        w.wake.wait_for(lock, std::chrono::milliseconds(100), [&] {
            const int r = readyBands();
            return (w.finished && w.pass == pass) || (r > reported && r < bands);
        });
        const int ready = readyBands();
        if (w.finished && w.pass == pass) {
            // Rows finished since the last report are reported before the pass ends.
            if (ready > reported && !m_cancel.load(std::memory_order_relaxed) && m_setup.notify) {
                lock.unlock();
                m_setup.notify({ProgressRows, elapsedMs(), pass, std::min(pc.y1 - pc.y0, ready * kTileSize)});
                lock.lock();
            }
            break;
        }
        if (ready > reported && ready < bands) {
            reported = ready;
            if (m_cancel.load(std::memory_order_relaxed))
                continue;
            lock.unlock();
            if (m_setup.notify)
                m_setup.notify({ProgressRows, elapsedMs(), pass, std::min(pc.y1 - pc.y0, ready * kTileSize)});
            lock.lock();
        }
    }
    lock.unlock();
    // The guide's records of the pass are kept before the pass after next may start.
    if (pc.ctx->guide)
        pc.ctx->guide->passEnded(pass);
    pc.consumed->store(pass, std::memory_order_release);
    return !m_cancel.load(std::memory_order_relaxed);
}

void Session::passReported(int pass, PassContext& pc)
{
    // The next pass's held tiles go into the film now, and its later tiles straight there.
    std::vector<HeldTile> held;
    {
        std::lock_guard<std::mutex> lock(*pc.heldMutex);
        pc.reported->store(pass, std::memory_order_release);
        held.swap(*pc.held);
    }
    for (const HeldTile& h : held) {
        commitHeld(h, pc);
        tileDone(pass + 1, h.tile, pc);
    }
}

void Session::stopAfter(int pass, PassContext& pc)
{
    // Later passes are dropped; a pass the workers went on into is waited for, its held tiles
    // discarded, so the film holds exactly the passes reported.
    int started;
    {
        std::lock_guard<std::mutex> lock(*pc.startMutex);
        pc.dropAfter->store(pass, std::memory_order_release);
        started = pc.started->load(std::memory_order_acquire);
    }
    for (int q = pass + 1; q <= started; ++q) {
        PassWork& w = (*pc.work)[size_t(q & 1)];
        std::unique_lock<std::mutex> lock(w.mutex);
        w.wake.wait(lock, [&] { return w.finished && w.pass == q; });
    }
    std::lock_guard<std::mutex> lock(*pc.heldMutex);
    pc.held->clear();
    // The dropped passes taught the guide nothing.
    if (pc.ctx->guide)
        pc.ctx->guide->dropPending();
}

void Session::run()
{
    Film& film = *m_setup.film;
    m_baseElapsedMs.store(film.elapsedMs());
    m_runStartMs.store(nowMs());
    auto notify = [&](int kind, int pass, int scanline) {
        return m_setup.notify ? m_setup.notify({kind, elapsedMs(), pass, scanline}) : 1;
    };
    auto finish = [&] {
        film.setElapsedMs(m_baseElapsedMs.load() + (nowMs() - m_runStartMs.load()));
        m_baseElapsedMs.store(film.elapsedMs());
        m_running.store(false, std::memory_order_release);
    };

    const int firstPass = film.passes() + 1;
    m_currentPass.store(firstPass);
    notify(ProgressBegin, firstPass, 0);
    const Scene* scene = m_setup.scene.get();
    if (!scene || !scene->committed()) {
        m_failure = "the scene is not ready to render";
        notify(ProgressFailure, firstPass, 0);
        finish();
        return;
    }
    if (film.width() != m_setup.image.width || film.height() != m_setup.image.height) {
        m_failure = "the film does not match the image size";
        notify(ProgressFailure, firstPass, 0);
        finish();
        return;
    }

    const Vec3 extent = scene->boundsMax() - scene->boundsMin();
    const float radius = std::max(0.5f * length(extent), 1e-3f);
    const LightSet lights(*scene, radius, LightSet::kAreaLightLoopLimit, m_setup.settings.lightSelection,
                          m_setup.settings.emitterSampling);
    RenderContext ctx{*scene, scene->accel(), lights, m_setup.settings, radius, {}, nullptr};
    const PortalSet portals(ctx, m_setup.settings.portalChoice);
    if (!portals.empty() && lights.environmentIndex() >= 0)
        ctx.portals = &portals;
    // The fog fills the scene's bounds and reaches the camera.
    const Vec3& eye = m_setup.camera.position;
    const Medium fog(scene->fog(), minVec(scene->boundsMin(), eye), maxVec(scene->boundsMax(), eye));
    if (fog.active())
        ctx.medium = &fog;
    const CameraModel camera(m_setup.camera, film.width(), film.height());
    if (m_setup.settings.engine == Engine::Standard) {
        uint64_t rays = 0;
        ctx.ambientRadiance = ambientRadiance(ctx, camera, film.width(), film.height(), rays);
        m_rays.fetch_add(rays, std::memory_order_relaxed);
    }

    // The path tracer's guide, over the scene's bounds and the camera. It pays where daylight
    // comes in through openings and off sunlit patches; a room lit by its own lamps alone is
    // served as well by light sampling, and the guide's cost is a larger share of its passes.
    // A resumed render goes on with the guide its film kept.
    std::shared_ptr<PathGuide> guide;
    if (m_setup.settings.engine == Engine::PathTracer && m_setup.settings.pathGuiding && lights.environmentIndex() >= 0) {
        const Vec3 lo = minVec(scene->boundsMin(), eye), hi = maxVec(scene->boundsMax(), eye);
        const Vec3 margin = (hi - lo) * 1e-3f + Vec3(1e-3f, 1e-3f, 1e-3f);
        auto kept = std::static_pointer_cast<PathGuide>(film.engineState());
        if (kept && kept->continues(scene, lo - margin, hi + margin, film.passes()))
            guide = std::move(kept);
        else
            guide = std::make_shared<PathGuide>(lo - margin, hi + margin, firstPass, scene);
        ctx.guide = guide.get();
    }
    film.setEngineState(guide);

    PassContext pc{};
    pc.ctx = &ctx;
    pc.camera = &camera;
    pc.film = &film;
    const ImageSize& img = m_setup.image;
    if (img.hasRegion()) {
        pc.x0 = std::clamp(img.regionX0, 0, film.width());
        pc.x1 = std::clamp(img.regionX1, 0, film.width());
        pc.y0 = std::clamp(img.regionY0, 0, film.height());
        pc.y1 = std::clamp(img.regionY1, 0, film.height());
    } else {
        pc.x0 = pc.y0 = 0;
        pc.x1 = film.width();
        pc.y1 = film.height();
    }
    pc.tilesX = std::max(1, (pc.x1 - pc.x0 + kTileSize - 1) / kTileSize);
    pc.bands = (pc.y1 - pc.y0 + kTileSize - 1) / kTileSize;
    pc.tiles = pc.bands * pc.tilesX;
    pc.firstPass = firstPass;
    const int hardware = tbb::info::default_concurrency();
    const int threads = std::max(1, m_setup.settings.maxThreads > 0 ? m_setup.settings.maxThreads : hardware);
    // The arena's work runs on workers only (the controller waits), so the worker pool must
    // hold every thread asked for, even on a machine with fewer cores.
    static tbb::global_control pool(tbb::global_control::max_allowed_parallelism, std::max(hardware, 64) + 1);
    tbb::task_arena arena(threads, 0);
    pc.arena = &arena;
    std::array<PassWork, 2> work;
    for (PassWork& w : work)
        w.bandRemaining = std::vector<std::atomic<int>>(size_t(pc.bands));
    std::atomic<int> started{firstPass - 1}, consumed{firstPass - 1}, reportedPass{firstPass - 1};
    std::atomic<int> dropAfter{std::numeric_limits<int>::max()};
    std::mutex heldMutex, startMutex;
    std::vector<HeldTile> held;
    pc.startMutex = &startMutex;
    pc.work = &work;
    pc.started = &started;
    pc.consumed = &consumed;
    pc.reported = &reportedPass;
    pc.dropAfter = &dropAfter;
    pc.lastAllowed = m_setup.stopAtPass > 0 ? m_setup.stopAtPass : std::numeric_limits<int>::max();
    pc.heldMutex = &heldMutex;
    pc.held = &held;

    std::unique_ptr<HybridIntegrator> hybrid;
    if (m_setup.settings.engine == Engine::Hybrid)
        hybrid = std::make_unique<HybridIntegrator>(ctx, camera, m_setup.camera, film.width(), film.height(),
                                                    (scene->boundsMin() + scene->boundsMax()) * 0.5f, radius);
    pc.hybrid = hybrid.get();

    for (int pass = firstPass;; ++pass) {
        m_currentPass.store(pass);
        if (hybrid) {
            // The photon phase runs on the arena's workers too; the controller waits.
            std::mutex mutex;
            std::condition_variable done;
            bool finished = false;
            uint64_t rays = 0;
            m_dispatch.fetch_add(1, std::memory_order_release);
            arena.enqueue([&] {
                (void)m_dispatch.load(std::memory_order_acquire);
                setFlushToZero();
                hybrid->preparePass(pass, m_cancel, rays);
                std::lock_guard<std::mutex> lock(mutex);
                finished = true;
                done.notify_one();
            });
            std::unique_lock<std::mutex> lock(mutex);
            done.wait(lock, [&] { return finished; });
            m_rays.fetch_add(rays, std::memory_order_relaxed);
        }
        if (!renderPass(pass, pc)) {
            stopAfter(pass, pc);
            break;
        }
        // Every tile of the pass is done and the next has not started.
        if (guide && guide->renewsAfter(pass))
            guide->renew(pass);
        const std::string err = scene->accel().lastError();
        if (!err.empty()) {
            stopAfter(pass, pc);
            m_failure = err;
            notify(ProgressFailure, pass, 0);
            break;
        }
        film.setPasses(pass);
        if (guide)
            guide->setPassesDone(pass);
        film.setElapsedMs(m_baseElapsedMs.load() + (nowMs() - m_runStartMs.load()));
        const int answer = notify(ProgressPassEnd, pass, pc.y1 - pc.y0);
        if (answer == 0 || m_cancel.load() || (m_setup.stopAtPass > 0 && pass >= m_setup.stopAtPass)) {
            stopAfter(pass, pc);
            break;
        }
        passReported(pass, pc);
    }
    finish();
}

}  // namespace kycore
