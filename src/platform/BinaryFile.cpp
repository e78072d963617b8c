/*
 * Keeps one POSIX descriptor in fd_, where -1 means closed, and reaches files by UTF-16 name. The
 * opening methods first close what was held, then convert the name and store what the PosixFile.h
 * helpers return, so a failed open leaves the object closed. write() moves the descriptor's
 * current position, while readAt() and writeAt() take an explicit offset.
 */
#include "platform/BinaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/PosixFile.h"
#include "platform/Utf16.h"

namespace Platform {
namespace {

// The file-system name of a UTF-16 path; false for an empty path or one with
// an embedded NUL.
bool nativeName(std::u16string_view path, std::string& out) {
  if (path.empty() || path.find(u'\0') != std::u16string_view::npos) return false;
  out = utf16ToUtf8(path);
  return true;
}

}  // namespace

BinaryFile::BinaryFile() = default;

BinaryFile::~BinaryFile() { close(); }

bool BinaryFile::canRead(std::u16string_view path) {
  std::string name;
  return nativeName(path, name) && ::access(name.c_str(), R_OK) == 0;
}

bool BinaryFile::remove(std::u16string_view path) {
  std::string name;
  return nativeName(path, name) && ::unlink(name.c_str()) == 0;
}

bool BinaryFile::openForReading(std::u16string_view path) {
  close();
  std::string name;
  if (!nativeName(path, name)) return false;
  fd_ = openRegularFile(name, O_RDONLY | O_NOCTTY, 0);
  return fd_ >= 0;
}

bool BinaryFile::openForWriting(std::u16string_view path) {
  close();
  std::string name;
  if (!nativeName(path, name)) return false;
  // A FIFO without a reader is refused at once rather than waited for.
  fd_ = openRegularFile(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0666);
  return fd_ >= 0;
}

bool BinaryFile::createExclusive(std::u16string_view path) {
  close();
  std::string name;
  if (!nativeName(path, name)) return false;
  // The system tests for the name and creates the file in one step, so two processes cannot both
  // succeed.
  fd_ = createNewFile(name);
  return fd_ >= 0;
}

void BinaryFile::close() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a second call do nothing; otherwise the destructor could close a number the system has
  // since given to another file.
  fd_ = -1;
}

std::int64_t BinaryFile::size() const {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

std::size_t BinaryFile::readAt(std::int64_t offset, void* buffer, std::size_t n) {
  if (fd_ < 0 || offset < 0) return 0;
  // The qualified name selects the free function instead of this member. Its error code is
  // dropped, so an error midway still answers the bytes read before it.
  return static_cast<std::size_t>(Platform::readAt(fd_, buffer, n, offset).bytes);
}

bool BinaryFile::write(const void* data, std::size_t n) {
  return fd_ >= 0 && writeAll(fd_, data, n);
}

}  // namespace Platform

namespace Platform {

bool BinaryFile::writeAt(std::int64_t offset, const void* data, std::size_t n) {
  if (fd_ < 0 || offset < 0) return false;
  return Platform::writeAt(fd_, data, n, offset).bytes == n;
}

}  // namespace Platform
