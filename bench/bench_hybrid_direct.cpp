// The Hybrid engine's direct-lighting sample counts: a white floor under the daylight sky and sun
// and a square lamp, each source in a lighting channel of its own. For 1, 4 and 16 direct
// samples of the lamp (and of the sky) it prints the noise of that source's channel after a few
// passes (the spread of a pixel between two seeds), the time per pass, and the ratios to one
// sample: noise, time and efficiency (1 / (noise^2 x time), higher is better). Medians over a
// few runs; the machine's load is printed with them.
#include "BenchStats.h"
#include "HybridScenes.h"
#include "kycore/Film.h"
#include "kycore/Session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace kycore;

using benchstats::median;

namespace {

constexpr int kSize = 64;
constexpr int kPasses = 4;
constexpr int kRuns = 3;

std::shared_ptr<Scene> daylitFloor()
{
    auto scene = std::make_shared<Scene>();
    Material white;
    white.baseColor = Rgb(0.6f);
    const uint32_t mat = scene->addMaterial(white);
    Mesh floor;
    floor.positions = {{-60, -60, 0}, {60, -60, 0}, {60, 60, 0}, {-60, 60, 0}};
    floor.indices = {0, 1, 2, 0, 2, 3};
    floor.material = mat;
    scene->addInstance(scene->addMesh(std::move(floor)), Transform());
    hybridscene::addLampAndDaylight(*scene);
    if (!scene->commit().ok) {
        std::fprintf(stderr, "the scene does not commit\n");
        std::exit(1);
    }
    return scene;
}

struct Run {
    std::shared_ptr<Film> film;
    double secondsPerPass = 0.0;
};

Run render(const std::shared_ptr<Scene>& scene, const RenderSettings& settings)
{
    Run run;
    run.film = std::make_shared<Film>(kSize, kSize, 3);
    SessionSetup setup;
    setup.scene = scene;
    Camera camera;
    camera.position = {0, 0, 2};
    camera.target = {0, 0.001f, 0};
    camera.fieldOfViewRadians = 0.9f;
    setup.camera = camera;
    setup.image.width = kSize;
    setup.image.height = kSize;
    setup.settings = settings;
    setup.film = run.film;
    setup.stopAtPass = kPasses;
    setup.notify = [](const RenderProgress&) { return 1; };
    const auto start = std::chrono::steady_clock::now();
    Session session(std::move(setup));
    session.start();
    session.wait();
    run.secondsPerPass = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kPasses;
    return run;
}

struct Figures {
    double noise = 0.0;          // relative: RMS pixel spread between seeds over the mean
    double secondsPerPass = 0.0;
};

Figures measure(const std::shared_ptr<Scene>& scene, RenderSettings s, int channel)
{
    std::vector<double> noise, seconds;
    for (int r = 0; r < kRuns; ++r) {
        s.seed = uint32_t(2 * r + 1);
        const Run a = render(scene, s);
        s.seed = uint32_t(2 * r + 2);
        const Run b = render(scene, s);
        double sum = 0.0, squares = 0.0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const double va = a.film->channelValue(x, y, channel).luminance();
                const double vb = b.film->channelValue(x, y, channel).luminance();
                sum += va + vb;
                squares += (va - vb) * (va - vb);
            }
        const double n = double(kSize) * kSize;
        noise.push_back(std::sqrt(squares / (2.0 * n)) / std::max(1e-9, sum / (2.0 * n)));
        seconds.push_back(0.5 * (a.secondsPerPass + b.secondsPerPass));
    }
    return {median(noise), median(seconds)};
}

std::string load()
{
    std::ifstream f("/proc/loadavg");
    std::string a, b, c;
    f >> a >> b >> c;
    return a + " " + b + " " + c;
}

}  // namespace

int main()
{
    const auto scene = daylitFloor();
    std::printf("Hybrid direct samples: %dx%d floor under sky, sun and a lamp, %d passes, medians of %d runs, load %s\n",
                kSize, kSize, kPasses, kRuns, load().c_str());
    struct Source {
        const char* name;
        int HybridSettings::*count;
        int channel;
    } sources[] = {{"lamp", &HybridSettings::lightsDirectSamples, 2}, {"sky", &HybridSettings::skyDirectSamples, 0}};
    for (const Source& src : sources) {
        Figures one;
        for (int n : {1, 4, 16}) {
            RenderSettings s;
            s.engine = Engine::Hybrid;
            s.hybrid.*src.count = n;
            const Figures f = measure(scene, s, src.channel);
            if (n == 1)
                one = f;
            const double efficiency = (one.noise * one.noise * one.secondsPerPass) / (f.noise * f.noise * f.secondsPerPass);
            std::printf("  %-4s %2d samples: noise %.4f, %.2f ms a pass; over one sample: noise x%.3f, time x%.3f, "
                        "efficiency x%.3f\n",
                        src.name, n, f.noise, 1000.0 * f.secondsPerPass, f.noise / one.noise,
                        f.secondsPerPass / one.secondsPerPass, efficiency);
        }
    }
    return 0;
}
