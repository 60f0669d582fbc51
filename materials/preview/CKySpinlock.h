// A spin lock around the few statements in which the editor's thread and the preview's render
// thread exchange data (CTransferMaterial). Any thread may call it; it is not reentrant, and the
// lock is held only for a few statements, never while waiting or drawing.
#pragma once

#include "host/ZemTypes.h"

#include <atomic>
#include <cstdint>

class ZEM_EXPORT CKySpinlock {
public:
    CKySpinlock() = default;
    CKySpinlock(const CKySpinlock&) = delete;
    CKySpinlock& operator=(const CKySpinlock&) = delete;

    // Takes the lock: up to `tries` attempts, then a sleep of `sleepMs` milliseconds, again and
    // again until the lock is taken.
    void Acquire(int tries, int sleepMs);
    // Releases the lock.
    void Init();

    // The lock word: 0 free, 1 held.
    std::atomic<std::int32_t> m_Lock{0};
};
