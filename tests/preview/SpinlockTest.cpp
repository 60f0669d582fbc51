// The spin lock keeps threads out of each other's critical sections and waits for a release.
#include "materials/preview/CKySpinlock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(CKySpinlock, StartsFreeAndIsReleasedByInit) {
    CKySpinlock lock;
    EXPECT_EQ(lock.m_Lock.load(), 0);
    lock.Acquire(100, 1);
    EXPECT_EQ(lock.m_Lock.load(), 1);
    lock.Init();
    EXPECT_EQ(lock.m_Lock.load(), 0);
}

TEST(CKySpinlock, GuardsAPlainCounterAcrossThreads) {
    CKySpinlock lock;
    long counter = 0;  // deliberately not atomic: the lock alone protects it
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                lock.Acquire(100, 1);
                ++counter;
                lock.Init();
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(counter, 80000);
}

TEST(CKySpinlock, AHeldLockIsTakenOnlyAfterItsRelease) {
    CKySpinlock lock;
    lock.Acquire(100, 1);
    std::atomic<bool> released{false};
    std::atomic<bool> sawRelease{false};
    std::thread waiter([&] {
        lock.Acquire(3, 1);  // few tries, so the waiter sleeps between rounds
        sawRelease = released.load();
        lock.Init();
    });
    for (int i = 0; i < 20; ++i) std::this_thread::yield();
    released = true;
    lock.Init();
    waiter.join();
    EXPECT_TRUE(sawRelease.load());
}

}  // namespace
