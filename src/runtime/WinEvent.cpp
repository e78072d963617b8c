/*
 * Implements the event as a flag under a mutex with a condition variable, whose predicate waits
 * are not fooled by spurious wake-ups.
 */
#include "runtime/WinEvent.h"

#include <chrono>

WinEvent::WinEvent() = default;
WinEvent::~WinEvent() = default;

bool WinEvent::wait(int milliseconds) {
  if (milliseconds < 0) return waitForever();
  std::unique_lock<std::mutex> guard(mutex_);
  return changed_.wait_for(guard, std::chrono::milliseconds(milliseconds),
                           [this] { return signalled_; });
}

bool WinEvent::waitForever() {
  std::unique_lock<std::mutex> guard(mutex_);
  changed_.wait(guard, [this] { return signalled_; });
  return true;
}

void WinEvent::set(bool signalled) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    signalled_ = signalled;
  }
  // Notified after unlocking, so woken waiters need not block on the setter's mutex.
  if (signalled) changed_.notify_all();
}
