/*
 * Exercises an owner-tracked, nesting mutex: nested takes, an unlock by a thread that is not the
 * owner, a sleeping waiter, timed attempts and contended counting. A second thread is needed
 * wherever the mutex must look taken, because its owner can take it again at will. Plain results
 * from such threads are read only after join, which makes the write visible.
 */
#include "runtime/Light_Mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/Watchdog.h"

namespace {

TEST(Light_Mutex, NestsForItsOwnerAndIsFreeAfterMatchingUnlocks) {
  underWatchdog([] {
    Light_Mutex m;
    m.lock();
    m.lock();
    EXPECT_TRUE(m.isHeldByCaller());
    m.unlock();
    EXPECT_TRUE(m.isHeldByCaller());  // still held once
    bool takenElsewhere = false;
    m.unlock();
    std::thread other([&] {
      takenElsewhere = m.lockTimed(0);  // no waiting: it must be free at once
      if (takenElsewhere) m.unlock();
    });
    other.join();
    EXPECT_TRUE(takenElsewhere);
  });
}

TEST(Light_Mutex, UnlockByAnotherThreadChangesNothing) {
  underWatchdog([] {
    Light_Mutex m;
    m.lock();
    std::thread intruder([&] { m.unlock(); });
    intruder.join();
    EXPECT_TRUE(m.isHeldByCaller());
    // Starts as true, so the false expected below can only come from lockTimed.
    bool taken = true;
    std::thread other([&] { taken = m.lockTimed(0); });
    other.join();
    EXPECT_FALSE(taken);
    m.unlock();
  });
}

TEST(Light_Mutex, SleepingWaiterIsWokenByUnlock) {
  underWatchdog([] {
    Light_Mutex m;
    m.lock();
    std::atomic<bool> acquired{false};
    std::thread waiter([&] {
      m.lock();
      acquired = true;
      m.unlock();
    });
    // The waiter counts itself only once it has spun out and goes to the semaphore.
    waitUntil([&] { return m.waiterCount() > 0; });
    // No race here: this thread still owns the mutex, so the waiter cannot have got past its
    // lock().
    EXPECT_FALSE(acquired.load());
    m.unlock();
    waiter.join();
    EXPECT_TRUE(acquired.load());
    EXPECT_EQ(m.waiterCount(), 0);
  });
}

TEST(Light_Mutex, TimedLockGivesUpWhileAnotherThreadHoldsIt) {
  underWatchdog([] {
    Light_Mutex m;
    m.lock();
    bool taken = true;
    std::thread other([&] { taken = m.lockTimed(20); });
    other.join();
    EXPECT_FALSE(taken);
    m.unlock();
    // The waiter it left counted costs a spare wake-up, not a lost one.
    std::thread again([&] {
      m.lock();
      m.unlock();
    });
    again.join();
  });
}

TEST(Light_Mutex, ContendedNestedIncrementsAreExact) {
  underWatchdog([] {
    Light_Mutex m;
    constexpr int kThreads = 6, kRounds = 40000;
    // A plain long, so only the mutex keeps increments from being lost; the full total is 6 *
    // 40000 = 240000.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
          m.lock();
          if (i % 7 == 0) m.lock();  // nested take by the owner
          ++counter;
          if (i % 7 == 0) m.unlock();
          m.unlock();
        }
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, long{kThreads} * kRounds);
  });
}

}  // namespace
