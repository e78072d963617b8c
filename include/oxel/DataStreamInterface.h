#pragma once

#include "oxel/Export.h"

namespace Oxel {

// Modes of DataStreamInterface::open.
enum DataStreamMode : int {
  DataStreamModeRead = 1,
  DataStreamModeWrite = 2,
};

// Origins of SeekableDataStreamInterface::seek. Note the order: these are
// not the C library's SEEK_SET, SEEK_CUR, SEEK_END values.
enum DataStreamSeekOrigin : int {
  DataStreamSeekBegin = 0,
  DataStreamSeekEnd = 1,
  DataStreamSeekCurrent = 2,
};

// A byte stream that codecs read and write through.
class OXEL_API DataStreamInterface {
 public:
  virtual ~DataStreamInterface();
  // Copies up to bytes into destination and reports the count, 0 at the end.
  virtual void read(int bytes, void* destination, int* delivered) = 0;
  // False when the stream cannot write.
  virtual bool write(int bytes, const void* source) = 0;
  // Positions at the start; false when the mode is not available.
  virtual bool open(int mode) = 0;
  virtual bool rewind() = 0;
  // Releases the underlying file.
  virtual void close() = 0;
};

// A byte stream that can also seek.
class OXEL_API SeekableDataStreamInterface : public DataStreamInterface {
 public:
  ~SeekableDataStreamInterface() override;
  // whence: DataStreamSeekOrigin. Answers the new position, or -1 for another
  // whence or a failure.
  virtual int seek(int offset, int whence) = 0;
};

}  // namespace Oxel
