// Daylight portals: the error of a window room's image at equal processor time, with and
// without portals, against a long reference. A 4 x 4 x 3 m room lit only through a 1.2 x 1 m
// window of glass (a pane 1 cm thick) under a uniform sky, and under a daylight sky whose sun
// shines in through the window. Prints the RMSE of each, the ratio (without / with portals:
// the gain at equal time), the passes each managed and the relative difference of the image
// means (unbiasedness).
// Then a row of rooms with 64 and 256 windows and a terrace outside (WindowRow.h), seen from
// inside a room and from the terrace: milliseconds per pass and RMSE at equal time of choosing
// among the portals that matter at each point (nearby) against weighing every portal at every
// point (every) and against no portals, as ratios of the same run.
// Time is processor time of the render threads, so machine load matters little.
// ZEM_BENCH_SECONDS sets the time of one render (default 3; the references take ten, six in
// the row).
#include "WindowRow.h"
#include "kycore/ConstantEnvironment.h"
#include "kycore/DaylightSky.h"
#include "kycore/SceneEnvironment.h"
#include "kycore/Session.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

using namespace kycore;

namespace {

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

using cornell::addQuad;

std::shared_ptr<Scene> windowRoom(bool portal, std::shared_ptr<const Environment> env)
{
    auto scene = std::make_shared<Scene>();
    Material wall;
    wall.baseColor = Rgb(0.6f);
    const uint32_t w = scene->addMaterial(wall);
    const uint32_t g = scene->addMaterial(cornell::clearGlass());
    Mesh shell;
    const float x0 = -2, x1 = 2, y0 = -2, y1 = 2, z1 = 3;
    addQuad(shell, {x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, w);
    addQuad(shell, {x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}, w);
    addQuad(shell, {x0, y0, 0}, {x0, y0, z1}, {x1, y0, z1}, {x1, y0, 0}, w);
    addQuad(shell, {x0, y0, 0}, {x0, y1, 0}, {x0, y1, z1}, {x0, y0, z1}, w);
    addQuad(shell, {x1, y0, 0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, 0}, w);
    const float wx0 = -0.6f, wx1 = 0.6f, wz0 = 1.0f, wz1 = 2.0f;
    addQuad(shell, {x0, y1, 0}, {x1, y1, 0}, {x1, y1, wz0}, {x0, y1, wz0}, w);
    addQuad(shell, {x0, y1, wz1}, {x1, y1, wz1}, {x1, y1, z1}, {x0, y1, z1}, w);
    addQuad(shell, {x0, y1, wz0}, {wx0, y1, wz0}, {wx0, y1, wz1}, {x0, y1, wz1}, w);
    addQuad(shell, {wx1, y1, wz0}, {x1, y1, wz0}, {x1, y1, wz1}, {wx1, y1, wz1}, w);
    scene->addInstance(scene->addMesh(std::move(shell)), Transform());
    Mesh pane;
    addQuad(pane, {wx0, y1 - 0.005f, wz0}, {wx1, y1 - 0.005f, wz0}, {wx1, y1 - 0.005f, wz1}, {wx0, y1 - 0.005f, wz1}, g);
    addQuad(pane, {wx0, y1 + 0.005f, wz0}, {wx0, y1 + 0.005f, wz1}, {wx1, y1 + 0.005f, wz1}, {wx1, y1 + 0.005f, wz0}, g);
    const uint32_t window = uint32_t(scene->instances().size());
    scene->addInstance(scene->addMesh(std::move(pane)), Transform());
    if (portal)
        scene->addDaylightPortal({window, {}});
    scene->setEnvironment(std::move(env));
    if (!scene->commit().ok)
        std::abort();
    return scene;
}

struct Run {
    std::vector<double> pixels;
    int passes = 0;
    double seconds = 0.0;
};

constexpr int kWidth = 64, kHeight = 48;

Camera windowRoomCamera()
{
    Camera cam;
    cam.position = {0.0f, -1.8f, 1.5f};
    cam.target = {0.2f, 1.0f, 0.4f};
    cam.up = {0, 0, 1};
    cam.fieldOfViewRadians = 1.4f;
    return cam;
}

Run render(std::shared_ptr<const Scene> scene, const Camera& cam, PortalChoice choice, double cpuBudget, uint32_t seed)
{
    auto film = std::make_shared<Film>(kWidth, kHeight, 1);
    SessionSetup setup;
    setup.scene = std::move(scene);
    setup.camera = cam;
    setup.image.width = kWidth;
    setup.image.height = kHeight;
    setup.settings.engine = Engine::PathTracer;
    setup.settings.ambient = AmbientLevel::Off;
    setup.settings.maxThreads = 4;
    setup.settings.seed = seed;
    setup.settings.portalChoice = choice;
    setup.film = film;
    const double start = cpuSeconds();
    setup.notify = [&](const RenderProgress& p) {
        return p.kind == ProgressPassEnd && cpuSeconds() - start >= cpuBudget ? 0 : 1;
    };
    Session session(std::move(setup));
    session.start();
    session.wait();
    Run run;
    run.seconds = cpuSeconds() - start;
    run.passes = film->passes();
    ChannelMultipliers mult;
    mult.fill(1.0f);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            run.pixels.push_back(film->combined(x, y, mult).luminance());
    return run;
}

double mean(const std::vector<double>& v)
{
    double s = 0.0;
    for (double x : v)
        s += x;
    return s / double(v.size());
}

double rmse(const std::vector<double>& a, const std::vector<double>& b)
{
    double s = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        s += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(s / double(a.size()));
}

void compare(const char* name, std::shared_ptr<const Environment> env, double seconds)
{
    const auto plainScene = windowRoom(false, env);
    const auto portalScene = windowRoom(true, env);
    // The reference: portals (the estimate converges faster and is unbiased), its own seed.
    const Camera cam = windowRoomCamera();
    const Run reference = render(portalScene, cam, PortalChoice::Nearby, 10.0 * seconds, 4242u);
    const Run plain = render(plainScene, cam, PortalChoice::Nearby, seconds, 7u);
    const Run portals = render(portalScene, cam, PortalChoice::Nearby, seconds, 7u);
    const double refMean = mean(reference.pixels);
    const double ePlain = rmse(plain.pixels, reference.pixels), ePortals = rmse(portals.pixels, reference.pixels);
    std::printf("%-22s reference %4d passes, mean %.3f cd/m2\n", name, reference.passes, refMean);
    std::printf("%-22s without portals: %4d passes in %.2f s cpu, RMSE %.4f (%.2f %% of the mean), mean %+.2f %%\n", "",
                plain.passes, plain.seconds, ePlain, 100.0 * ePlain / refMean, 100.0 * (mean(plain.pixels) / refMean - 1.0));
    std::printf("%-22s with portals:    %4d passes in %.2f s cpu, RMSE %.4f (%.2f %% of the mean), mean %+.2f %%\n", "",
                portals.passes, portals.seconds, ePortals, 100.0 * ePortals / refMean,
                100.0 * (mean(portals.pixels) / refMean - 1.0));
    std::printf("%-22s RMSE ratio at equal time (without / with): %.2f; cost of a pass with portals: %.2f x\n", "",
                ePlain / ePortals,
                (portals.seconds / std::max(1, portals.passes)) / (plain.seconds / std::max(1, plain.passes)));
}

double msPerPass(const Run& r)
{
    return 1000.0 * r.seconds / std::max(1, r.passes);
}

// A row of rooms with `portals` windows (four per room) under a uniform sky.
void compareRow(int portals, bool terrace, double seconds)
{
    const int rooms = portals / 4;
    auto make = [&](bool withPortals) {
        std::shared_ptr<Scene> scene = windowrow::build({rooms, 4, withPortals});
        scene->setEnvironment(std::make_shared<ConstantEnvironment>(Rgb(1000.0f), 0));
        if (!scene->commit().ok)
            std::abort();
        return std::shared_ptr<const Scene>(std::move(scene));
    };
    const auto plainScene = make(false), portalScene = make(true);
    const Camera cam = terrace ? windowrow::terraceCamera(rooms) : windowrow::roomCamera(rooms / 2);
    const Run reference = render(portalScene, cam, PortalChoice::Nearby, 6.0 * seconds, 4242u);
    const Run plain = render(plainScene, cam, PortalChoice::Nearby, seconds, 7u);
    const Run every = render(portalScene, cam, PortalChoice::Every, seconds, 7u);
    const Run nearby = render(portalScene, cam, PortalChoice::Nearby, seconds, 7u);
    const double refMean = mean(reference.pixels);
    const double ePlain = rmse(plain.pixels, reference.pixels), eEvery = rmse(every.pixels, reference.pixels),
                 eNearby = rmse(nearby.pixels, reference.pixels);
    char name[64];
    std::snprintf(name, sizeof name, "%d windows, %s", portals, terrace ? "terrace" : "room");
    std::printf("%-22s reference %4d passes, mean %.3f cd/m2\n", name, reference.passes, refMean);
    auto line = [&](const char* what, const Run& r, double e) {
        std::printf("%-22s %-16s %5d passes, %7.2f ms/pass, RMSE %.4f (%.2f %% of the mean), mean %+.2f %%\n", "", what,
                    r.passes, msPerPass(r), e, 100.0 * e / refMean, 100.0 * (mean(r.pixels) / refMean - 1.0));
    };
    line("no portals:", plain, ePlain);
    line("every portal:", every, eEvery);
    line("nearby portals:", nearby, eNearby);
    std::printf("%-22s nearby against every: %.2f x faster a pass, RMSE ratio at equal time (every / nearby) %.2f\n", "",
                msPerPass(every) / msPerPass(nearby), eEvery / eNearby);
    std::printf("%-22s nearby against none:  pass cost %.2f x, RMSE ratio at equal time (none / nearby) %.2f\n", "",
                msPerPass(nearby) / msPerPass(plain), ePlain / eNearby);
}

}  // namespace

int main()
{
    const char* env = std::getenv("ZEM_BENCH_SECONDS");
    const double seconds = env ? std::max(0.2, std::atof(env)) : 3.0;
    std::printf("bench_portals: %dx%d, 4 threads, %.1f s of processor time per render\n", kWidth, kHeight, seconds);
    compare("uniform sky", std::make_shared<ConstantEnvironment>(Rgb(1000.0f), 0), seconds);
    DaylightSettings day;
    day.sunDirection = normalize(Vec3(0.2f, 1.0f, 0.6f));  // low in the north: it shines in
    SceneEnvironment::Setup setup;
    setup.daylight = std::make_shared<DaylightSky>(day);
    compare("daylight sky and sun", std::make_shared<SceneEnvironment>(setup), seconds);
    for (int portals : {64, 256})
        for (bool terrace : {false, true})
            compareRow(portals, terrace, seconds);
    return 0;
}
