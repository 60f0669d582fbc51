/*
 * Takes and frees the lock word; the release store in Init pairs with the acquire exchange, so the
 * next holder sees the earlier writes.
 */
#include "materials/preview/CKySpinlock.h"

#include <chrono>
#include <thread>

void CKySpinlock::Acquire(int tries, int sleepMs) {
    for (;;) {
        for (int i = 0; i < tries; ++i) {
            // The load avoids writing to the shared word while the lock is held.
            if (m_Lock.load(std::memory_order_relaxed) == 0 &&
                m_Lock.exchange(1, std::memory_order_acquire) == 0)
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
    }
}

void CKySpinlock::Init() { m_Lock.store(0, std::memory_order_release); }
