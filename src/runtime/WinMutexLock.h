#pragma once

#include <mutex>

#include "oxel/Locks.h"

// A recursive system mutex: its owner may take it again and releases it as
// often as it took it.
class WinMutexLock : public Oxel::MutexLock {
 public:
  WinMutexLock();
  ~WinMutexLock() override;
  WinMutexLock(const WinMutexLock&) = delete;
  WinMutexLock& operator=(const WinMutexLock&) = delete;

  void lock() override;
  void unlock() override;

 private:
  std::recursive_mutex mutex_;
};
