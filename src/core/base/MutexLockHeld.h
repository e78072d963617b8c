#pragma once

#include "oxel/Locks.h"

namespace Oxel {

// Holds a mutex, when there is one, for its own lifetime.
class MutexLockHeld {
 public:
  explicit MutexLockHeld(MutexLock* lock) : lock_(lock) {
    if (lock_) lock_->lock();
  }
  ~MutexLockHeld() {
    if (lock_) lock_->unlock();
  }
  MutexLockHeld(const MutexLockHeld&) = delete;
  MutexLockHeld& operator=(const MutexLockHeld&) = delete;

 private:
  MutexLock* lock_;
};

}  // namespace Oxel
