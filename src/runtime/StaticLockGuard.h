#pragma once

#include <atomic>

namespace Oxel {
class MutexLock;
}

// Holds one of the process-wide library locks for its own lifetime. A slot is
// filled on first use, under the session's global lock, with a lock from the
// current run-time layer. The locks are never destroyed: host threads may
// still be inside library work while the process exits.
class StaticLockGuard {
 public:
  using Slot = std::atomic<Oxel::MutexLock*>;

  // Serialises all TIFF library work that must not run concurrently.
  static Slot tiffLock;
  // Held for the whole life of each GeoTIFF key reader or writer.
  static Slot geoTiffLock;

  // Binds to tiffLock.
  StaticLockGuard();
  explicit StaticLockGuard(Slot& slot);
  ~StaticLockGuard();
  StaticLockGuard(const StaticLockGuard&) = delete;
  StaticLockGuard& operator=(const StaticLockGuard&) = delete;

  // The lock held, null when none could be made.
  Oxel::MutexLock* held() const { return held_; }

  // The lock in the slot, made first when the slot is empty.
  static Oxel::MutexLock* ensure(Slot& slot);

 private:
  Oxel::MutexLock* held_;
};
