#include "runtime/WinEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/Watchdog.h"

namespace {

TEST(WinEvent, StartsUnsignalledAndStaysSetUntilReset) {
  WinEvent e;
  EXPECT_FALSE(e.wait(0));
  EXPECT_FALSE(e.wait(15));  // times out
  e.set(true);
  EXPECT_TRUE(e.wait(0));
  EXPECT_TRUE(e.wait(15));  // manual reset: still set
  EXPECT_TRUE(e.waitForever());
  EXPECT_TRUE(e.wait(-1));  // a negative time waits without limit
  e.set(false);
  EXPECT_FALSE(e.wait(0));
}

TEST(WinEvent, SettingReleasesEveryWaiter) {
  underWatchdog([] {
    WinEvent e;
    constexpr int kWaiters = 4;
    std::atomic<int> started{0}, released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
      waiters.emplace_back([&, i] {
        ++started;
        // Half wait without limit, half with a limit far beyond the test's life.
        const bool signalled = i % 2 ? e.waitForever() : e.wait(600000);
        if (signalled) ++released;
      });
    }
    waitUntil([&] { return started.load() == kWaiters; });
    e.set(true);
    for (auto& t : waiters) t.join();
    EXPECT_EQ(released.load(), kWaiters);
  });
}

}  // namespace
