#pragma once

#include "oxel/DataStreamInterface.h"
#include "oxel/HeapOperators.h"

// A read-only seekable stream over a caller's memory block, which stays the
// caller's.
class BufferedOxelDataStream : public Oxel::SeekableDataStreamInterface, public Oxel::HeapOperators {
 public:
  BufferedOxelDataStream(const unsigned char* data, int size);
  ~BufferedOxelDataStream() override;

  // min(bytes, size - position) bytes from the position; none when the
  // position lies outside the block.
  void read(int bytes, void* destination, int* delivered) override;
  bool write(int bytes, const void* source) override;
  // Back to position 0, for any mode.
  bool open(int mode) override;
  bool rewind() override;
  void close() override;
  // The new position (not clamped to the block), -1 for another whence or a
  // position outside the int range.
  int seek(int offset, int whence) override;

 private:
  const unsigned char* data_;
  int position_ = 0;
  int size_;
};
