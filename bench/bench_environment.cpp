// Environment benchmarks: importance against uniform sampling of an HDR with a small bright sun
// (cost per pass and passes to the same error), and the material preview scene under the
// studio probe (passes per second, time to the first finished pass).
#include "kycore/ConstantEnvironment.h"
#include "kycore/SceneEnvironment.h"
#include "kycore/Session.h"

#include "kyobjects/CKyDoc.h"
#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyMesh.h"
#include "kyobjects/CKyRaytraceNotify.h"
#include "kyobjects/CKyView.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

using namespace kycore;
using Clock = std::chrono::steady_clock;

namespace {

// The film is shared so that rmse can still read the pixels once the Session that filled it is
// gone.
struct Run {
    std::shared_ptr<Film> film;
    // Wall time from just before the Session is constructed until wait returns, so start-up is
    // part of it.
    double seconds = 0.0;
    double cpuSeconds = 0.0;  // processor time of the whole process during the render
    // 0.0 also means that no first pass has been recorded yet.
    double firstPassMs = 0.0;
};

// The process clock adds up the time of all threads, so four busy threads gain about 4 s per
// second of wall time. Only the difference of two readings is used.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

// Renders the given number of passes and blocks until they are done. The same film goes to the
// session and into the result.
Run render(std::shared_ptr<const Scene> scene, const Camera& camera, int w, int h, int passes, int threads)
{
    Run run;
    run.film = std::make_shared<Film>(w, h, 1);
    SessionSetup setup;
    setup.scene = std::move(scene);
    setup.camera = camera;
    setup.image.width = w;
    setup.image.height = h;
    setup.settings.engine = Engine::PathTracer;
    setup.settings.maxThreads = threads;
    setup.film = run.film;
    setup.stopAtPass = passes;
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    // The callback holds a reference to run, so run must outlive the session. It does: session is
    // declared later and so destroyed first, and wait returns before the remaining fields are
    // written. Returning 1 lets the render go on; stopAtPass ends it.
    setup.notify = [&run, start](const RenderProgress& p) {
        if (p.pass == 1 && run.firstPassMs == 0.0 && p.kind == ProgressPassEnd)
            run.firstPassMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        return 1;
    };
    Session session(std::move(setup));
    session.start();
    session.wait();
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.cpuSeconds = cpuSeconds() - cpuStart;
    return run;
}

// Root mean square of the luminance differences per pixel, with the channel multipliers at 1. The
// loops follow the size of a, so ref must be at least as large. Differences of 3 and 4 in an image
// of two pixels give sqrt(25 / 2), about 3.54.
double rmse(const Film& a, const Film& ref)
{
    ChannelMultipliers m;
    m.fill(1.0f);
    double sum = 0.0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const double d = a.combined(x, y, m).luminance() - ref.combined(x, y, m).luminance();
            sum += d * d;
        }
    return std::sqrt(sum / (a.width() * a.height()));
}

// The up vector is fixed to +z, so the line from one point to the other must not be vertical. The
// angle is in radians.
Camera lookAt(const Vec3& from, const Vec3& to, float fov)
{
    Camera c;
    c.position = from;
    c.target = to;
    c.up = {0, 0, 1};
    c.fieldOfViewRadians = fov;
    return c;
}

// Builds and commits a scene whose sizes follow the radius, with one material for ball and floor.
// The environment is the only other input, so two scenes of equal radius differ in nothing else.
std::shared_ptr<Scene> sphereOnFloor(std::shared_ptr<const Environment> env, float radius)
{
    auto scene = std::make_shared<Scene>();
    Material m;
    m.baseColor = Rgb(0.7f);
    const uint32_t mat = scene->addMaterial(m);
    Mesh sphere;
    // With its centre one radius up, the sphere just touches the floor at z = 0.
    sphere.spheres.push_back({Vec3(0, 0, radius), radius, mat});
    scene->addInstance(scene->addMesh(std::move(sphere)), Transform());
    Mesh floor;
    // Half the side of the floor: radius 1 gives a square from -20 to 20.
    const float s = 20.0f * radius;
    floor.positions = {{-s, -s, 0}, {s, -s, 0}, {s, s, 0}, {-s, s, 0}};
    floor.indices = {0, 1, 2, 0, 2, 3};
    floor.material = mat;
    scene->addInstance(scene->addMesh(std::move(floor)), Transform());
    scene->setEnvironment(std::move(env));
    scene->commit();
    return scene;
}

// Takes the error that importance sampling reaches in 8 passes as the target, then looks for the
// number of uniform passes that gets there. Cost per pass is measured apart, because the search
// renders differ in length.
void importanceAgainstUniform()
{
    // An HDR sky of 1 cd/m^2 with a 1-degree sun 40 degrees high carrying most of the light.
    const int w = 1024, h = 512;
    std::vector<Rgb> px(static_cast<size_t>(w * h), Rgb(1.0f));
    const Vec3 sun = normalize(Vec3{0.4f, -0.6f, 0.8f});
    // A pixel belongs to the sun when its centre lies within half a degree of the sun's axis,
    // which makes a disc one degree across. Rows are stored one after another, so pixel (x, y) is
    // at y * w + x.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (dot(EnvironmentMap::uvToDirection((x + 0.5f) / w, (y + 0.5f) / h), sun) > std::cos(0.5f * kPi / 180.0f))
                px[static_cast<size_t>(y * w + x)] = Rgb(50000.0f);
    auto backdrop = std::make_shared<Backdrop>();
    backdrop->picture.map = std::make_shared<const EnvironmentMap>(w, h, std::move(px));
    SceneEnvironment::Setup setup;
    setup.skyBackdrop = backdrop;
    setup.sunOn = false;
    auto importance = sphereOnFloor(std::make_shared<SceneEnvironment>(setup), 1.0f);
    // Changed only after the first environment is built, which therefore has the default. Both use
    // the same backdrop, so the sampling method is the one difference between the scenes.
    setup.importanceSampling = false;
    auto uniform = sphereOnFloor(std::make_shared<SceneEnvironment>(setup), 1.0f);
    const Camera cam = lookAt({0, -5, 2}, {0, 0, 0.8f}, 0.7f);
    const int res = 96, threads = 4;
    // It has 64 times the passes of the image that sets the target, so by the square-root law its
    // noise should be about an eighth as large.
    const Run reference = render(importance, cam, res, res, 512, threads);
    const int passes = 8;
    const Run is = render(importance, cam, res, res, passes, threads);
    const double target = rmse(*is.film, *reference.film);
    int uniformPasses = passes;
    Run un;
    // Each step renders afresh with twice the passes: 8, 16 and so on up to 2048, nine renders at
    // most. The answer is thus rounded up to a power of two; a real need of 300 passes shows as
    // 512.
    for (;; uniformPasses *= 2) {
        un = render(uniform, cam, res, res, uniformPasses, threads);
        if (rmse(*un.film, *reference.film) <= target || uniformPasses >= 2048)
            break;
    }
    // Cost per pass: medians of alternating runs, so that a change of load hits both alike.
    std::vector<double> isTimes, unTimes;
    for (int i = 0; i < 7; ++i) {
        isTimes.push_back(render(importance, cam, res, res, 16, threads).seconds / 16);
        unTimes.push_back(render(uniform, cam, res, res, 16, threads).seconds / 16);
    }
    std::sort(isTimes.begin(), isTimes.end());
    std::sort(unTimes.begin(), unTimes.end());
    // Index 3 is the middle of the seven sorted times.
    const double isPerPass = isTimes[3], unPerPass = unTimes[3];
    std::printf("environment sampling, %dx%d, %d threads, HDR with a 1-degree sun:\n", res, res, threads);
    std::printf("  importance: median %.2f ms/pass, RMSE %.3f after %d passes\n", isPerPass * 1e3, target, passes);
    std::printf("  uniform:    median %.2f ms/pass, needs %d passes%s for that RMSE\n", unPerPass * 1e3, uniformPasses,
                uniformPasses >= 2048 ? " (the most tried; more)" : "");
    // The last figure joins the other two. At 2.2 ms against 2.0 ms per pass and 8 passes against
    // 512, the cost ratio is 1.10, the pass ratio 64 and the time ratio 1024 / 17.6, about 58.
    std::printf("  cost per pass importance/uniform: %.2f (target at most 1.10); passes to equal RMSE "
                "uniform/importance: %.0f (target at least 4); time to equal RMSE uniform/importance: %.0f\n",
                isPerPass / unPerPass, double(uniformPasses) / passes,
                (unPerPass * uniformPasses) / (isPerPass * passes));
}

// Renders one sphere under the probe and under a constant environment, so that the cost of the
// probe shows as a ratio. If the probe does not load, the reason is printed and the part is
// skipped; the program still ends with 0.
void previewScene(const char* argv0)
{
    // The probe is looked up beside the executable: "out/bench" leads to "out/data/rnl_probe.hdr".
    // A bare program name has no parent path, so the search then starts at the current directory.
    const std::filesystem::path probePath = std::filesystem::path(argv0).parent_path() / "data" / "rnl_probe.hdr";
    auto map = std::make_shared<EnvironmentMap>();
    std::string error;
    if (!map->load(probePath, error)) {
        std::printf("preview scene: %s\n", error.c_str());
        return;
    }
    auto backdrop = std::make_shared<Backdrop>();
    backdrop->picture.map = map;
    SceneEnvironment::Setup setup;
    setup.skyBackdrop = backdrop;
    setup.sunOn = false;
    // Only the environment is a parameter, which keeps geometry and material equal in both scenes.
    auto previewSphere = [](std::shared_ptr<const Environment> env) {
        auto scene = std::make_shared<Scene>();
        Material m;
        m.baseColor = Rgb(0.6f, 0.1f, 0.1f);
        m.reflectionIntensity = 0.4f;
        m.reflectionSharpness = 0.9f;
        Mesh sphere;
        sphere.spheres.push_back({Vec3(0, 0, 0), 0.25f, scene->addMaterial(m)});
        scene->addInstance(scene->addMesh(std::move(sphere)), Transform());
        scene->setEnvironment(std::move(env));
        scene->commit();
        return scene;
    };
    auto probeScene = previewSphere(std::make_shared<SceneEnvironment>(setup));
    auto constantScene = previewSphere(std::make_shared<ConstantEnvironment>(Rgb(1.0f), 0));
    const Camera cam = lookAt({0, -1.0f, 0.0f}, {0, 0, 0}, 0.55f);
    std::vector<double> rates, constantRates, firsts, freeCoreRates;
    for (int i = 0; i < 5; ++i) {
        const int passes = 100;
        const Run run = render(probeScene, cam, 192, 192, passes, 4);
        rates.push_back(passes / run.seconds);
        // What 4 free cores would give: the processor time the render took, spread over 4.
        freeCoreRates.push_back(passes / (run.cpuSeconds / 4.0));
        firsts.push_back(run.firstPassMs);
        // Run straight after the probe render, so that a change of load tends to affect both.
        constantRates.push_back(passes / render(constantScene, cam, 192, 192, passes, 4).seconds);
    }
    // Each list is sorted by itself, so the medians at index 2 may come from different runs.
    std::sort(rates.begin(), rates.end());
    std::sort(constantRates.begin(), constantRates.end());
    std::sort(firsts.begin(), firsts.end());
    std::sort(freeCoreRates.begin(), freeCoreRates.end());
    std::printf("material preview scene, 192x192, 4 threads, path tracer, studio probe:\n");
    std::printf("  median %.0f passes/s (target at least 100), first pass after %.1f ms (target 50 ms)\n",
                rates[2], firsts[2]);
    std::printf("  the same scene under a constant environment: %.0f passes/s; probe/constant %.2f\n",
                constantRates[2], rates[2] / constantRates[2]);
    // For example, 100 passes that took 2 s of processor time count as 0.5 s on four cores, or 200
    // passes/s.
    std::printf("  from processor time (robust to other load): %.0f passes/s on 4 free cores\n", freeCoreRates[2]);
}

// A view that notes when passes end and stops after a given pass.
class TimedView : public CKyView {
public:
    using CKyView::CKyView;
    // Only pass ends matter; other notifications return 1 to continue. The time is stored before
    // the 0 that stops the render is returned, so m_lastPassMs is set by the time the stop is
    // asked for.
    int Notify(CKyRaytraceNotify* n) override
    {
        if (n->m_Type != CKyRaytraceNotify::kPassEnd)
            return 1;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - m_start).count();
        if (n->m_Pass == 1)
            m_firstPassMs = ms;
        if (n->m_Pass == m_stopAt)
            m_lastPassMs = ms;
        return n->m_Pass >= m_stopAt ? 0 : 1;
    }
    // Must be set before StartRaytracing, since Notify measures from it.
    Clock::time_point m_start;
    int m_stopAt = 100;
    // Atomic, so that Notify may run on another thread than the one that reads the results.
    std::atomic<double> m_firstPassMs{0.0}, m_lastPassMs{0.0};
};

// The material preview's own document, as the editors set it up: a sphere of the preview scale
// under the studio probe, 192 x 192, 4 threads, path tracer, timed from StartRaytracing (which
// builds the scene) to the first and the hundredth finished pass.
void previewDocument()
{
    std::vector<double> firsts, rates;
    // Document, mesh and view are made anew for each run, so each first-pass time includes
    // building the scene.
    for (int run = 0; run < 5; ++run) {
        CKyDoc doc;
        doc.SetSunOn(0);
        doc.SetSkyOn(1);
        doc.SetSkyVisibilityOn(1);
        doc.SetSkyReflectedOn(1);
        doc.SetLuminairesOn(0);
        doc.SetIndirectLightingOn(0);
        doc.SetSkyType(2);
        doc.SetHdrFilename(u"rnl_probe.hdr");
        doc.SetMaxThreads(4);
        doc.SetEngine(1);
        CKyMaterial material;
        material.SetColor(0.7f, 0.2f, 0.1f);
        material.SetReflectionIntensity(0.3f);
        doc.NewMaterial(material);
        const float scale = material.m_PreviewScale;
        CKyMesh* mesh = doc.NewMesh();
        mesh->Begin(1, 0, 0, 0, 0);
        mesh->SetMaterial(0, 0);
        mesh->AddSphere(0.0f, 0.0f, 0.0f, scale);
        mesh->End();
        doc.Prep();
        TimedView view(&doc);
        view.SetResolution(192, 192);
        // The eye is a multiple of the preview scale, about 5.3 sphere radii from the centre, so
        // the framing is the same at any scale.
        const float eye[3] = {4.107f * scale, -2.8223f * scale, 1.7979f * scale};
        const float len = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
        // The sphere sits at the origin, so the view direction is the eye position negated and
        // brought to length 1.
        const float dir[3] = {-eye[0] / len, -eye[1] / len, -eye[2] / len}, up[3] = {0.0f, 0.0f, 1.0f};
        // The number is the tangent of half the angle; the full angle is about 0.512 radians.
        view.SetPerspectiveCamera(eye, dir, up, 2.0f * std::atan(0.2617992f));
        view.m_start = Clock::now();
        if (!view.StartRaytracing()) {
            std::printf("preview document: the render did not start\n");
            return;
        }
        // The times are taken in Notify, so the 1 ms steps of this wait do not blur them.
        while (view.IsRaytracing())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        firsts.push_back(view.m_firstPassMs);
        // From the end of pass 1 to the end of pass 100 there are 99 passes; 990 ms between them
        // gives 100 passes/s. Scene building and the first pass stay out of the rate.
        rates.push_back((view.m_stopAt - 1) * 1000.0 / (view.m_lastPassMs - view.m_firstPassMs));
    }
    std::sort(firsts.begin(), firsts.end());
    std::sort(rates.begin(), rates.end());
    std::printf("material preview document (scene built by StartRaytracing), 192x192, 4 threads, path tracer:\n");
    // The two ratios read in opposite directions: the first-pass target is met at 1 or below, the
    // rate target at 1 or above.
    std::printf("  first pass %.1f ms after StartRaytracing (target 50 ms), then %.0f passes/s (target at least 100); "
                "ratios to target %.2f and %.2f\n",
                firsts[2], rates[2], firsts[2] / 50.0, rates[2] / 100.0);
}

}  // namespace

// "preview", "document" or "sampling" as the argument runs that part alone.
int main(int argc, char** argv)
{
    // Without an argument all three parts run. An unknown word matches none of them, so nothing
    // runs and the result is still 0.
    const std::string only = argc > 1 ? argv[1] : "";
    if (only.empty() || only == "sampling")
        importanceAgainstUniform();
    if (only.empty() || only == "preview")
        previewScene(argv[0]);
    if (only.empty() || only == "document")
        previewDocument();
    return 0;
}
