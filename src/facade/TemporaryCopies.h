#pragma once

// Temporary copies of host sources that a codec reads only from a file: the
// bytes are written to a new file "IMG......" in the temporary folder ($TMPDIR,
// else /tmp). On success the path names the copy, which is the caller's to
// delete; on failure nothing is left behind and the path is untouched.

#include <string>

#include "platform/HResult.h"

class IStream;
namespace KVFCore {
class KVFInputStream;
}

// One write of all the bytes. E_FAIL when the file cannot be made or not
// every byte was written.
HRESULT writeBufferToTempFile(std::u16string& path, unsigned int length,
                              const unsigned char* bytes);

// Reads up to 1024 bytes at a time while reads answer S_OK with bytes; S_OK
// with no bytes, or S_FALSE (with or without bytes), is the end of the
// stream, and the bytes delivered with it are kept. A failing result, a
// count above the request or a failed write is E_FAIL.
HRESULT copyIStreamToTempFile(IStream* stream, std::u16string& path);

// Reads up to 1024 bytes at a time until a read delivers none. A negative
// count or one above the request, a failed write or an exception of the host
// stream (deleted) is E_FAIL.
HRESULT copyKVFStreamToTempFile(KVFCore::KVFInputStream* stream, std::u16string& path);

// Removes the file; an empty path is nothing.
void deleteTemporaryCopy(const std::u16string& path);

// Removes the file it holds when it goes out of scope, unless released.
class TemporaryCopyGuard {
 public:
  explicit TemporaryCopyGuard(const std::u16string& path) : path_(&path) {}
  ~TemporaryCopyGuard() {
    if (path_) deleteTemporaryCopy(*path_);
  }
  TemporaryCopyGuard(const TemporaryCopyGuard&) = delete;
  TemporaryCopyGuard& operator=(const TemporaryCopyGuard&) = delete;
  void release() { path_ = nullptr; }

 private:
  const std::u16string* path_;
};
