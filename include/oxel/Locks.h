#pragma once

#include "oxel/Export.h"

namespace Oxel {

// An exclusive lock.
class OXEL_API MutexLock {
 public:
  virtual ~MutexLock();
  virtual void lock() = 0;
  virtual void unlock() = 0;
};

// A shared/exclusive lock; the timeouts are in milliseconds.
class OXEL_API ReadManyWriteOneLock {
 public:
  virtual ~ReadManyWriteOneLock();
  virtual bool lockRead(int timeout) = 0;
  virtual void unlockRead() = 0;
  virtual bool lockWrite(int timeout) = 0;
  virtual void unlockWrite() = 0;
};

// A manual-reset event.
class OXEL_API Event {
 public:
  virtual ~Event();
  virtual bool wait(int milliseconds) = 0;
  virtual bool waitForever() = 0;
  virtual void set(bool signalled) = 0;
};

}  // namespace Oxel
