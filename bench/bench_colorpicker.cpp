// Painting the colour picker's bars on every drag step: time per paint, and heap allocations per
// paint in the steady state (must be 0: the model and the bars reuse their buffers).
#include "lighting/KyColorPicker/CColorPickerNative.h"
#include "lighting/KyColorPicker/ColorBar.h"
#include "lighting/KyColorPicker/ColorPicker1.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
// Constant-initialised, so calls to operator new made by static constructors before main can
// already count here.
std::atomic<long> gAllocations{0};
}

// Replaces the global operator new for the whole program, so a block obtained through it is
// counted whoever asks for it; direct calls to malloc are not. Relaxed order is enough because the
// counter guards no other data. A size of 0 becomes 1, since malloc(0) may return null and that
// would be thrown as bad_alloc.
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Forwards, so an array allocation counts once, not twice.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// The forms of new above take their memory from malloc, so each delete must hand it to free;
// change them together.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty. With an
// even count it returns the upper middle value: index 1000 of 2000.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Result {
    double steadyUs;
    double resizedUs;
    double allocationsPerPaint;
};

// Paints the bar `rounds` times as a drag would (the colour changes every step).
Result Measure(ColorPicker1& picker, KyColorPicker::ColorBar* bar, int rounds) {
    QImage target(bar->size(), QImage::Format_RGB32);
    QPainter painter(&target);
    float hsv[3] = {10, 0.5f, 0.8f};
    for (int i = 0; i < 5; ++i) bar->PaintBar(painter);  // warm up: buffers and bitmap exist
    std::vector<double> steady;
    steady.reserve(static_cast<std::size_t>(rounds));
    // Read after the warm-up and the reserve, so neither they nor the push_back calls below add to
    // the count.
    const long before = gAllocations.load();
    for (int i = 0; i < rounds; ++i) {
        // Hue runs from 0 to 359 and wraps, so consecutive steps always differ.
        hsv[0] = static_cast<float>(i % 360);
        // Outside the timed span but inside the allocation count, so the model's update must not
        // allocate either.
        picker.m_pNative->SetHSV(hsv);
        const auto t0 = Clock::now();
        bar->PaintBar(painter);
        steady.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    const long allocations = gAllocations.load() - before;
    // The same paint right after a size change, when the buffer and the bitmap are made anew.
    std::vector<double> resized;
    resized.reserve(static_cast<std::size_t>(rounds));
    const QSize size = bar->size();
    // Needs rounds of at least 10, or Median gets an empty list.
    for (int i = 0; i < rounds / 10; ++i) {
        // Alternates between two widths, 197 and 198 for a 196 wide bar, so every pass is a real
        // size change.
        bar->resize(size.width() + 1 + (i % 2), size.height());
        const auto t0 = Clock::now();
        bar->PaintBar(painter);
        resized.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    bar->resize(size);
    // Dividing as double keeps rare allocations visible: 1 in 2000 paints gives 0.0005, not 0.
    return {Median(steady), Median(resized), static_cast<double>(allocations) / rounds};
}

// The model's picture alone, without copying it into the bar's bitmap and drawing it.
double MeasurePicture(KyColorPicker::CColorPickerNative& model, int rounds) {
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(rounds));
    int linelen = 0;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        model.DrawSVPalette(0, 196, 189, &linelen);
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform plugin when constructed. A value already
    // set by the user wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ColorPicker1 picker;
    struct Case { const char* name; KyColorPicker::ColorBar* bar; };
    const Case cases[] = {{"palette 196x189", picker.m_pPaletteBar},
                          {"hue strip 21x189", picker.m_pStaticHueBar},
                          {"HSV hue bar 150x23", picker.m_pHueBar},
                          {"RGB red bar 150x23", picker.m_pRedBar}};
    std::printf("bench_colorpicker: painting a bar on a drag step (median of 2000)\n");
    bool allocationFree = true;
    for (const Case& c : cases) {
        const Result r = Measure(picker, c.bar, 2000);
        std::printf("  %-20s steady %8.2f us  after resize %8.2f us  ratio resize/steady %5.2f  "
                    "allocations per steady paint %.3f\n",
                    c.name, r.steadyUs, r.resizedUs, r.resizedUs / r.steadyUs, r.allocationsPerPaint);
        // A single allocation in any bar fails the run; the timings never do.
        allocationFree = allocationFree && r.allocationsPerPaint == 0.0;
    }
    const double picture = MeasurePicture(*picker.m_pNative, 500);
    std::printf("  palette picture alone %8.2f us (%.1f ns per pixel)\n", picture, picture * 1000.0 / (196 * 189));
    std::printf("  steady-state painting allocation-free: %s\n", allocationFree ? "yes" : "NO");
    return allocationFree ? 0 : 1;
}
