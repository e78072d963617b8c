/*
 * Serves reads from a memory block through the stream interface, with one position that read
 * advances and that open, rewind and seek set. The block is not copied, so it must outlive the
 * stream.
 */
#include "facade/BufferedOxelDataStream.h"

#include <climits>
#include <cstdint>
#include <cstring>

BufferedOxelDataStream::BufferedOxelDataStream(const unsigned char* data, int size)
    : data_(data), size_(size < 0 ? 0 : size) {}

BufferedOxelDataStream::~BufferedOxelDataStream() = default;

void BufferedOxelDataStream::read(int bytes, void* destination, int* delivered) {
  int count = 0;
  if (data_ && destination && bytes > 0 && position_ >= 0 && position_ < size_) {
    // Comparing with the bytes left avoids overflowing position_ + bytes. With size 10 and
    // position 8, a read of 5 delivers 2 and the next delivers 0.
    count = bytes < size_ - position_ ? bytes : size_ - position_;
    std::memcpy(destination, data_ + position_, static_cast<std::size_t>(count));
    position_ += count;
  }
  if (delivered) *delivered = count;
}

bool BufferedOxelDataStream::write(int, const void*) { return false; }

bool BufferedOxelDataStream::open(int) {
  position_ = 0;
  return true;
}

bool BufferedOxelDataStream::rewind() {
  position_ = 0;
  return true;
}

void BufferedOxelDataStream::close() {}

int BufferedOxelDataStream::seek(int offset, int whence) {
  std::int64_t target;
  switch (whence) {
    case Oxel::DataStreamSeekBegin: target = offset; break;
    // Widened to 64 bits so the sum cannot overflow before the range check; offset -4 from the end
    // of 10 bytes gives 6.
    case Oxel::DataStreamSeekEnd: target = std::int64_t{size_} + offset; break;
    case Oxel::DataStreamSeekCurrent: target = std::int64_t{position_} + offset; break;
    default: return -1;
  }
  if (target < INT_MIN || target > INT_MAX) return -1;
  position_ = static_cast<int>(target);
  return position_;
}
