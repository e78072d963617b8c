// Every exclusive lock of the run-time layer keeps a plain counter exact under
// contention from several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "runtime/Light_Mutex.h"
#include "runtime/Watchdog.h"
#include "runtime/WinMutexLock.h"
#include "runtime/WinReadWriteLock.h"

namespace {

// Puts locks with different method names behind one pair of callables, so that a single loop can
// drive them. The callables capture the lock objects by reference, so those must outlive the
// table.
struct ExclusiveLock {
  const char* name;
  std::function<void()> lock, unlock;
};

TEST(MutualExclusion, CountersStayExactUnderEveryExclusiveLock) {
  Light_Mutex light;
  WinMutexLock system;
  WinReadWriteLock readWrite;
  const ExclusiveLock locks[] = {
      {"Light_Mutex", [&] { light.lock(); }, [&] { light.unlock(); }},
      {"WinMutexLock", [&] { system.lock(); }, [&] { system.unlock(); }},
      {"WinReadWriteLock write side", [&] { readWrite.lockWrite(-1); },
       [&] { readWrite.unlockWrite(); }},
  };
  for (const ExclusiveLock& l : locks) {
    SCOPED_TRACE(l.name);
    underWatchdog([&] {
      constexpr int kThreads = 4, kRounds = 30000;
      // Not atomic: two increments that overlap would leave the total below 4 * 30000 = 120000.
      long counter = 0;
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
          for (int i = 0; i < kRounds; ++i) {
            l.lock();
            ++counter;
            l.unlock();
          }
        });
      }
      for (auto& t : threads) t.join();
      EXPECT_EQ(counter, long{kThreads} * kRounds);
    });
  }
}

// The owner takes the lock twice; another thread waiting for it gets in only
// after the owner's second unlock.
TEST(MutualExclusion, WinMutexLockNestsForItsOwner) {
  underWatchdog([] {
    WinMutexLock m;
    std::atomic<bool> waiting{false}, entered{false};
    m.lock();
    m.lock();
    std::thread other([&] {
      // Set before the attempt, so it only tells that the thread is about to block; the owner's 20
      // ms sleep gives it time to reach lock().
      waiting = true;
      m.lock();
      entered = true;
      m.unlock();
    });
    while (!waiting) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered);
    m.unlock();
    // If a single unlock released the lock completely, the other thread would have this long to
    // get in and set entered.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered) << "another thread got in while the owner still held the lock once";
    m.unlock();
    other.join();
    EXPECT_TRUE(entered);
  });
}

}  // namespace
