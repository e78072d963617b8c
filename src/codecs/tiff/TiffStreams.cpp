/*
 * Connects libtiff to Oxel's seekable streams and gives path opens and stream opens the same
 * set-up. Each open registers the GeoTIFF tags first and then passes the shared options. For a
 * stream, libtiff calls back into the tiffStream functions with the stream pointer as its handle.
 * Streams count and seek in int while libtiff uses 64-bit values, so the callbacks split, clamp or
 * refuse what does not fit.
 */
#include "codecs/tiff/TiffStreams.h"

#include <xtiffio.h>

#include <climits>
#include <mutex>
#include <string>

#include "oxel/DataStreamInterface.h"
#include "platform/Utf16.h"

namespace {

// A nonzero answer tells libtiff the message is dealt with, so the process-wide handlers are not
// called as well.
int silentHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

Oxel::SeekableDataStreamInterface* streamOf(thandle_t handle) {
  return static_cast<Oxel::SeekableDataStreamInterface*>(handle);
}

// Stream reads and writes take int counts: larger requests go in pieces.
constexpr tmsize_t kPiece = INT_MAX;

}  // namespace

void ensureGeoTiffTagsRegistered() {
  static std::once_flag once;
  std::call_once(once, [] { XTIFFInitialize(); });
}

TIFFOpenOptions* tiffOpenOptions() {
  // Built on first use and shared by later opens, so callers must not free it.
  static TIFFOpenOptions* options = [] {
    TIFFOpenOptions* o = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(o, kTiffMaxSingleAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(o, silentHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(o, silentHandler, nullptr);
    return o;
  }();
  return options;
}

void silenceTiffHandlers() {
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
}

TIFF* XTIFFOpen(const char16_t* name, const char* mode) {
  if (!name || !mode || Platform::hasLoneSurrogate(name)) return nullptr;
  ensureGeoTiffTagsRegistered();
  const std::string utf8 = Platform::toUtf8(name);
  return TIFFOpenExt(utf8.c_str(), mode, tiffOpenOptions());
}

TIFF* openTiffOnStream(Oxel::SeekableDataStreamInterface* stream, const char* name,
                       const char* mode) {
  if (!stream || !mode) return nullptr;
  // libtiff reads or writes the header during the open call, so the stream has to be open before
  // it. If null comes back the stream is still open, and closeTiffOnStream with a null handle
  // closes it.
  stream->open(mode[0] == 'w' ? Oxel::DataStreamModeWrite : Oxel::DataStreamModeRead);
  ensureGeoTiffTagsRegistered();
  return TIFFClientOpenExt(name, mode, stream, tiffStreamRead, tiffStreamWrite, tiffStreamSeek,
                           tiffStreamClose, tiffStreamSize, tiffStreamMap, tiffStreamUnmap,
                           tiffOpenOptions());
}

void closeTiffOnStream(TIFF* handle, Oxel::SeekableDataStreamInterface* stream) {
  // Closing the handle can still write pending data through the stream, so the stream must close
  // second.
  if (handle) XTIFFClose(handle);
  if (stream) stream->close();
}

tmsize_t tiffStreamRead(thandle_t handle, void* buffer, tmsize_t size) {
  if (size <= 0) return 0;
  tmsize_t total = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  while (total < size) {
    const int want = static_cast<int>(size - total < kPiece ? size - total : kPiece);
    int delivered = 0;
    streamOf(handle)->read(want, out + total, &delivered);
    if (delivered <= 0) break;
    total += delivered > want ? want : delivered;
    // A short read counts as the end of the data; libtiff gets the bytes collected so far.
    if (delivered < want) break;
  }
  return total;
}

tmsize_t tiffStreamWrite(thandle_t handle, void* data, tmsize_t size) {
  if (size < 0) return -1;
  tmsize_t total = 0;
  const auto* in = static_cast<const unsigned char*>(data);
  while (total < size) {
    const int piece = static_cast<int>(size - total < kPiece ? size - total : kPiece);
    if (!streamOf(handle)->write(piece, in + total)) return -1;
    total += piece;
  }
  return size;
}

toff_t tiffStreamSeek(thandle_t handle, toff_t offset, int whence) {
  // toff_t is unsigned, so a backward move arrives as a huge number; the cast turns
  // 0xFFFFFFFFFFFFFFFC back into -4.
  const auto signedOffset = static_cast<std::int64_t>(offset);
  if (signedOffset < INT_MIN || signedOffset > INT_MAX) return static_cast<toff_t>(-1);
  int origin = whence;
  if (whence == SEEK_SET) origin = Oxel::DataStreamSeekBegin;
  else if (whence == SEEK_CUR) origin = Oxel::DataStreamSeekCurrent;
  else if (whence == SEEK_END) origin = Oxel::DataStreamSeekEnd;
  const int answer = streamOf(handle)->seek(static_cast<int>(signedOffset), origin);
  return answer < 0 ? static_cast<toff_t>(-1) : static_cast<toff_t>(answer);
}

int tiffStreamClose(thandle_t) { return 0; }

toff_t tiffStreamSize(thandle_t handle) {
  Oxel::SeekableDataStreamInterface* stream = streamOf(handle);
  // The size is found by seeking to the end, so the current position is noted first and put back
  // afterwards.
  const int position = stream->seek(0, Oxel::DataStreamSeekCurrent);
  const int size = stream->seek(0, Oxel::DataStreamSeekEnd);
  if (position >= 0) stream->seek(position, Oxel::DataStreamSeekBegin);
  return size < 0 ? 0 : static_cast<toff_t>(size);
}

int tiffStreamMap(thandle_t handle, void** base, toff_t* size) {
  if (base) *base = nullptr;
  if (size) *size = tiffStreamSize(handle);
  // Zero means no mapping, which makes libtiff use the read callback.
  return 0;
}

void tiffStreamUnmap(thandle_t, void*, toff_t) {}
