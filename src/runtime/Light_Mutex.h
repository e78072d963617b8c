#pragma once

#include <semaphore.h>

#include <atomic>
#include <cstdint>

#include "oxel/Locks.h"

// A recursive lock owned by one thread. An uncontended lock costs one
// compare-exchange on the owner word; a contending thread spins (on
// multiprocessors) and then sleeps on a semaphore that is made only when the
// lock is first contended. The owner may take it again and must release it
// as often.
class Light_Mutex : public Oxel::MutexLock {
 public:
  Light_Mutex();
  ~Light_Mutex() override;
  Light_Mutex(const Light_Mutex&) = delete;
  Light_Mutex& operator=(const Light_Mutex&) = delete;

  void lock() override;
  // Only the owner releases; a call by any other thread changes nothing.
  void unlock() override;

  // Like lock, but gives up with false once `milliseconds` have passed.
  bool lockTimed(int milliseconds);

  // Whether the calling thread holds the lock.
  bool isHeldByCaller() const;
  // Threads counted as waiting for the semaphore.
  int waiterCount() const { return waiterCount_.load(); }

  static constexpr int kSpinCount = 10000;
  static constexpr unsigned kSemaphoreMaximum = 0x7FFFFFFF;

 private:
  bool tryTake(std::int32_t self);
  bool spin(std::int32_t self);
  sem_t* ensureSemaphore();

  std::atomic<std::int32_t> ownerThreadId_{0};
  std::int32_t spinCount_;
  std::atomic<sem_t*> semaphore_{nullptr};
  std::atomic<std::int32_t> waiterCount_{0};
  std::int32_t depth_ = 0;  // touched only by the owner
};
