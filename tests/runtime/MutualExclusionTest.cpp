// Every exclusive lock of the run-time layer keeps a plain counter exact under
// contention from several threads.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "runtime/Light_Mutex.h"
#include "runtime/Watchdog.h"
#include "runtime/WinMutexLock.h"
#include "runtime/WinReadWriteLock.h"

namespace {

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

TEST(MutualExclusion, WinMutexLockNestsForItsOwner) {
  underWatchdog([] {
    WinMutexLock m;
    m.lock();
    m.lock();
    m.unlock();
    m.unlock();
    std::thread other([&] {
      m.lock();
      m.unlock();
    });
    other.join();
  });
}

}  // namespace
