/*
 * Lets libjpeg read from and write to a data stream by filling its manager structures with
 * callbacks. The two install functions put the manager in the permanent pool; the callbacks then
 * find the stream by casting info->src or info->dest back to the larger structure. Reads, writes
 * and closes go through wrappers that turn C++ exceptions into return values, since these must not
 * pass through the library's C code, and the callbacks turn those values into library errors.
 */
#include "codecs/jpeg/JfifStreamManagers.h"

#include <jerror.h>

#include "oxel/DataStreamInterface.h"
#include "oxel/Exceptions.h"

namespace {

struct StreamSource {
  jpeg_source_mgr pub;  // first: the library holds a pointer to it
  Oxel::DataStreamInterface* stream;
  JOCTET buffer[kJpegStreamBufferBytes];
  bool startOfFile;
};

struct StreamDestination {
  jpeg_destination_mgr pub;
  JOCTET* buffer;
  Oxel::DataStreamInterface* stream;
};

const JOCTET kFakeEndOfImage[2] = {0xFF, JPEG_EOI};

// The stream's read; -1 when it threw. No C++ object lives on past it, so
// that the library's error may jump over the caller.
int readStream(Oxel::DataStreamInterface* stream, int bytes, void* destination) {
  int delivered = 0;
  try {
    stream->read(bytes, destination, &delivered);
  } catch (Oxel::OXELException* e) {
    delete e;
    return -1;
  } catch (...) {
    return -1;
  }
  // A count outside 0 to bytes is taken as nothing read, which fillInputBufferFromStream treats as
  // the end of the data.
  if (delivered < 0 || delivered > bytes) return 0;
  return delivered;
}

// False when the stream refused or threw.
bool writeStream(Oxel::DataStreamInterface* stream, int bytes, const void* source) {
  try {
    return stream->write(bytes, source);
  } catch (Oxel::OXELException* e) {
    delete e;
  } catch (...) {
  }
  return false;
}

bool closeStream(Oxel::DataStreamInterface* stream) {
  try {
    stream->close();
    return true;
  } catch (Oxel::OXELException* e) {
    delete e;
  } catch (...) {
  }
  return false;
}

void initSource(j_decompress_ptr info) {
  reinterpret_cast<StreamSource*>(info->src)->startOfFile = true;
}

// Nothing is closed here, as the stream is the caller's and may be rewound for another pass.
void termSource(j_decompress_ptr) {}

void initDestination(j_compress_ptr info) {
  auto* dest = reinterpret_cast<StreamDestination*>(info->dest);
  // The library frees its image pool after each image, so the buffer is allocated anew whenever a
  // compression starts.
  dest->buffer = static_cast<JOCTET*>((*info->mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, kJpegStreamBufferBytes));
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kJpegStreamBufferBytes;
}

}  // namespace

void jpegDataStreamSource(j_decompress_ptr info, Oxel::DataStreamInterface* stream) {
  // A manager already installed is reused as a StreamSource, so a decompressor that holds another
  // kind of source must not be passed in.
  if (!info->src) {
    info->src = static_cast<jpeg_source_mgr*>((*info->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(StreamSource)));
  }
  auto* src = reinterpret_cast<StreamSource*>(info->src);
  src->pub.init_source = initSource;
  src->pub.fill_input_buffer = fillInputBufferFromStream;
  src->pub.skip_input_data = skipInputDataFromStream;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = termSource;
  // With zero bytes buffered, the library calls the fill function on its first read.
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
  src->stream = stream;
  src->startOfFile = true;
}

boolean fillInputBufferFromStream(j_decompress_ptr info) {
  auto* src = reinterpret_cast<StreamSource*>(info->src);
  const int got = readStream(src->stream, kJpegStreamBufferBytes, src->buffer);
  if (got < 0) ERREXIT(info, JERR_FILE_READ);
  if (got == 0) {
    if (src->startOfFile) ERREXIT(info, JERR_INPUT_EMPTY);
    WARNMS(info, JWRN_JPEG_EOF);
    src->pub.next_input_byte = kFakeEndOfImage;
    src->pub.bytes_in_buffer = 2;
  } else {
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = static_cast<std::size_t>(got);
  }
  src->startOfFile = false;
  return TRUE;
}

void skipInputDataFromStream(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = info->src;
  // Skipping 10000 bytes with 1000 buffered leaves 9000, then 4904, then 808, with a full refill
  // after each step. Past the end of the stream each refill gives the two made-up bytes, so the
  // loop still ends.
  while (count > static_cast<long>(src->bytes_in_buffer)) {
    count -= static_cast<long>(src->bytes_in_buffer);
    (*src->fill_input_buffer)(info);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void jpegDataStreamDestination(j_compress_ptr info, Oxel::DataStreamInterface* stream) {
  if (!info->dest) {
    info->dest = static_cast<jpeg_destination_mgr*>((*info->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(StreamDestination)));
  }
  auto* dest = reinterpret_cast<StreamDestination*>(info->dest);
  dest->pub.init_destination = initDestination;
  dest->pub.empty_output_buffer = emptyOutputBufferToStream;
  dest->pub.term_destination = termDestinationToStream;
  dest->buffer = nullptr;
  dest->stream = stream;
}

boolean emptyOutputBufferToStream(j_compress_ptr info) {
  auto* dest = reinterpret_cast<StreamDestination*>(info->dest);
  // The library calls this when it wants the whole buffer written, so free_in_buffer is not
  // consulted.
  if (!writeStream(dest->stream, kJpegStreamBufferBytes, dest->buffer))
    ERREXIT(info, JERR_FILE_WRITE);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kJpegStreamBufferBytes;
  return TRUE;
}

void termDestinationToStream(j_compress_ptr info) {
  auto* dest = reinterpret_cast<StreamDestination*>(info->dest);
  // With 4000 bytes free, 96 are still to be written. The stream is closed even if that write
  // fails, and either failure then raises the error.
  const int pending = kJpegStreamBufferBytes - static_cast<int>(dest->pub.free_in_buffer);
  bool ok = pending <= 0 || writeStream(dest->stream, pending, dest->buffer);
  if (!closeStream(dest->stream)) ok = false;
  if (!ok) ERREXIT(info, JERR_FILE_WRITE);
}
