// Small measures the benchmark programs print with. Header-only.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace benchstats {

// The middle value of a non-empty sample (the upper of the two middle ones for an even count).
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace benchstats
