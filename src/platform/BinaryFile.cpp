#include "platform/BinaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
  int fd;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool BinaryFile::openForWriting(std::u16string_view path) {
  close();
  std::string name;
  if (!nativeName(path, name)) return false;
  // O_NONBLOCK keeps the open of a FIFO from waiting for a reader; anything
  // but a regular file is refused right after.
  int fd;
  do {
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void BinaryFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::int64_t BinaryFile::size() const {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

std::size_t BinaryFile::readAt(std::int64_t offset, void* buffer, std::size_t n) {
  if (fd_ < 0 || offset < 0) return 0;
  return static_cast<std::size_t>(Platform::readAt(fd_, buffer, n, offset).bytes);
}

bool BinaryFile::write(const void* data, std::size_t n) {
  if (fd_ < 0) return false;
  const auto* in = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t put = ::write(fd_, in + done, n - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace Platform
