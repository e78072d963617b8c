#pragma once

#include <cstdint>
#include <unordered_set>

#include "runtime/WinFileIOTicket.h"
#include "runtime/WinMutexLock.h"

// The run-time layer's fixed pool of 200 tickets under its mutex. When every
// ticket is claimed, an overflow ticket is made on the heap and deleted when it
// is released, so that a claim never waits for another thread's tickets.
class FileIOTicketPool {
 public:
  static constexpr int kTicketCount = 200;

  FileIOTicketPool();
  ~FileIOTicketPool();
  FileIOTicketPool(const FileIOTicketPool&) = delete;
  FileIOTicketPool& operator=(const FileIOTicketPool&) = delete;

  // The first free ticket, claimed for buffer and offset (state 2, status 0);
  // null only when no overflow ticket can be made.
  WinFileIOTicket* claim(void* buffer, std::int64_t offset);
  // Frees a ticket of this pool; anything else (null included) is ignored.
  void release(Oxel::FileIOTicket* ticket);

  // Claimed tickets of the fixed pool, and overflow tickets alive.
  int getClaimedCount();
  int getOverflowCount();

 private:
  WinMutexLock mutex_;
  WinFileIOTicket tickets_[kTicketCount];
  std::unordered_set<Oxel::FileIOTicket*> overflow_;
};
