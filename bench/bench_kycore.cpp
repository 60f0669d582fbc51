// The render kernel's performance: traced rays per second over raw Embree rtcIntersect1 /
// rtcOccluded1 throughput on the same geometry and threads, pass rate from 1 to 4 threads,
// film memory, and heap allocations during a running pass (should be 0).
// Prints absolute figures next to machine-independent ratios.
#include "CornellBox.h"
#include "kycore/ConstantEnvironment.h"
#include "kycore/Film.h"
#include "kycore/RayRecorder.h"
#include "kycore/Session.h"

#include <embree3/rtcore.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <ctime>
#include <random>
#include <string>
#include <vector>

// Counting replacements of the global allocation functions; GCC cannot see that the inlined
// malloc and free pair up and warns about a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Counts calls from all threads, not bytes, and is not lowered when memory is freed. Readers take
// the difference of two readings.
std::atomic<long> gAllocations{0};
}

void* operator new(std::size_t size)
{
    // Relaxed order is enough, since the counter guards no other data and only its total matters.
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, so a request for zero bytes
    // asks for one.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The array forms forward to the single-object forms, so each allocation is counted once.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // The nothrow form passes malloc's null on to the caller instead of throwing.
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// The deletes have to be replaced together with the news, because this memory comes from malloc
// and must go back through free. Deleting a null pointer is harmless, as free ignores null.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace kycore;

namespace {

// The steady clock has an arbitrary zero, so a single value means nothing; subtract two of them.
double nowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Processor time of every thread of the process, seconds: on a loaded machine it counts only the
// time the threads actually ran.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

using cornell::boxCamera;
using cornell::cornellBox;

// The fields cover different spans: rays counts every pass including the warm-up, while the times
// and allocations cover just the timed passes. Callers therefore scale rays by passes / (passes +
// 1) before forming a rate.
struct RunResult {
    double seconds = 0;
    double cpuSeconds = 0;
    uint64_t rays = 0;
    int passes = 0;
    long allocationsInPasses = 0;
};

// Renders passes + 1 passes and measures the last ones from inside the progress callback, so
// session start-up and the first pass stay out of the figures. With passes = 0 a single pass runs
// and both callback branches fire on it, so the times are close to zero and only the recorder's
// content is of use.
RunResult renderRun(std::shared_ptr<const Scene> scene, int w, int h, int threads, int passes, Engine engine = Engine::PathTracer,
                    RayRecorder* recorder = nullptr)
{
    auto film = std::make_shared<Film>(w, h, 1);
    SessionSetup setup;
    setup.scene = scene;
    setup.camera = boxCamera();
    setup.image.width = w;
    setup.image.height = h;
    setup.settings.engine = engine;
    setup.settings.maxThreads = threads;
    setup.settings.maxBounces = 8;
    setup.settings.rayRecorder = recorder;
    setup.film = film;
    setup.stopAtPass = passes + 1;
    RunResult r;
    double start = 0, cpuStart = 0;
    long allocStart = 0;
    // The callback captures locals of this function by reference, so the function must not return
    // before wait() has finished.
    setup.notify = [&](const RenderProgress& p) {
        // Pass 1 warms up; time passes 2..passes+1.
        if (p.kind == ProgressPassEnd && p.pass == 1) {
            start = nowSeconds();
            cpuStart = cpuSeconds();
            // Taken at the end of pass 1, so whatever the session allocates while setting up or
            // warming up is not charged to the running passes.
            allocStart = gAllocations.load();
        }
        if (p.kind == ProgressPassEnd && p.pass == passes + 1) {
            r.seconds = nowSeconds() - start;
            r.cpuSeconds = cpuSeconds() - cpuStart;
            r.allocationsInPasses = gAllocations.load() - allocStart;
        }
        // A nonzero result lets the render go on; stopAtPass ends it.
        return 1;
    };
    Session session(std::move(setup));
    session.start();
    session.wait();
    r.rays = session.raysCast();
    r.passes = passes;
    return r;
}

// The meshes as one Embree scene of the device, built at high quality and committed.
RTCScene embreeScene(RTCDevice device, const std::vector<Mesh>& meshes)
{
    // The caller owns the returned scene and must release it before the device. Both raw Embree
    // measurements build their scene here, so they trace the same structure.
    RTCScene scene = rtcNewScene(device);
    rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_HIGH);
    for (const Mesh& m : meshes) {
        RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        // Embree owns this buffer. The stride of 12 bytes is three packed floats, and copying
        // component by component keeps this independent of how Vec3 is laid out.
        auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 12, m.positions.size()));
        for (size_t i = 0; i < m.positions.size(); ++i) {
            v[3 * i] = m.positions[i].x;
            v[3 * i + 1] = m.positions[i].y;
            v[3 * i + 2] = m.positions[i].z;
        }
        auto* idx = static_cast<unsigned*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 12, m.triangleCount()));
        // The buffer holds three indices per triangle, so m.indices must not be longer than 3 x
        // triangleCount().
        std::copy(m.indices.begin(), m.indices.end(), idx);
        rtcCommitGeometry(g);
        rtcAttachGeometry(scene, g);
        // The scene keeps its own reference once the geometry is attached, so dropping this one
        // leaves the scene as the sole holder.
        rtcReleaseGeometry(g);
    }
    // Builds the acceleration structure; rays may be traced only after this.
    rtcCommitScene(scene);
    return scene;
}

// Raw Embree on the same triangles: camera rays, diffuse bounce rays and shadow rays.
double rawEmbreeRaysPerSecond(const std::vector<Mesh>& meshes, int w, int h, int threads, uint64_t& raysOut,
                              double& raysPerCpuSecond)
{
    RTCDevice device = rtcNewDevice(nullptr);
    RTCScene scene = embreeScene(device, meshes);

    // Ray set: per pixel a camera ray, then 3 bounce rays and 4 shadow rays from random points.
    struct R { float o[3], d[3], tfar; bool shadow; };
    std::vector<R> rays;
    // The fixed seed gives the same rays on every call, so rounds differ only in timing.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const Camera cam = boxCamera();
    const float tanHalf = std::tan(0.5f * cam.fieldOfViewRadians);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Maps the pixel centre to the image plane: at w = 640, x = 0 gives -0.998 x tanHalf
            // and x = 639 gives +0.998 x tanHalf. The factor h / w on sy keeps pixels square.
            const float sx = (2.0f * (x + 0.5f) / w - 1.0f) * tanHalf, sy = (2.0f * (y + 0.5f) / h - 1.0f) * tanHalf * h / w;
            Vec3 d = normalize(Vec3(sx, 1.0f, sy));
            rays.push_back({{cam.position.x, cam.position.y, cam.position.z}, {d.x, d.y, d.z}, 1e30f, false});
            for (int k = 0; k < 3; ++k) {
                // Start points stay 0.05 inside a room spanning -1 to 1 in x and y and 0 to 2 in
                // z, so none lies on an outer wall.
                const Vec3 p(u(rng) * 1.9f - 0.95f, u(rng) * 1.9f - 0.95f, u(rng) * 1.9f + 0.05f);
                // A uniform z with a uniform angle gives directions spread evenly over the sphere;
                // z = 0.6, for example, leaves a radius of 0.8 for x and y.
                const float z = 2 * u(rng) - 1, phi = 2 * kPi * u(rng), rr = std::sqrt(1 - z * z);
                rays.push_back({{p.x, p.y, p.z}, {rr * std::cos(phi), rr * std::sin(phi), z}, 1e30f, false});
            }
            for (int k = 0; k < 4; ++k) {
                const Vec3 p(u(rng) * 1.9f - 0.95f, u(rng) * 1.9f - 0.95f, u(rng) * 1.9f + 0.05f);
                // A random point in a square of side 0.5 just below the ceiling, so the shadow
                // rays converge as they would towards a lamp there.
                const Vec3 l(-0.25f + 0.5f * u(rng), -0.25f + 0.5f * u(rng), 1.99f);
                const Vec3 dl = l - p;
                const float len = length(dl);
                const Vec3 dn = dl / len;
                // The ray ends at 99.9 % of the distance, 1.998 for a length of 2, so a surface at
                // the target itself does not count as a blocker.
                rays.push_back({{p.x, p.y, p.z}, {dn.x, dn.y, dn.z}, len * 0.999f, true});
            }
        }
    // Limits the parallel loop to the given number of threads, to match the render it is compared
    // with.
    tbb::task_arena arena(threads);
    std::atomic<uint64_t> hits{0};
    // The clocks start after the scene build and the ray generation, so just the tracing is timed.
    const double t0 = nowSeconds(), c0 = cpuSeconds();
    const int repeat = 3;
    arena.execute([&] {
        for (int rep = 0; rep < repeat; ++rep)
            tbb::parallel_for(tbb::blocked_range<size_t>(0, rays.size(), 4096), [&](const tbb::blocked_range<size_t>& r) {
                RTCIntersectContext ctx;
                rtcInitIntersectContext(&ctx);
                // Hits are summed per block and added to the shared atomic once, so threads do not
                // contend for it on every ray.
                uint64_t local = 0;
                for (size_t i = r.begin(); i < r.end(); ++i) {
                    const R& q = rays[i];
                    if (q.shadow) {
                        RTCRay ray{q.o[0], q.o[1], q.o[2], 0.0f, q.d[0], q.d[1], q.d[2], 0.0f, q.tfar, 0xFFFFFFFFu, 0, 0};
                        rtcOccluded1(scene, &ctx, &ray);
                        // rtcOccluded1 reports a hit by setting tfar to minus infinity, so the
                        // sign is the answer.
                        local += ray.tfar < 0.0f;
                    } else {
                        RTCRayHit rh{};
                        rh.ray = {q.o[0], q.o[1], q.o[2], 0.0f, q.d[0], q.d[1], q.d[2], 0.0f, q.tfar, 0xFFFFFFFFu, 0, 0};
                        // Has to be set before the call: Embree leaves geomID untouched on a miss,
                        // and the test below relies on that.
                        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
                        rtcIntersect1(scene, &ctx, &rh);
                        local += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
                    }
                }
                hits += local;
            });
    });
    const double secs = nowSeconds() - t0;
    // Eight rays per pixel, traced three times: 640 x 360 gives 1,843,200 rays and a total of
    // 5,529,600.
    raysOut = rays.size() * repeat;
    raysPerCpuSecond = double(raysOut) / (cpuSeconds() - c0);
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
    return double(raysOut) / secs;
}

// Raw Embree on exactly the rays a render traced (recorded from one pass), in the order the
// render threads traced them: rtcIntersect1 for every ray that looks for the nearest hit,
// rtcOccluded1 for every shadow ray.
double rawEmbreeSameRaysPerSecond(const std::vector<Mesh>& meshes, const RayRecorder& recorded, int threads,
                                  double& raysPerCpuSecond)
{
    RTCDevice device = rtcNewDevice(nullptr);
    RTCScene scene = embreeScene(device, meshes);
    tbb::task_arena arena(threads);
    std::atomic<uint64_t> hits{0};
    // Uses the rays actually stored, which is the number the rate must be based on.
    const size_t count = recorded.size();
    const int repeat = 3;
    const double t0 = nowSeconds(), c0 = cpuSeconds();
    arena.execute([&] {
        for (int rep = 0; rep < repeat; ++rep)
            tbb::parallel_for(tbb::blocked_range<size_t>(0, count, 4096), [&](const tbb::blocked_range<size_t>& r) {
                RTCIntersectContext ctx;
                rtcInitIntersectContext(&ctx);
                uint64_t local = 0;
                for (size_t i = r.begin(); i < r.end(); ++i) {
                    const RecordedRay& q = recorded[i];
                    // Unlike the synthetic rays, these keep the near distance and mask they were
                    // recorded with, so Embree gets the same query limits as the render.
                    const RTCRay ray{q.origin[0], q.origin[1], q.origin[2], q.tNear, q.direction[0], q.direction[1],
                                     q.direction[2], 0.0f, q.tFar, q.mask, 0, 0};
                    if (q.shadow) {
                        // Works on a copy because rtcOccluded1 writes to the ray's tfar.
                        RTCRay shadow = ray;
                        rtcOccluded1(scene, &ctx, &shadow);
                        local += shadow.tfar < 0.0f;
                    } else {
                        RTCRayHit rh{};
                        rh.ray = ray;
                        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
                        rtcIntersect1(scene, &ctx, &rh);
                        local += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
                    }
                }
                hits += local;
            });
    });
    const double secs = nowSeconds() - t0;
    raysPerCpuSecond = double(count) * repeat / (cpuSeconds() - c0);
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
    return double(count) * repeat / secs;
}

// Takes its argument by value, so sorting leaves the caller's list in order. Five values give the
// third smallest, an even count gives the upper of the two middle ones, and an empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace

// Every ratio is the median of ratios of runs made one right after the other, so that a change
// of the machine's load between two runs hits both sides of a ratio alike. The argument
// "efficiency" or "scaling" runs that part alone.
int main(int argc, char** argv)
{
    // Empty means the whole benchmark. A word skips the parts that do not match it, except the
    // film memory line at the end, which is printed in any case.
    const std::string only = argc > 1 ? argv[1] : "";
    std::vector<Mesh> meshes;
    // The meshes stay here beside the scene because the raw Embree runs build their own scenes
    // from them.
    auto scene = cornellBox(meshes);
    const int threads = 4;
    const int rounds = 5;
    std::printf("bench_kycore: Cornell box, %llu triangles, %d threads, medians of %d rounds\n",
                (unsigned long long)scene->faceCount(), threads, rounds);

    for (const auto& [w, h] : {std::pair{192, 192}, std::pair{1280, 720}}) {
        if (!only.empty())
            break;
        // The large image gets fewer passes and rounds to keep the run short: 4 passes in 3 rounds
        // against 16 passes in 5.
        const int passes = w > 500 ? 4 : 16;
        std::vector<double> pt, st;
        for (int i = 0; i < (w > 500 ? 3 : rounds); ++i) {
            // Seconds for all timed passes become milliseconds for one: 0.16 s over 16 passes is
            // 10 ms.
            pt.push_back(1000.0 * renderRun(scene, w, h, threads, passes).seconds / passes);
            st.push_back(1000.0 * renderRun(scene, w, h, threads, passes, Engine::Standard).seconds / passes);
        }
        std::printf("  %4dx%-4d path tracer: %.2f ms/pass, Standard: %.2f ms/pass\n", w, h, median(pt), median(st));
    }

    // Efficiency against raw Embree: on the very rays of one pass of the render, and on a
    // synthetic set of camera, bounce and shadow rays of the same room.
    if (only.empty() || only == "efficiency") {
        const int w = 640, h = 360, passes = 6;
        // Sized for ten rays per pixel, 2,304,000 here. The report prints both the stored and the
        // offered count, which shows whether the recording is complete.
        RayRecorder recorded(size_t(w) * size_t(h) * 10);
        // Zero timed passes leaves just the first pass, so the recording holds the rays of one
        // pass; the timings are dropped. It is done once and replayed in every round.
        renderRun(scene, w, h, threads, 0, Engine::PathTracer, &recorded);
        std::vector<double> ours, same, synthetic, sameRatios, sameCpuRatios, syntheticRatios, syntheticCpuRatios;
        long allocations = 0;
        for (int i = 0; i < rounds; ++i) {
            const RunResult run = renderRun(scene, w, h, threads, passes);
            // Assumes that passes cast about equally many rays: 7 million over 7 passes counts as
            // 6 million for the 6 timed ones.
            const double timedRays = double(run.rays) * passes / (passes + 1);  // rays of the timed passes
            const double o = timedRays / run.seconds, oCpu = timedRays / run.cpuSeconds;
            double samePerCpu = 0.0, syntheticPerCpu = 0.0;
            const double sr = rawEmbreeSameRaysPerSecond(meshes, recorded, threads, samePerCpu);
            uint64_t syntheticRays = 0;
            const double yr = rawEmbreeRaysPerSecond(meshes, w, h, threads, syntheticRays, syntheticPerCpu);
            ours.push_back(o);
            same.push_back(sr);
            synthetic.push_back(yr);
            sameRatios.push_back(o / sr);
            // Dividing rates per processor second leaves out the time threads spent waiting for a
            // core, so this ratio suffers less from other load than the one on the clock.
            sameCpuRatios.push_back(oCpu / samePerCpu);
            syntheticRatios.push_back(o / yr);
            syntheticCpuRatios.push_back(oCpu / syntheticPerCpu);
            // Keeps the worst round rather than the median, so an allocation in a single round
            // still shows.
            allocations = std::max(allocations, run.allocationsInPasses);
        }
        std::printf("  traced rays: ours %.2f Mrays/s; raw Embree on the same %zu rays %.2f Mrays/s, ratio %.2f "
                    "(target >= 0.5), per processor second %.2f (%zu rays offered)\n",
                    median(ours) / 1e6, recorded.size(), median(same) / 1e6, median(sameRatios), median(sameCpuRatios), recorded.offered());
        std::printf("  raw Embree on synthetic rays of the room %.2f Mrays/s, ratio %.2f, per processor second %.2f\n",
                    median(synthetic) / 1e6, median(syntheticRatios), median(syntheticCpuRatios));
        std::printf("  heap allocations during %d running passes: %ld (target 0)\n", passes, allocations);
    }

    // A render alone, for profilers: the efficiency run's image, 40 passes.
    if (only == "render") {
        // The optional second and third arguments set the number of timed passes and the threads;
        // the defaults are 40 and 4.
        const int n = argc > 2 ? std::atoi(argv[2]) : 40;
        const RunResult run = renderRun(scene, 640, 360, argc > 3 ? std::atoi(argv[3]) : threads, n);
        // The rate uses the timed share of the rays, while rays per path divides all rays by all n
        // + 1 passes and the 230,400 pixels, counting one path per pixel and pass.
        std::printf("  640x360, %d passes: %.3f s, %.2f Mrays/s, %.2f rays per path\n", n, run.seconds,
                    double(run.rays) * n / (n + 1) / run.seconds / 1e6, double(run.rays) / (n + 1) / (640.0 * 360.0));
    }

    // Thread scaling.
    if (only.empty() || only == "scaling") {
        std::vector<double> pps[3], scaling[3];
        // One thread must come first, because its rate is the base for the other counts of the
        // same round.
        const int counts[3] = {1, 2, 4};
        for (int i = 0; i < rounds; ++i) {
            double one = 0.0;
            for (int k = 0; k < 3; ++k) {
                const RunResult r = renderRun(scene, 320, 180, counts[k], 6);
                const double rate = r.passes / r.seconds;
                if (k == 0)
                    one = rate;
                pps[k].push_back(rate);
                // Relative to perfect scaling: 10 passes/s on one thread and 34 on four give 34 /
                // 40 = 0.85. The single-thread entry is 1 by construction.
                scaling[k].push_back(rate / (one * counts[k]));
            }
        }
        for (int k = 0; k < 3; ++k)
            std::printf("  %d thread(s): %.2f passes/s, scaling %.2f of linear (target >= 0.85)\n", counts[k],
                        median(pps[k]), median(scaling[k]));
    }

    // Nothing is rendered here; the film is created just to ask for its size, given in units of
    // 1024 x 1024 bytes.
    const Film film(1920, 1080, 8);
    std::printf("  film 1920x1080, 8 channels: %.1f MB (target <= 400)\n", double(film.memoryBytes()) / (1024.0 * 1024.0));
    return 0;
}
