/*
 * Hands out tickets from a fixed array, then from the heap when the array is full, with one mutex
 * over both.
 */
#include "runtime/FileIOTicketPool.h"

#include <mutex>
#include <new>

FileIOTicketPool::FileIOTicketPool() = default;

// Overflow tickets still claimed are deleted too, so no ticket may be used after its pool is gone.
FileIOTicketPool::~FileIOTicketPool() {
  for (Oxel::FileIOTicket* t : overflow_) delete t;
}

WinFileIOTicket* FileIOTicketPool::claim(void* buffer, std::int64_t offset) {
  std::lock_guard<WinMutexLock> held(mutex_);
  for (WinFileIOTicket& t : tickets_) {
    if (t.isFree()) {
      t.claim(buffer, offset);
      return &t;
    }
  }
  auto* extra = new (std::nothrow) WinFileIOTicket();
  if (!extra) return nullptr;
  // release deletes only tickets found in the set, so one that cannot be recorded is given up at
  // once.
  try {
    overflow_.insert(extra);
  } catch (...) {
    delete extra;
    return nullptr;
  }
  extra->claim(buffer, offset);
  return extra;
}

void FileIOTicketPool::release(Oxel::FileIOTicket* ticket) {
  if (!ticket) return;
  std::lock_guard<WinMutexLock> held(mutex_);
  for (WinFileIOTicket& t : tickets_) {
    if (&t == ticket) {
      t.reset();
      return;
    }
  }
  // The pointer is only compared until the set confirms it, so an unknown address is never
  // dereferenced.
  if (overflow_.erase(ticket)) delete ticket;
}

int FileIOTicketPool::getClaimedCount() {
  std::lock_guard<WinMutexLock> held(mutex_);
  int n = 0;
  for (WinFileIOTicket& t : tickets_) n += t.isFree() ? 0 : 1;
  return n;
}

int FileIOTicketPool::getOverflowCount() {
  std::lock_guard<WinMutexLock> held(mutex_);
  return static_cast<int>(overflow_.size());
}
