// The render window's luminance histogram and false-colour view cost the render nothing it can
// measure: the Cornell box rendered with and without both brought up to date at the pass ends,
// on a second thread as the window's thread does while the next pass renders, paced as the
// window paces them (kycore::PassEndPacing). Target: passes at most 2 % slower. Also reports one
// update unpaced: a 48-bin histogram of the film and a false-colour composition of the display.
#include "BenchStats.h"
#include "CornellBox.h"

#include "kycore/Luminance.h"
#include "kycore/RenderView.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace kycore;

using benchstats::median;

namespace {

constexpr int kWidth = 640, kHeight = 480, kPasses = 16, kDisplayW = 900, kDisplayH = 680, kThreads = 4;

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Run {
    double seconds = 0.0;
    int updates = 0;
};

Run render(const std::shared_ptr<const Scene>& scene, bool luminanceViews) {
    RenderView view;
    std::mutex mutex;
    std::condition_variable wake;
    int passEnds = 0;
    bool finished = false;
    Run run;
    std::thread window([&] {
        PassEndPacing pacing;
        std::vector<uint32_t> display;
        const auto epoch = Clock::now();
        int seen = 0;
        while (true) {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return passEnds > seen || finished; });
            if (passEnds == seen && finished) return;
            seen = passEnds;
            lock.unlock();
            const double now = seconds(Clock::now() - epoch);
            if (!luminanceViews || !pacing.due(now) || !view.film()) continue;
            const LuminanceHistogram h = luminanceHistogram(*view.film(), view.multipliers(), 48);
            view.setFalseColourRange(h.low, h.high);
            view.composeDisplay(kDisplayW, kDisplayH, 1.0f, 0, 0, RenderView::kDisplayFalseColour, display);
            pacing.ran(now, seconds(Clock::now() - epoch));
            ++run.updates;
        }
    });
    ImageSize image;
    image.width = kWidth;
    image.height = kHeight;
    RenderSettings settings;
    settings.engine = Engine::PathTracer;
    settings.maxThreads = kThreads;
    settings.maxBounces = 8;
    const auto start = Clock::now();
    view.start(scene, cornell::boxCamera(), image, settings, 1,
               [&](const RenderProgress& p) {
                   if (p.kind == ProgressPassEnd) {
                       {
                           std::lock_guard lock(mutex);
                           ++passEnds;
                       }
                       wake.notify_one();
                   }
                   return 1;
               },
               false, kPasses);
    view.wait();
    run.seconds = seconds(Clock::now() - start);
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    wake.notify_one();
    window.join();
    return run;
}

}  // namespace

int main() {
    std::vector<Mesh> meshes;
    const std::shared_ptr<const Scene> scene = cornell::cornellBox(meshes);
    render(scene, false);  // warm caches and threads
    std::vector<double> plain, with;
    int updates = 0;
    for (int i = 0; i < 5; ++i) {
        plain.push_back(render(scene, false).seconds);
        const Run r = render(scene, true);
        with.push_back(r.seconds);
        updates = r.updates;
    }
    const double a = median(plain), b = median(with);
    std::printf("Cornell box, %d passes of %d x %d on %d threads: median %.3f s without, %.3f s with the histogram "
                "and false colours (%+.1f %%, target <= +2 %%); %d of %d pass ends updated them\n",
                kPasses, kWidth, kHeight, kThreads, a, b, (b / a - 1.0) * 100.0, updates, kPasses);

    // One update on its own, on the finished image.
    RenderView view;
    ImageSize image;
    image.width = kWidth;
    image.height = kHeight;
    RenderSettings settings;
    settings.engine = Engine::PathTracer;
    settings.maxThreads = kThreads;
    view.start(scene, cornell::boxCamera(), image, settings, 1, nullptr, false, 1);
    view.wait();
    std::vector<double> costs;
    std::vector<uint32_t> display;
    for (int i = 0; i < 9; ++i) {
        const auto start = Clock::now();
        const LuminanceHistogram h = luminanceHistogram(*view.film(), view.multipliers(), 48);
        view.setFalseColourRange(h.low, h.high);
        view.composeDisplay(kDisplayW, kDisplayH, 1.0f, 0, 0, RenderView::kDisplayFalseColour, display);
        costs.push_back(seconds(Clock::now() - start));
    }
    std::printf("  one update (histogram of %d pixels, %d x %d false-colour display): median %.1f ms\n", kWidth * kHeight,
                kDisplayW, kDisplayH, median(costs) * 1e3);
    return 0;
}
