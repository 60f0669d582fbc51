// Solar position: evaluations per second of CKyToolkit::SolarAngleCalculator (fast form for the
// reference year) and of the full-precision SolarPosition core, on one core. Prints medians of
// several runs and the speed ratio fast / full, which holds across machines.
#include "BenchStats.h"
#include "kyobjects/CKyToolkit.h"
#include "kyobjects/SolarPosition.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using benchstats::median;

namespace {

template <class F>
double perSecond(int count, F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f(count);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return count / spent.count();
}

}  // namespace

int main()
{
    volatile float sink = 0.0f;
    // Warm the fast form's table once (built on first use).
    float az = 0, alt = 0;
    CKyToolkit::SolarAngleCalculator(0, 0, 0, 0, 0, 0, az, alt);

    std::vector<double> fast, full;
    for (int run = 0; run < 7; ++run) {
        fast.push_back(perSecond(2000000, [&](int n) {
            for (int i = 0; i < n; ++i) {
                CKyToolkit::SolarAngleCalculator(i % 365, (i * 7) % 1440, i & 1, 47.0f + float(i % 9), -122.0f + float(i % 13),
                                                 -8.0f, az, alt);
                sink = sink + alt;
            }
        }));
        full.push_back(perSecond(100000, [&](int n) {
            SolarPositionInput in;
            in.year = CKyToolkit::kSolarReferenceYear;
            in.timeZone = -8;
            SolarPositionResult out;
            for (int i = 0; i < n; ++i) {
                in.month = 1 + i % 12;
                in.day = 1 + i % 28;
                in.hour = i % 24;
                in.minute = (i * 7) % 60;
                in.latitude = 47.0 + i % 9;
                in.longitude = -122.0 + i % 13;
                SolarPosition::compute(in, out);
                sink = sink + float(out.zenith);
            }
        }));
    }
    const double f = median(fast), g = median(full);
    std::printf("bench_solar: SolarAngleCalculator %.0f evaluations/s (median of 7), full SolarPosition %.0f/s\n", f, g);
    std::printf("bench_solar: ratio fast/full %.1f; target >= 1000000/s: %s\n", f / g, f >= 1e6 ? "met" : "NOT met");
    return 0;
}
