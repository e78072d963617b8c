#pragma once

#include <atomic>
#include <cstdint>

#include "oxel/Locks.h"
#include "runtime/Light_Mutex.h"

// Many readers or one writer, preferring readers: new readers still join
// while a writer waits for the current ones, and a reader may take its read
// lock again. The two gates are spin flags that never call the system.
class WinReadWriteLock : public Oxel::ReadManyWriteOneLock {
 public:
  WinReadWriteLock();
  ~WinReadWriteLock() override;
  WinReadWriteLock(const WinReadWriteLock&) = delete;
  WinReadWriteLock& operator=(const WinReadWriteLock&) = delete;

  // The timeouts are ignored; both return true once the lock is held.
  bool lockRead(int timeout) override;
  void unlockRead() override;
  bool lockWrite(int timeout) override;
  void unlockWrite() override;

 private:
  static void take(std::atomic<std::int32_t>& gate);
  static void give(std::atomic<std::int32_t>& gate);

  std::atomic<std::int32_t> readerGate_{1};  // 1 open, 0 while a reader enters or leaves
  std::atomic<std::int32_t> writerGate_{1};  // 1 while nobody holds the data
  Light_Mutex writerMutex_;                  // serialises writers
  std::atomic<std::int32_t> readerCount_{-1};  // active readers minus one
};
