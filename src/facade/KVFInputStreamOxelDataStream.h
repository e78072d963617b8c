#pragma once

#include "oxel/DataStreamInterface.h"
#include "oxel/HeapOperators.h"

namespace KVFCore {
class KVFInputStream;
}

// A read-only seekable stream over a host toolkit's input stream, which stays
// the host's. Exceptions of the host stream never pass: a read delivers 0, a
// rewind or seek fails.
class KVFInputStreamOxelDataStream : public Oxel::SeekableDataStreamInterface,
                                     public Oxel::HeapOperators {
 public:
  explicit KVFInputStreamOxelDataStream(KVFCore::KVFInputStream* stream);
  ~KVFInputStreamOxelDataStream() override;

  void read(int bytes, void* destination, int* delivered) override;
  bool write(int bytes, const void* source) override;
  // Only for reading, and only when the stream rewinds.
  bool open(int mode) override;
  bool rewind() override;
  void close() override;
  // The new position, learnt from the host stream's previous-position
  // answers; -1 on failure or past the int range.
  int seek(int offset, int whence) override;

 private:
  KVFCore::KVFInputStream* stream_;
};
