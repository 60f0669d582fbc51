// Keeps the rays a render traces, up to a fixed capacity, so that a benchmark can trace exactly
// the same rays through Embree alone and compare. Filled by the render threads while a session
// runs (lock-free: each ray takes the next slot); read after the session has ended. Owned by
// whoever hands it to RenderSettings::rayRecorder.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

namespace kycore {

struct RecordedRay {
    float origin[3];
    float direction[3];
    float tNear;
    float tFar;
    unsigned mask;
    bool shadow;  // an occlusion query
};

class RayRecorder {
public:
    explicit RayRecorder(size_t capacity) : m_rays(capacity) {}

    void record(const RecordedRay& ray)
    {
        const size_t slot = m_count.fetch_add(1, std::memory_order_relaxed);
        if (slot < m_rays.size())
            m_rays[slot] = ray;
    }
    // The rays kept (at most the capacity), in the order the threads recorded them.
    size_t size() const { return std::min(m_count.load(std::memory_order_acquire), m_rays.size()); }
    const RecordedRay& operator[](size_t i) const { return m_rays[i]; }
    // Every ray offered, kept or not.
    size_t offered() const { return m_count.load(std::memory_order_acquire); }

private:
    std::vector<RecordedRay> m_rays;
    std::atomic<size_t> m_count{0};
};

}  // namespace kycore
