#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <thread>
#include <utility>

// Runs a concurrency scenario and ends the whole test program if it does not
// finish in time: a deadlock must fail the test, not hang the suite.
template <typename F>
void underWatchdog(F&& scenario, std::chrono::seconds limit = std::chrono::seconds(60)) {
  auto done = std::async(std::launch::async, std::forward<F>(scenario));
  if (done.wait_for(limit) != std::future_status::ready) {
    std::fprintf(stderr, "watchdog: scenario did not finish (deadlock?)\n");
    std::fflush(stderr);
    _exit(1);
  }
  done.get();
}

// Busy-waits (yielding) until the condition holds.
template <typename C>
void waitUntil(C&& condition) {
  while (!condition()) std::this_thread::yield();
}
