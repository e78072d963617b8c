#pragma once

// The host toolkit's input stream and its exception, as the library sees them.

#include <cstdint>

namespace KVFCore {

// Thrown by a host stream, as a pointer; the catcher deletes it.
class KVFException {
 public:
  virtual ~KVFException() = default;
};

// A host input stream: read answers the bytes delivered; seek takes an origin
// (0 start, 1 current, 2 end) and an offset, and answers the position held
// before the call. Either may throw a KVFException pointer.
class KVFInputStream {
 public:
  virtual ~KVFInputStream() = default;
  virtual int read(void* buffer, int bytes) = 0;
  virtual std::int64_t seek(int origin, std::int64_t offset) = 0;
};

}  // namespace KVFCore
