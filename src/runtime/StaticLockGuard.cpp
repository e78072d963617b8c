#include "runtime/StaticLockGuard.h"

#include "core/base/SessionServices.h"
#include "oxel/Locks.h"
#include "oxel/RunTimeInterface.h"

// Constant-initialised, so they are empty before any static constructor runs.
constinit StaticLockGuard::Slot StaticLockGuard::tiffLock{nullptr};
constinit StaticLockGuard::Slot StaticLockGuard::geoTiffLock{nullptr};

Oxel::MutexLock* StaticLockGuard::ensure(Slot& slot) {
  if (Oxel::MutexLock* existing = slot.load(std::memory_order_acquire)) return existing;
  Oxel::MutexLock* global = Oxel::globalLock();
  if (global) global->lock();
  Oxel::MutexLock* existing = slot.load(std::memory_order_acquire);
  if (!existing) {
    Oxel::MutexLock* made = Oxel::currentRunTime().createMutex();
    // The exchange only fills an empty slot, so a lock that another road
    // stored meanwhile is kept (it may be held) and ours is dropped.
    if (made && !slot.compare_exchange_strong(existing, made, std::memory_order_acq_rel))
      delete made;
    else
      existing = made;
  }
  if (global) global->unlock();
  return existing;
}

StaticLockGuard::StaticLockGuard() : StaticLockGuard(tiffLock) {}

StaticLockGuard::StaticLockGuard(Slot& slot) : held_(ensure(slot)) {
  if (held_) held_->lock();
}

StaticLockGuard::~StaticLockGuard() {
  if (held_) held_->unlock();
}
