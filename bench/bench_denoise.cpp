// The denoiser against more passes on the Cornell box of CornellBox.h at 320x200 (see
// DenoiseBench.h for the measures), then the time to denoise a 1920x1080 film on 4 threads and
// what the feature buffers cost a pass. bench_denoise_courtyard does the same comparison on the
// sample courtyard.
//
// The reference has ZEM_DENOISE_REFERENCE passes (default 16384) and is kept in
// ZEM_BENCH_CACHE (default /tmp/zem-bench-cache) for later runs. ZEM_DENOISE_PNG=<folder>
// writes the raw and denoised images as PNG (and EXR) for a look.
#include "CornellBox.h"
#include "DenoiseBench.h"
#include "kycore/Session.h"

using namespace kycore;
using namespace denoisebench;

namespace {

// Renders `passes` passes of the Cornell box; atPass runs at every pass end. Returns the seconds
// of rendering (atPass left out).
double renderBox(const std::shared_ptr<const Scene>& scene, int w, int h, int passes, uint32_t seed, bool features,
                 const AtPass& atPass)
{
    auto film = std::make_shared<Film>(w, h, 1);
    SessionSetup setup = cornell::boxSession(scene, film, Engine::PathTracer, passes);
    setup.settings.maxBounces = 8;
    setup.settings.seed = seed;
    setup.settings.featureBuffers = features;
    return timedRender(std::move(setup), atPass, "bench_denoise");
}

void compareBox(const std::shared_ptr<const Scene>& scene)
{
    compareWithMorePasses("Cornell box", "cornell", 320, 200, [&](int passes, uint32_t seed, bool features, const AtPass& atPass) {
        return renderBox(scene, 320, 200, passes, seed, features, atPass);
    });
}

void timeFullHd(const std::shared_ptr<const Scene>& scene)
{
    const int w = 1920, h = 1080;
    std::shared_ptr<Film> kept;
    renderBox(scene, w, h, 4, 3, true, [&](int pass, const Film& film) {
        if (pass == 4) {
            kept = std::make_shared<Film>(film.width(), film.height(), film.lightingChannels());
            kept->data() = film.data();
            kept->counts() = film.counts();
            kept->featureData() = film.featureData();
            kept->setPasses(film.passes());
        }
    });
    const DenoiseInput in = denoiseInputOf(*kept);
    DenoiseOptions o;
    o.threads = 4;
    // On a shared machine the wall time depends on the neighbours; the processor time over 4
    // is what 4 cores of their own would take (the work divides evenly over rows).
    std::vector<double> image, layers, imageCpu, layersCpu;
    for (int run = 0; run < 3; ++run) {
        std::vector<float> out;
        double t0 = nowSeconds(), c0 = cpuSeconds();
        denoise(in, out, o);
        image.push_back(nowSeconds() - t0);
        imageCpu.push_back(cpuSeconds() - c0);
        DenoisedFilm d;
        t0 = nowSeconds();
        c0 = cpuSeconds();
        denoiseFilm(*kept, d, o);
        layers.push_back(nowSeconds() - t0);
        layersCpu.push_back(cpuSeconds() - c0);
    }
    for (auto* v : {&image, &layers, &imageCpu, &layersCpu})
        std::sort(v->begin(), v->end());
    std::printf("1920x1080 on 4 threads: the combined image %.3f s (%.3f s of processor time over 4; target < 1 s); "
                "every channel of a one-channel film with its gathering %.3f s (%.3f s)\n",
                image[1], imageCpu[1] / 4.0, layers[1], layersCpu[1] / 4.0);
}

void featureCost(const std::shared_ptr<const Scene>& scene)
{
    const int w = 640, h = 400, passes = 32;
    renderBox(scene, w, h, 2, 9, true, nullptr);  // warm-up
    std::vector<double> with, without;
    for (int run = 0; run < 5; ++run) {
        without.push_back(renderBox(scene, w, h, passes, 5, false, nullptr));
        with.push_back(renderBox(scene, w, h, passes, 5, true, nullptr));
    }
    std::sort(with.begin(), with.end());
    std::sort(without.begin(), without.end());
    std::printf("feature buffers on the Cornell box %dx%d, %d passes, 4 threads: %.3f s with, %.3f s without: %+.1f %% "
                "(target <= 5 %%)\n", w, h, passes, with[2], without[2], 100.0 * (with[2] / without[2] - 1.0));
}

}  // namespace

// Arguments: any of "quality", "time", "features" runs only those parts.
int main(int argc, char** argv)
{
    std::vector<Mesh> raw;
    const std::shared_ptr<const Scene> scene = cornell::cornellBox(raw);
    auto wanted = [&](const char* part) {
        if (argc < 2)
            return true;
        for (int i = 1; i < argc; ++i)
            if (std::string(argv[i]) == part)
                return true;
        return false;
    };
    if (wanted("quality"))
        compareBox(scene);
    if (wanted("time"))
        timeFullHd(scene);
    if (wanted("features"))
        featureCost(scene);
    return 0;
}
