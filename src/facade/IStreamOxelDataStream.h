#pragma once

#include "oxel/DataStreamInterface.h"
#include "oxel/HeapOperators.h"

class IStream;
class IUnknown;

// A read-only seekable stream over a host's IStream, reached through the
// IUnknown it is given; it holds one reference for its life.
class IStreamOxelDataStream : public Oxel::SeekableDataStreamInterface, public Oxel::HeapOperators {
 public:
  // Takes the stream interface of source (none when source is null or has no IStream).
  explicit IStreamOxelDataStream(IUnknown* source);
  ~IStreamOxelDataStream() override;
  IStreamOxelDataStream(const IStreamOxelDataStream&) = delete;
  IStreamOxelDataStream& operator=(const IStreamOxelDataStream&) = delete;

  bool hasStream() const { return stream_ != nullptr; }

  // The bytes IStream::Read delivered (fewer at the end); 0 when it fails.
  void read(int bytes, void* destination, int* delivered) override;
  bool write(int bytes, const void* source) override;
  // Rewinds, for any mode.
  bool open(int mode) override;
  bool rewind() override;
  void close() override;
  // The new position, -1 on failure or when it lies past the int range.
  int seek(int offset, int whence) override;

 private:
  IStream* stream_ = nullptr;
};
