/*
 * Lets the library read a host's COM stream through its own data stream interface. The constructor
 * asks the source for IStream once; with no such interface, reads deliver 0 bytes and seeks and
 * rewinds fail. Position is kept by the host's stream, so anything else that moves it moves this
 * one too.
 */
#include "facade/IStreamOxelDataStream.h"

#include <climits>
#include <cstdint>

#include "platform/ComStream.h"

IStreamOxelDataStream::IStreamOxelDataStream(IUnknown* source) {
  void* stream = nullptr;
  // A successful QueryInterface hands over a reference already counted, which the destructor gives
  // back.
  if (source && SUCCEEDED(source->QueryInterface(IID_IStream, &stream)))
    stream_ = static_cast<IStream*>(stream);
}

IStreamOxelDataStream::~IStreamOxelDataStream() {
  if (stream_) stream_->Release();
}

void IStreamOxelDataStream::read(int bytes, void* destination, int* delivered) {
  std::uint32_t count = 0;
  if (stream_ && destination && bytes > 0 &&
      FAILED(stream_->Read(destination, static_cast<std::uint32_t>(bytes), &count)))
    count = 0;
  // A stream must not claim more than it was asked for.
  if (count > static_cast<std::uint32_t>(bytes > 0 ? bytes : 0)) count = 0;
  if (delivered) *delivered = static_cast<int>(count);
}

bool IStreamOxelDataStream::write(int, const void*) { return false; }

bool IStreamOxelDataStream::open(int) {
  rewind();
  return true;
}

bool IStreamOxelDataStream::rewind() {
  std::uint64_t position = 0;
  return stream_ && SUCCEEDED(stream_->Seek(0, STREAM_SEEK_SET, &position));
}

void IStreamOxelDataStream::close() {}

// An unknown origin is refused before the stream is touched. A position past INT_MAX also answers
// -1, but by then the stream has moved.
int IStreamOxelDataStream::seek(int offset, int whence) {
  if (!stream_) return -1;
  std::uint32_t origin;
  switch (whence) {
    case Oxel::DataStreamSeekBegin: origin = STREAM_SEEK_SET; break;
    case Oxel::DataStreamSeekEnd: origin = STREAM_SEEK_END; break;
    case Oxel::DataStreamSeekCurrent: origin = STREAM_SEEK_CUR; break;
    default: return -1;
  }
  std::uint64_t position = 0;
  if (FAILED(stream_->Seek(static_cast<std::int64_t>(offset), origin, &position))) return -1;
  return position > INT_MAX ? -1 : static_cast<int>(position);
}
