#pragma once

#include <atomic>
#include <cstdint>

#include "oxel/FileIOTicket.h"
#include "runtime/WinEvent.h"

// The request record of a ticket: what it asks for and, once carried out,
// what happened (the errno value and the bytes moved).
struct FileIORecord {
  std::uintptr_t internal = 0;      // errno of the transfer
  std::uintptr_t internalHigh = 0;  // bytes moved
  std::uint32_t offset = 0;         // file offset, low and high halves
  std::uint32_t offsetHigh = 0;
  Oxel::Event* event = nullptr;     // the ticket's own event
};

// A ticket of the run-time layer's pool. Requests are carried out at once by
// the thread that issues them, which then sets the ticket's event; a wait
// therefore finds the request complete.
class WinFileIOTicket : public Oxel::FileIOTicket {
 public:
  WinFileIOTicket();
  ~WinFileIOTicket() override;
  WinFileIOTicket(const WinFileIOTicket&) = delete;
  WinFileIOTicket& operator=(const WinFileIOTicket&) = delete;

  void* getBuffer() override;
  bool wait(int milliseconds) override;
  bool waitUntilDone() override;
  std::int32_t getState() override;
  std::int32_t getStatus() override;

  // Pool side. claim: the ticket is in flight (2, 0) for buffer and offset.
  void claim(void* buffer, std::int64_t offset);
  // The request was not issued: state 0 with the status (1 to 4).
  void refuse(std::int32_t status);
  // The request was carried out: records the outcome and sets the event.
  void complete(std::uint64_t bytes, int error);
  // Back to free: event reset, record cleared, state 0, status 1, no buffer.
  void reset();

  bool isFree() const { return !claimed_; }
  std::int64_t getOffset() const;
  const FileIORecord& getRecord() const { return record_; }

 private:
  void* buffer_ = nullptr;
  bool claimed_ = false;  // guarded by the pool's mutex
  FileIORecord record_;
  WinEvent event_;
  std::atomic<std::int32_t> state_{0};
  std::atomic<std::int32_t> status_{1};
};
