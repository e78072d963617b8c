#include "runtime/Light_Mutex.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <new>

#include "runtime/CpuRelax.h"
#include "runtime/ProcessorInfo.h"
#include "runtime/ThreadId.h"

Light_Mutex::Light_Mutex() : spinCount_(ProcessorInfo::count() > 1 ? kSpinCount : 0) {}

Light_Mutex::~Light_Mutex() {
  if (sem_t* s = semaphore_.load()) {
    sem_destroy(s);
    delete s;
  }
}

bool Light_Mutex::tryTake(std::int32_t self) {
  std::int32_t expected = 0;
  if (!ownerThreadId_.compare_exchange_strong(expected, self)) return false;
  depth_ = 1;
  return true;
}

bool Light_Mutex::spin(std::int32_t self) {
  for (int i = 0; i < spinCount_; ++i) {
    if (ownerThreadId_.load(std::memory_order_relaxed) == 0 && tryTake(self)) return true;
    cpuRelax();
  }
  return false;
}

sem_t* Light_Mutex::ensureSemaphore() {
  sem_t* current = semaphore_.load();
  if (current) return current;
  auto* made = new (std::nothrow) sem_t;
  if (!made) return nullptr;
  sem_init(made, 0, 0);
  if (semaphore_.compare_exchange_strong(current, made)) return made;
  // Another thread installed its semaphore first.
  sem_destroy(made);
  delete made;
  return current;
}

bool Light_Mutex::isHeldByCaller() const { return ownerThreadId_.load() == ThreadId::current(); }

void Light_Mutex::lock() {
  const std::int32_t self = ThreadId::current();
  if (ownerThreadId_.load() == self) {
    ++depth_;
    return;
  }
  if (tryTake(self) || spin(self)) return;
  sem_t* s = ensureSemaphore();
  if (!s) {
    // No semaphore could be made: keep trying without counting as a sleeper,
    // so that no unlock spends a wake-up on this thread.
    while (!tryTake(self)) sched_yield();
    return;
  }
  for (;;) {
    waiterCount_.fetch_add(1);
    if (tryTake(self)) {
      waiterCount_.fetch_sub(1);
      return;
    }
    while (sem_wait(s) != 0 && errno == EINTR) {
    }
  }
}

bool Light_Mutex::lockTimed(int milliseconds) {
  const std::int32_t self = ThreadId::current();
  if (ownerThreadId_.load() == self) {
    ++depth_;
    return true;
  }
  if (tryTake(self) || spin(self)) return true;
  if (milliseconds <= 0) return false;
  sem_t* s = ensureSemaphore();
  const auto start = std::chrono::steady_clock::now();
  const auto limit = std::chrono::milliseconds(milliseconds);
  if (!s) {
    // As in lock(): without a semaphore, try until the time is up, uncounted.
    while (!tryTake(self)) {
      if (std::chrono::steady_clock::now() - start >= limit) return false;
      sched_yield();
    }
    return true;
  }
  bool counted = false;
  for (;;) {
    if (!counted) {
      waiterCount_.fetch_add(1);
      counted = true;
    }
    if (tryTake(self)) {
      waiterCount_.fetch_sub(1);
      return true;
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed >= limit) {
      // Still counted: the next unlock turns that count into a spare wake-up,
      // which costs one extra retry for some later waiter and nothing else.
      return false;
    }
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const auto remaining =
        std::chrono::duration_cast<std::chrono::nanoseconds>(limit - elapsed).count();
    deadline.tv_sec += static_cast<time_t>(remaining / 1000000000);
    deadline.tv_nsec += static_cast<long>(remaining % 1000000000);
    if (deadline.tv_nsec >= 1000000000) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000;
    }
    const int rc = sem_clockwait(s, CLOCK_MONOTONIC, &deadline);
    // Woken by an unlock, which took our count away: count again next round.
    // After a time-out or an interruption the count is still ours.
    if (rc == 0) counted = false;
  }
}

void Light_Mutex::unlock() {
  if (ownerThreadId_.load() != ThreadId::current()) return;
  if (--depth_ > 0) return;
  // A sequentially consistent exchange is a full fence: a waiter that counted
  // itself and then failed its compare-exchange is seen below.
  ownerThreadId_.exchange(0);
  std::int32_t waiters = waiterCount_.load();
  while (waiters > 0) {
    if (waiterCount_.compare_exchange_weak(waiters, waiters - 1)) {
      if (sem_t* s = semaphore_.load()) sem_post(s);
      return;
    }
  }
}
