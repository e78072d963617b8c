#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "oxel/DataStreamInterface.h"
#include "oxel/HeapOperators.h"

namespace Oxel {
class FileSpecifier;
}

// A buffered file stream over stdio for the native codecs. Reads go through a
// 4096-byte buffer and answer -1 unless the whole request was met (the bytes
// that did arrive are still copied); writes are not buffered. Seek origins
// follow DataStreamSeekOrigin: 0 start, 1 end, 2 current read position.
class FormatStreamIo : public Oxel::SeekableDataStreamInterface, public Oxel::HeapOperators {
 public:
  static constexpr int kBufferBytes = 4096;

  FormatStreamIo();
  // Opens the file for reading at once (see openFile).
  explicit FormatStreamIo(const Oxel::FileSpecifier& file);
  ~FormatStreamIo() override;
  FormatStreamIo(const FormatStreamIo&) = delete;
  FormatStreamIo& operator=(const FormatStreamIo&) = delete;

  void read(int bytes, void* destination, int* delivered) override;
  bool write(int bytes, const void* source) override;
  bool open(int mode) override;
  bool rewind() override;
  void close() override;
  int seek(int offset, int whence) override;

  // Only while no mode is set: opens the specifier's UTF-16 name, "wb" (an
  // existing file is emptied) or "rb", then takes mode 2 or 1. Throws
  // OXELException "Bad File name. Cannot open file." when the file cannot be
  // opened (for reading: anything but a regular file); false when a mode was
  // already set.
  bool openFile(const Oxel::FileSpecifier& file, bool forWriting);
  // Closes the stream; false when the last writes could not be flushed or
  // the file could not be closed.
  bool finishWriting();

  // The UTF-16 text of a specifier's name, up to its terminator.
  static std::u16string pathOf(const Oxel::FileSpecifier& file);
  // The file opened for reading as the constructor does, or null where that
  // throws (the exception is consumed).
  static std::unique_ptr<FormatStreamIo> openForReading(const Oxel::FileSpecifier& file);

 private:
  void discardBuffer();
  std::int64_t readPosition();

  std::FILE* file_ = nullptr;
  int mode_ = 0;
  int cursor_ = 0;    // next unconsumed byte of buffer_
  int buffered_ = 0;  // unconsumed bytes from cursor_ on
  std::uint8_t buffer_[kBufferBytes];
};
