#pragma once

#include <cstddef>
#include <cstdint>

#include "oxel/HeapOperators.h"
#include "platform/BinaryFile.h"

namespace Oxel {
class FileSpecifier;
}

// Reads a file by its specifier through a 4096-byte buffer, so that byte-wise
// parsing costs no system call per byte. Reads past the end deliver what is
// there; positions are absolute byte offsets.
class BufferedFileReader : public Oxel::HeapOperators {
 public:
  static constexpr std::size_t kBufferBytes = 4096;

  BufferedFileReader();
  ~BufferedFileReader();
  BufferedFileReader(const BufferedFileReader&) = delete;
  BufferedFileReader& operator=(const BufferedFileReader&) = delete;

  // Whether identification may open the specifier at all: a path whose name
  // holds more than its terminator.
  static bool isOpenablePath(const Oxel::FileSpecifier& file);

  // Opens an existing regular file for reading at position 0; false when the
  // specifier is no openable path or the file cannot be opened.
  bool open(const Oxel::FileSpecifier& file);
  bool isOpen() const { return file_.isOpen(); }
  void close();

  // The file's size in bytes, taken when it was opened.
  std::int64_t size() const { return size_; }
  std::int64_t position() const { return position_; }
  // Moves to an absolute offset (past the end is allowed: reads then deliver
  // nothing); false for a negative offset.
  bool seek(std::int64_t offset);
  bool skip(std::int64_t bytes) { return seek(position_ + bytes); }

  // Up to n bytes from the position on; answers how many arrived.
  std::size_t read(void* out, std::size_t n);
  // True only when all n bytes arrived.
  bool readExact(void* out, std::size_t n) { return read(out, n) == n; }
  // The next byte, or -1 at the end of the file.
  int readByte();

 private:
  bool fill();

  Platform::BinaryFile file_;
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
  std::int64_t bufferStart_ = 0;  // file offset of buffer_[0]
  std::size_t buffered_ = 0;      // valid bytes in buffer_
  std::uint8_t buffer_[kBufferBytes];
};
