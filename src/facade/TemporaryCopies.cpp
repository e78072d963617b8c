/*
 * Copies a buffer or a host stream into a new temporary file and hands its name out. Each copy
 * function builds a CopyFile, feeds it through append and ends with finish; leaving earlier, by a
 * return or an exception, lets the destructor close and remove the file. The path is set only in
 * finish, after a successful close.
 */
#include "facade/TemporaryCopies.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/ComStream.h"
#include "platform/KVFCore.h"
#include "platform/PosixFile.h"
#include "platform/Utf16.h"

namespace {

constexpr int kChunk = 1024;

// A new temporary file open for writing; removed when the copy is not
// completed.
class CopyFile {
 public:
  CopyFile() {
    name_ = Platform::createUniqueTemporaryFile(Platform::temporaryFolder(), "IMG");
    if (name_.empty()) return;
    fd_ = Platform::openRegularFile(name_, O_WRONLY | O_TRUNC | O_NOFOLLOW, 0600);
  }
  ~CopyFile() {
    if (fd_ >= 0) Platform::closeFile(fd_);
    if (!done_ && !name_.empty()) ::unlink(name_.c_str());
  }
  CopyFile(const CopyFile&) = delete;
  CopyFile& operator=(const CopyFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }

  bool append(const void* bytes, std::uint64_t count) {
    if (count == 0) return true;
    // Each piece is written at the running offset; a short write counts as failure.
    const Platform::TransferResult written = Platform::writeAt(fd_, bytes, count, offset_);
    offset_ += static_cast<std::int64_t>(written.bytes);
    return written.bytes == count;
  }

  // Closes the file and hands its name out; false (file removed) when the
  // close fails.
  bool finish(std::u16string& path) {
    const int fd = fd_;
    // Cleared before the close, so the destructor cannot close the same descriptor twice, even
    // when the close fails.
    fd_ = -1;
    if (::close(fd) != 0) return false;
    std::u16string name = Platform::toUtf16(name_);
    path.swap(name);
    // Set last: if the name conversion throws, the file is still removed.
    done_ = true;
    return true;
  }

 private:
  std::string name_;
  int fd_ = -1;
  std::int64_t offset_ = 0;
  bool done_ = false;
};

}  // namespace

HRESULT writeBufferToTempFile(std::u16string& path, unsigned int length,
                              const unsigned char* bytes) {
  // A null pointer is accepted with length 0 and gives an empty file.
  if (length > 0 && !bytes) return E_INVALIDARG;
  CopyFile file;
  if (!file.isOpen()) return E_FAIL;
  if (!file.append(bytes, length)) return E_FAIL;
  return file.finish(path) ? S_OK : E_FAIL;
}

HRESULT copyIStreamToTempFile(IStream* stream, std::u16string& path) {
  if (!stream) return E_INVALIDARG;
  CopyFile file;
  if (!file.isOpen()) return E_FAIL;
  unsigned char buffer[kChunk];
  for (;;) {
    std::uint32_t got = 0;
    const HRESULT hr = stream->Read(buffer, kChunk, &got);
    // A count above the buffer's size must stop here, or append would read past its end.
    if (FAILED(hr) || got > static_cast<std::uint32_t>(kChunk)) return E_FAIL;
    if (!file.append(buffer, got)) return E_FAIL;
    // Tested after the append, so bytes that arrive together with S_FALSE are kept.
    if (hr != S_OK || got == 0) break;
  }
  return file.finish(path) ? S_OK : E_FAIL;
}

HRESULT copyKVFStreamToTempFile(KVFCore::KVFInputStream* stream, std::u16string& path) {
  if (!stream) return E_INVALIDARG;
  CopyFile file;
  if (!file.isOpen()) return E_FAIL;
  unsigned char buffer[kChunk];
  try {
    for (;;) {
      const int got = stream->read(buffer, kChunk);
      if (got < 0 || got > kChunk) return E_FAIL;
      if (got == 0) break;
      if (!file.append(buffer, static_cast<std::uint64_t>(got))) return E_FAIL;
    }
  } catch (KVFCore::KVFException* e) {
    // The exception is thrown as a pointer, so whoever catches it must delete it.
    delete e;
    return E_FAIL;
  }
  return file.finish(path) ? S_OK : E_FAIL;
}

void deleteTemporaryCopy(const std::u16string& path) {
  if (path.empty()) return;
  try {
    ::unlink(Platform::toUtf8(path).c_str());
  } catch (...) {
    // Nothing to remove without a name to remove it by.
  }
}
