// The Hybrid engine against the Path Tracer on a caustic: a glass ball over a white floor under
// a small square lamp. Both render for the same time; the error of each image against a long
// path-traced reference is printed (RMS over 2 x 2 pixel blocks), with the ratio of the errors
// and of the passes. Medians over a few runs; the machine's load is printed with them.
#include "BenchStats.h"
#include "CornellBox.h"
#include "HybridScenes.h"
#include "kycore/Film.h"
#include "kycore/Session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace kycore;
using hybridscene::blockRmse;

using benchstats::median;

namespace {

// Side of the image in pixels. It should stay even, so that the 2 x 2 blocks of blockRmse cover
// the whole image: 48 gives 24 x 24 = 576 blocks.
constexpr int kSize = 48;

std::shared_ptr<Scene> causticScene()
{
    auto scene = std::make_shared<Scene>();
    Material floor;
    floor.baseColor = Rgb(0.8f);
    const uint32_t floorMat = scene->addMaterial(floor);
    const uint32_t glassMat = scene->addMaterial(cornell::clearGlass());
    Mesh plane;
    plane.positions = {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}};
    plane.indices = {0, 1, 2, 0, 2, 3};
    plane.material = floorMat;
    scene->addInstance(scene->addMesh(std::move(plane)), Transform());
    Mesh ball;
    ball.spheres.push_back({Vec3(0, 0, 0.8f), 0.5f, glassMat});
    scene->addInstance(scene->addMesh(std::move(ball)), Transform());
    scene->addLight(hybridscene::downLamp({-0.2f, 0.2f, 3.0f}, 0.4f, 2000.0f));
    if (!scene->commit().ok) {
        std::fprintf(stderr, "the scene does not commit\n");
        std::exit(1);
    }
    return scene;
}

struct Run {
    // Row by row, kSize values to a row; blockRmse indexes it in that order.
    std::vector<double> luminance;
    int passes = 0;
    double seconds = 0.0;
};

// Renders until the pass that ends after budgetMs (or maxPasses).
Run render(std::shared_ptr<const Scene> scene, Engine engine, uint32_t budgetMs, int maxPasses, uint32_t seed)
{
    SessionSetup setup;
    setup.scene = std::move(scene);
    setup.camera.position = {0, -0.7f, 2.6f};
    setup.camera.target = {0, 0, 0.2f};
    setup.camera.up = {0, 0, 1};
    setup.camera.fieldOfViewRadians = 0.8f;
    setup.image.width = kSize;
    setup.image.height = kSize;
    setup.settings.engine = engine;
    setup.settings.seed = seed;
    setup.settings.hybrid.lightsPhotons = 2;
    setup.settings.hybrid.r0Pixels = 1.0f;
    setup.film = std::make_shared<Film>(kSize, kSize, 1);
    setup.stopAtPass = maxPasses;
    // Time is checked only when a pass ends, so a render overruns its budget by part of a pass:
    // with passes of 100 ms, a budget of 250 ms ends after the third, at 300 ms. A budget of 0
    // switches the check off and leaves the end to maxPasses.
    setup.notify = [budgetMs](const RenderProgress& p) {
        return p.kind == ProgressPassEnd && budgetMs > 0 && p.elapsedMs >= budgetMs ? 0 : 1;
    };
    // Keeps a pointer to the film before setup is moved into the session, as the pixels are read
    // afterwards.
    auto film = setup.film;
    Session session(std::move(setup));
    session.start();
    session.wait();
    Run run;
    run.passes = film->passes();
    run.seconds = double(film->elapsedMs()) / 1000.0;
    ChannelMultipliers m;
    m.fill(1.0f);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            run.luminance.push_back(film->combined(x, y, m).luminance());
    return run;
}

// Reads the first three fields of the file. If it cannot be opened, the strings stay empty and
// only the two blanks are returned.
std::string loadAverage()
{
    std::ifstream f("/proc/loadavg");
    std::string a, b, c;
    f >> a >> b >> c;
    return a + " " + b + " " + c;
}

}  // namespace

int main(int argc, char** argv)
{
    const uint32_t budgetMs = argc > 1 ? uint32_t(std::atoi(argv[1])) : 250;
    const int runs = 5;
    const auto scene = causticScene();
    std::printf("bench_hybrid: %dx%d caustic scene, %u ms per render, load %s\n", kSize, kSize, budgetMs, loadAverage().c_str());
    const Run ref = render(scene, Engine::PathTracer, 0, 20000, 99);
    // A second reference tells how much of an error is the reference's own noise.
    const Run ref2 = render(scene, Engine::PathTracer, 0, 20000, 98);
    std::printf("  reference: path tracer, %d passes in %.1f s; its own RMSE about %.3f cd/m2\n", ref.passes, ref.seconds,
                blockRmse(ref.luminance, ref2.luminance, kSize) / std::sqrt(2.0));
    std::vector<double> eHybrid, ePath, pHybrid, pPath, ratio;
    for (int r = 0; r < runs; ++r) {
        const Run h = render(scene, Engine::Hybrid, budgetMs, 0, uint32_t(r));
        const Run p = render(scene, Engine::PathTracer, budgetMs, 0, uint32_t(r));
        eHybrid.push_back(blockRmse(h.luminance, ref.luminance, kSize));
        ePath.push_back(blockRmse(p.luminance, ref.luminance, kSize));
        pHybrid.push_back(h.passes);
        pPath.push_back(p.passes);
        ratio.push_back(ePath.back() / eHybrid.back());
    }
    std::printf("  hybrid:      RMSE %.3f cd/m2 after %.0f passes (median of %d)\n", median(eHybrid), median(pHybrid), runs);
    std::printf("  path tracer: RMSE %.3f cd/m2 after %.0f passes\n", median(ePath), median(pPath));
    std::printf("  ratio path tracer / hybrid RMSE at equal time: %.2f (median); passes hybrid / path tracer %.2f\n",
                median(ratio), median(pHybrid) / std::max(1.0, median(pPath)));
    std::printf("  load after: %s\n", loadAverage().c_str());
    return 0;
}
