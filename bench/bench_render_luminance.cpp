// The render window's luminance histogram and false-colour view cost the render nothing it can
// measure: the same render with and without both computed at every pass end, on a second thread
// as the window's thread does while the next pass runs. Target: passes at most 2 % slower.
// Also reports one histogram and one false-colour composition of the image alone.
#include <kyobjects/CKyDoc.h>
#include <kyobjects/CKyRaytraceNotify.h>
#include <kyobjects/CKyView.h>
#include <kyobjects/KyDisplaySink.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 960, kHeight = 720, kPasses = 6, kDisplayW = 900, kDisplayH = 680;

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int gDisplayWindow = 0;
std::vector<std::uint32_t> gShown;

bool windowSize(void* window, int* w, int* h) {
    if (window != &gDisplayWindow) return false;
    *w = kDisplayW;
    *h = kDisplayH;
    return true;
}

bool show(void*, const std::uint32_t* pixels, int w, int h) {
    gShown.assign(pixels, pixels + size_t(w) * size_t(h));
    return true;
}

// Renders kPasses passes; at each pass end it wakes the "window" thread, which computes the
// histogram and composes the false-colour display while the next pass renders.
class View : public CKyView {
public:
    using CKyView::CKyView;
    bool luminanceViews = false;
    std::mutex mutex;
    std::condition_variable wake;
    int passEnds = 0;
    int Notify(CKyRaytraceNotify* n) override {
        if (!n || n->m_Type != CKyRaytraceNotify::kPassEnd) return 1;
        {
            std::lock_guard lock(mutex);
            ++passEnds;
        }
        wake.notify_one();
        return n->m_Pass >= kPasses ? 0 : 1;
    }
};

double renderSeconds(CKyDoc& doc, bool luminanceViews, double* perUpdate) {
    View view(&doc);
    view.SetResolution(kWidth, kHeight);
    view.SetDisplayMode(CKyView::kDisplayFalseColour);
    std::atomic<bool> done{false};
    std::vector<double> updates;
    std::thread window([&] {
        int seen = 0;
        while (true) {
            std::unique_lock lock(view.mutex);
            view.wake.wait(lock, [&] { return view.passEnds > seen || done.load(); });
            if (view.passEnds == seen && done.load()) return;
            seen = view.passEnds;
            lock.unlock();
            if (!luminanceViews) continue;
            const auto start = std::chrono::steady_clock::now();
            const kycore::LuminanceHistogram h = view.LuminanceHistogram(48);
            view.SetFalseColourRange(h.low, h.high);
            view.DisplayRaytracingInWindow(&gDisplayWindow);
            updates.push_back(seconds(std::chrono::steady_clock::now() - start));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    if (!view.StartRaytracing()) {
        std::printf("the render did not start\n");
        std::exit(1);
    }
    while (view.IsRaytracing()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const double total = seconds(std::chrono::steady_clock::now() - start);
    done = true;
    view.wake.notify_one();
    window.join();
    if (perUpdate && !updates.empty()) *perUpdate = median(updates);
    return total;
}

}  // namespace

int main() {
    KyDisplaySink sink;
    sink.windowSize = windowSize;
    sink.show = show;
    KySetDisplaySink(&sink);
    CKyDoc doc;
    std::vector<double> plain, with, updates;
    renderSeconds(doc, false, nullptr);  // warm caches and threads
    for (int run = 0; run < 5; ++run) {
        plain.push_back(renderSeconds(doc, false, nullptr));
        double update = 0.0;
        with.push_back(renderSeconds(doc, true, &update));
        updates.push_back(update);
    }
    const double a = median(plain), b = median(with);
    std::printf("%d passes of %d x %d: median %.3f s without, %.3f s with histogram and false colour at every "
                "pass end (%+.1f %%, target <= +2 %%)\n",
                kPasses, kWidth, kHeight, a, b, (b / a - 1.0) * 100.0);
    std::printf("  one update (48-bin histogram of %d pixels and a %d x %d false-colour display): median %.1f ms\n",
                kWidth * kHeight, kDisplayW, kDisplayH, median(updates) * 1e3);
    return 0;
}
