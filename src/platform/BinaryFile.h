#pragma once

// A file opened by a UTF-16 name for unbuffered binary reading or writing,
// over POSIX descriptors. Opening never shares or denies access to other
// processes: POSIX has no share modes, so other writers are not kept out.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Platform {

class BinaryFile {
 public:
  BinaryFile();
  ~BinaryFile();
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;

  // The access test: the file exists and may be opened for reading.
  static bool canRead(std::u16string_view path);
  // Deletes the file; false when it could not be removed.
  static bool remove(std::u16string_view path);

  // Opens an existing regular file for reading.
  bool openForReading(std::u16string_view path);
  // Opens a regular file for writing, creating it when missing and emptying it
  // otherwise; anything else (a FIFO, a device) is refused.
  bool openForWriting(std::u16string_view path);
  // Creates a new file for writing; false when the name exists (an existing
  // file is never touched).
  bool createExclusive(std::u16string_view path);
  bool isOpen() const { return fd_ >= 0; }
  void close();
  // Hands the open descriptor over to the caller (-1 when none); the file is
  // then closed here without closing the descriptor.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

  // Size in bytes; -1 when unknown.
  std::int64_t size() const;
  // Reads up to n bytes at offset; answers the number of bytes read (0 at the
  // end or on an error).
  std::size_t readAt(std::int64_t offset, void* buffer, std::size_t n);
  // Writes all n bytes at the current position; false on any short write.
  bool write(const void* data, std::size_t n);
  // Writes all n bytes at offset (the current position does not move); false
  // on any short write.
  bool writeAt(std::int64_t offset, const void* data, std::size_t n);

 private:
  int fd_ = -1;
};

}  // namespace Platform
