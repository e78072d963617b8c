#pragma once

// Read-only streams over a fuzz input held in memory, for the targets that
// read through a codec's stream entry points.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "oxel/DataStreamInterface.h"

namespace FuzzInput {

// Delivers what is left, up to the request; 0 at the end. Opens for reading
// only, at the start.
template <class Interface>
class BasicBytesStream : public Interface {
 public:
  BasicBytesStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  void read(int bytes, void* destination, int* delivered) override {
    int n = 0;
    if (bytes > 0 && position_ < size_)
      n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(bytes), size_ - position_));
    if (n > 0) std::memcpy(destination, data_ + position_, static_cast<std::size_t>(n));
    position_ += static_cast<std::size_t>(n);
    if (delivered) *delivered = n;
  }
  bool write(int, const void*) override { return false; }
  bool open(int mode) override {
    position_ = 0;
    return mode == Oxel::DataStreamModeRead;
  }
  bool rewind() override {
    position_ = 0;
    return true;
  }
  void close() override {}

 protected:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

using BytesStream = BasicBytesStream<Oxel::DataStreamInterface>;

// The same stream, seekable to any position up to the largest int (reads past
// the end deliver 0).
class SeekableBytesStream : public BasicBytesStream<Oxel::SeekableDataStreamInterface> {
 public:
  using BasicBytesStream::BasicBytesStream;
  int seek(int offset, int whence) override {
    const long long base = whence == Oxel::DataStreamSeekBegin     ? 0
                           : whence == Oxel::DataStreamSeekEnd     ? static_cast<long long>(size_)
                           : whence == Oxel::DataStreamSeekCurrent ? static_cast<long long>(position_)
                                                                   : -1;
    if (base < 0 || base + offset < 0 || base + offset > 0x7FFFFFFF) return -1;
    position_ = static_cast<std::size_t>(base + offset);
    return static_cast<int>(position_);
  }
};

}  // namespace FuzzInput
