/*
 * Checks a scoped guard that takes the lock found in a shared slot and creates that lock when the
 * slot is still empty. Racing threads must all end up with the one lock stored in the slot, and
 * the library's own slots must hold different locks, each of which its owner can take again.
 */
#include "runtime/StaticLockGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "oxel/Locks.h"
#include "runtime/Light_Mutex.h"
#include "runtime/Watchdog.h"

namespace {

TEST(StaticLockGuard, RacingGuardsOverAnEmptySlotShareOneLock) {
  underWatchdog([] {
    StaticLockGuard::Slot slot{nullptr};
    constexpr int kThreads = 8, kRounds = 2000;
    std::atomic<bool> go{false};
    std::atomic<bool> mismatch{false};
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        // Holds the threads back until all of them exist, so that their first guards meet over the
        // empty slot.
        waitUntil([&] { return go.load(); });
        for (int i = 0; i < kRounds; ++i) {
          StaticLockGuard guard(slot);
          if (guard.held() != slot.load()) mismatch = true;
          ++counter;
        }
      });
    }
    go = true;
    for (auto& t : threads) t.join();
    ASSERT_NE(slot.load(), nullptr);
    EXPECT_FALSE(mismatch.load());
    EXPECT_EQ(counter, long{kThreads} * kRounds);
    // The lock outlives the guards that used it, so a test with a slot of its own has to delete
    // it.
    delete slot.load();
  });
}

TEST(StaticLockGuard, LibrarySlotsHoldDistinctNestingLocks) {
  underWatchdog([] {
    Oxel::MutexLock* tiff = nullptr;
    {
      StaticLockGuard outer;  // the TIFF lock
      StaticLockGuard inner;  // taken again by the same thread
      tiff = outer.held();
      EXPECT_EQ(inner.held(), tiff);
      StaticLockGuard geo(StaticLockGuard::geoTiffLock);
      EXPECT_NE(geo.held(), nullptr);
      EXPECT_NE(geo.held(), tiff);
    }
    // The slot keeps its lock after the guards are gone, which is why tiff can still be used
    // below.
    ASSERT_EQ(StaticLockGuard::tiffLock.load(), tiff);
    auto* light = dynamic_cast<Light_Mutex*>(tiff);
    ASSERT_NE(light, nullptr);
    EXPECT_FALSE(light->isHeldByCaller());  // both guards released it
  });
}

}  // namespace
