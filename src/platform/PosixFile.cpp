/*
 * Wraps the POSIX file calls for opening, sizing and transferring. openRegularFile builds on
 * openRetrying and keeps only regular files; the reading and scratch variants build on it in turn.
 * The positioned transfers loop over callPread and callPwrite, which look up two process-wide
 * function pointers, so a replacement affects later calls on every thread. Descriptors returned
 * here belong to the caller, who has to close them.
 */
#include "platform/PosixFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace Platform {
namespace {

constexpr std::uint64_t kMaxTransfer = 0x7FFFF000u;

std::atomic<PreadFunction> preadFunction{nullptr};
std::atomic<PwriteFunction> pwriteFunction{nullptr};

ssize_t callPread(int fd, void* buffer, std::size_t bytes, off_t offset) {
  // Loaded once into a local, so that a concurrent reset to null cannot fall between the test and
  // the call.
  const PreadFunction f = preadFunction.load();
  return f ? f(fd, buffer, bytes, offset) : ::pread(fd, buffer, bytes, offset);
}

ssize_t callPwrite(int fd, const void* buffer, std::size_t bytes, off_t offset) {
  const PwriteFunction f = pwriteFunction.load();
  return f ? f(fd, buffer, bytes, offset) : ::pwrite(fd, buffer, bytes, offset);
}

}  // namespace

int openRetrying(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool writeAll(int fd, const void* data, std::size_t bytes) {
  const auto* in = static_cast<const unsigned char*>(data);
  while (bytes > 0) {
    const ssize_t put = ::write(fd, in, bytes);
    // An interrupted call wrote nothing, so the same range is tried again.
    if (put < 0 && errno == EINTR) continue;
    // Zero counts as failure too, because repeating a write without progress might never end.
    if (put <= 0) return false;
    in += put;
    bytes -= static_cast<std::size_t>(put);
  }
  return true;
}

int openRegularFile(const std::string& path, int flags, mode_t mode, struct stat* opened) {
  const int fd = openRetrying(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  struct stat status {};
  // Checks the open descriptor rather than the name, so the file examined is the one that was
  // opened. Clearing O_NONBLOCK belongs to the same test: if it fails, the descriptor is given up.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  if (opened) *opened = status;
  return fd;
}

int openFileForReading(const std::string& path) {
  if (path.empty()) return -1;
  const int fd = openRegularFile(path, O_RDONLY, 0);
  if (fd < 0) return -1;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  return fd;
}

int createNewFile(const std::string& path) {
  if (path.empty()) return -1;
  // O_EXCL also refuses a symbolic link at the name, even a dangling one. O_NONBLOCK is not
  // needed, since success means a new regular file.
  return openRetrying(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int createScratchFile(const std::string& path) {
  if (path.empty()) return -1;
  struct stat opened {};
  // O_TRUNC is left out on purpose of order: the content is cut only after the file has proved to
  // be regular.
  const int fd = openRegularFile(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600, &opened);
  if (fd < 0) return -1;
  if (::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return -1;
  }
  // Unlink the name only while it still names the file just opened.
  struct stat named {};
  // lstat looks at a link itself, so a link or another file that has taken over the name does not
  // match and stays in place.
  if (::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
      named.st_ino == opened.st_ino)
    ::unlink(path.c_str());
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  return fd;
}

std::int64_t setFileSize(int fd, std::int64_t size) {
  // A negative size changes nothing and only asks for the current one. A failed resize is not
  // reported separately either: the caller has to compare the result with the size requested.
  if (size >= 0) {
    int rc;
    do {
      rc = ::ftruncate(fd, static_cast<off_t>(size));
    } while (rc != 0 && errno == EINTR);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

void closeFile(int fd) {
  if (fd >= 0) ::close(fd);
}

TransferResult readAt(int fd, void* buffer, std::uint64_t bytes, std::int64_t offset) {
  TransferResult r;
  auto* p = static_cast<unsigned char*>(buffer);
  while (r.bytes < bytes) {
    // A request of 0xC0000000 bytes goes out as 0x7FFFF000 and then 0x40001000, provided each call
    // transfers its full chunk.
    const std::uint64_t chunk = std::min(bytes - r.bytes, kMaxTransfer);
    const ssize_t n = callPread(fd, p + r.bytes, static_cast<std::size_t>(chunk),
                                static_cast<off_t>(offset + static_cast<std::int64_t>(r.bytes)));
    if (n < 0) {
      if (errno == EINTR) continue;
      // r.bytes keeps what was moved before the error, so a caller can see how far the transfer
      // came.
      r.error = errno;
      return r;
    }
    if (n == 0) return r;  // end of file
    r.bytes += static_cast<std::uint64_t>(n);
  }
  return r;
}

TransferResult writeAt(int fd, const void* buffer, std::uint64_t bytes, std::int64_t offset) {
  TransferResult r;
  const auto* p = static_cast<const unsigned char*>(buffer);
  while (r.bytes < bytes) {
    const std::uint64_t chunk = std::min(bytes - r.bytes, kMaxTransfer);
    const ssize_t n = callPwrite(fd, p + r.bytes, static_cast<std::size_t>(chunk),
                                 static_cast<off_t>(offset + static_cast<std::int64_t>(r.bytes)));
    if (n < 0) {
      if (errno == EINTR) continue;
      r.error = errno;
      return r;
    }
    if (n == 0) {  // no progress: report it rather than loop
      r.error = ENOSPC;
      return r;
    }
    r.bytes += static_cast<std::uint64_t>(n);
  }
  return r;
}

void setTransferFunctions(PreadFunction readFunction, PwriteFunction writeFunction) {
  // The pointers are replaced one after the other, not as a pair, so a transfer on another thread
  // can run between the two stores.
  preadFunction.store(readFunction);
  pwriteFunction.store(writeFunction);
}

std::string temporaryFolder() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? std::string(dir) : std::string("/tmp");
}

std::string createUniqueTemporaryFile(const std::string& folder, const std::string& prefix) {
  std::string name = folder;
  if (name.empty()) name = "/tmp";
  if (name.back() != '/') name += '/';
  name += prefix;
  name += "XXXXXX";
  // mkostemp replaces the six X characters in place, so it needs a writable copy ending in NUL.
  std::vector<char> templ(name.begin(), name.end());
  templ.push_back('\0');
  const int fd = ::mkostemp(templ.data(), O_CLOEXEC);
  if (fd < 0) return {};
  ::close(fd);
  // The file stays on disk, closed and empty; removing it is up to the caller.
  return std::string(templ.data());
}

}  // namespace Platform
