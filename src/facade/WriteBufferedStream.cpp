/*
 * Collects written bytes in one heap buffer that write() enlarges on demand and rewind() keeps for
 * reuse, while open() and close() change nothing.
 */
#include "facade/WriteBufferedStream.h"

#include <climits>
#include <cstring>
#include <new>

WriteBufferedStream::WriteBufferedStream() = default;

WriteBufferedStream::~WriteBufferedStream() { delete[] data_; }

void WriteBufferedStream::read(int, void*, int* delivered) {
  if (delivered) *delivered = 0;
}

bool WriteBufferedStream::write(int bytes, const void* source) {
  if (bytes < 0 || (bytes > 0 && !source)) return false;
  if (bytes == 0) return true;
  const std::int64_t needed = std::int64_t{length_} + bytes;
  if (needed > INT_MAX) return false;
  if (allocated_ - length_ < bytes) {
    std::int64_t size = std::int64_t{allocated_} + growth_;
    // A first write of 5000 bytes finds 0 + 1024 too small and allocates 5000; the step still
    // doubles, so one more byte makes it 5000 + 2048 = 7048.
    if (size < needed) size = std::int64_t{allocated_} + bytes;
    if (size < needed) size = needed;
    if (size > INT_MAX) size = INT_MAX;
    auto* grown = new (std::nothrow) unsigned char[static_cast<std::size_t>(size)];
    // The old buffer is still in place here, so a failed allocation loses no data.
    if (!grown) return false;
    if (allocated_ > 0) std::memcpy(grown, data_, static_cast<std::size_t>(allocated_));
    delete[] data_;
    data_ = grown;
    allocated_ = static_cast<int>(size);
    growth_ = growth_ > INT_MAX / 2 ? INT_MAX : 2 * growth_;
  }
  std::memcpy(data_ + length_, source, static_cast<std::size_t>(bytes));
  length_ += bytes;
  return true;
}

bool WriteBufferedStream::open(int) { return true; }

bool WriteBufferedStream::rewind() {
  length_ = 0;
  return true;
}

void WriteBufferedStream::close() {}
