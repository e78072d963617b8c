/*
 * Carries one file request through its states: claim stores buffer and offset and clears the
 * event, complete records the outcome and sets the event, and wait turns that into state 1 or 2.
 * The state stays 2 after complete until a wait sees the event. reset readies the ticket for
 * reuse.
 */
#include "runtime/WinFileIOTicket.h"

void asyncIoCompletion(std::uint32_t, std::uint32_t, FileIORecord* record) {
  record->event->set(true);
}

WinFileIOTicket::WinFileIOTicket() { record_.event = &event_; }

WinFileIOTicket::~WinFileIOTicket() = default;

void* WinFileIOTicket::getBuffer() { return buffer_; }

bool WinFileIOTicket::wait(int milliseconds) {
  if (status_.load() != 0) return state_.load() == 1;  // never went out
  const bool signalled = event_.wait(milliseconds);  // a negative time waits without limit
  state_.store(signalled ? 1 : 2);
  return signalled;
}

bool WinFileIOTicket::waitUntilDone() { return wait(-1); }

std::int32_t WinFileIOTicket::getState() { return state_.load(); }

std::int32_t WinFileIOTicket::getStatus() { return status_.load(); }

void WinFileIOTicket::claim(void* buffer, std::int64_t offset) {
  buffer_ = buffer;
  claimed_ = true;
  const auto at = static_cast<std::uint64_t>(offset);
  // Offset 0x100000010 splits into low half 0x10 and high half 1; getOffset joins them again.
  record_.offset = static_cast<std::uint32_t>(at);
  record_.offsetHigh = static_cast<std::uint32_t>(at >> 32);
  state_.store(2);
  status_.store(0);
  event_.set(false);
}

void WinFileIOTicket::refuse(std::int32_t status) {
  // The non-zero status makes wait return without touching the event, and state 0 makes it return
  // false.
  state_.store(0);
  status_.store(status);
}

void WinFileIOTicket::complete(std::uint64_t bytes, int error) {
  record_.internal = static_cast<std::uintptr_t>(error);
  record_.internalHigh = static_cast<std::uintptr_t>(bytes);
  asyncIoCompletion(static_cast<std::uint32_t>(error), static_cast<std::uint32_t>(bytes), &record_);
}

void WinFileIOTicket::reset() {
  event_.set(false);
  record_ = FileIORecord{};
  // Clearing the record also wiped the event pointer, which asyncIoCompletion dereferences.
  record_.event = &event_;
  state_.store(0);
  status_.store(1);
  buffer_ = nullptr;
  claimed_ = false;
}

std::int64_t WinFileIOTicket::getOffset() const {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(record_.offsetHigh) << 32) |
                                   record_.offset);
}
