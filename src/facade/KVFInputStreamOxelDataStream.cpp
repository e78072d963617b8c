/*
 * Lets the library read a host toolkit's input stream through its own data stream interface. The
 * host throws its exceptions as pointers, so each handler deletes what it caught before turning it
 * into a failure result. Position is kept by the host's stream, and the destructor leaves that
 * stream alone.
 */
#include "facade/KVFInputStreamOxelDataStream.h"

#include <climits>
#include <cstdint>

#include "platform/KVFCore.h"

namespace {

// Host stream origins.
constexpr int kFromStart = 0;
constexpr int kFromCurrent = 1;
constexpr int kFromEnd = 2;

}  // namespace

KVFInputStreamOxelDataStream::KVFInputStreamOxelDataStream(KVFCore::KVFInputStream* stream)
    : stream_(stream) {}

KVFInputStreamOxelDataStream::~KVFInputStreamOxelDataStream() = default;

void KVFInputStreamOxelDataStream::read(int bytes, void* destination, int* delivered) {
  int count = 0;
  if (stream_ && destination && bytes > 0) {
    try {
      count = stream_->read(destination, bytes);
    } catch (KVFCore::KVFException* e) {
      delete e;
      count = 0;
    }
    // A count outside 0 to bytes is taken as nothing read.
    if (count < 0 || count > bytes) count = 0;
  }
  if (delivered) *delivered = count;
}

bool KVFInputStreamOxelDataStream::write(int, const void*) { return false; }

bool KVFInputStreamOxelDataStream::open(int mode) {
  return mode == Oxel::DataStreamModeRead && stream_ && rewind();
}

bool KVFInputStreamOxelDataStream::rewind() {
  if (!stream_) return false;
  try {
    stream_->seek(kFromStart, 0);
  } catch (KVFCore::KVFException* e) {
    delete e;
    return false;
  }
  return true;
}

void KVFInputStreamOxelDataStream::close() {}

int KVFInputStreamOxelDataStream::seek(int offset, int whence) {
  if (!stream_) return -1;
  // Any origin other than end or current counts as the start.
  const int origin = whence == Oxel::DataStreamSeekEnd       ? kFromEnd
                     : whence == Oxel::DataStreamSeekCurrent ? kFromCurrent
                                                             : kFromStart;
  std::int64_t position;
  try {
    // From position 10, a seek of 5 from the current one answers 10 and lands on 15. The seek to
    // the start then answers 15, and the last seek returns there. Dropping that last one would
    // leave the stream at 0.
    stream_->seek(origin, offset);
    // The host answers the position held before a seek: one more seek to the
    // start tells where the first one went, a third goes back there.
    position = stream_->seek(kFromStart, 0);
    stream_->seek(kFromStart, position);
  } catch (KVFCore::KVFException* e) {
    delete e;
    return -1;
  }
  // A position that does not fit an int is reported as -1, though the stream stays where the seek
  // put it.
  return position < 0 || position > INT_MAX ? -1 : static_cast<int>(position);
}
