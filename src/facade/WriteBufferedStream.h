#pragma once

#include <cstdint>

#include "oxel/DataStreamInterface.h"
#include "oxel/HeapOperators.h"

// A growable write-only memory stream: every write appends to its buffer,
// which grows by a step that doubles each time (1024 bytes at first).
class WriteBufferedStream : public Oxel::DataStreamInterface, public Oxel::HeapOperators {
 public:
  WriteBufferedStream();
  ~WriteBufferedStream() override;
  WriteBufferedStream(const WriteBufferedStream&) = delete;
  WriteBufferedStream& operator=(const WriteBufferedStream&) = delete;

  // Delivers nothing.
  void read(int bytes, void* destination, int* delivered) override;
  // Appends; false for a negative count, a null source, or a buffer that
  // would pass 2^31 - 1 bytes or cannot be allocated.
  bool write(int bytes, const void* source) override;
  bool open(int mode) override;
  // Forgets what was written; the buffer stays.
  bool rewind() override;
  void close() override;

  const unsigned char* data() const { return data_; }
  int length() const { return length_; }
  int allocated() const { return allocated_; }
  int growth() const { return growth_; }

 private:
  unsigned char* data_ = nullptr;
  int length_ = 0;
  int allocated_ = 0;
  int growth_ = 1024;
};
