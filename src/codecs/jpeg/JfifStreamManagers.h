#pragma once

// libjpeg source and destination managers over the library's data streams.

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace Oxel {
class DataStreamInterface;
}

inline constexpr int kJpegStreamBufferBytes = 4096;

// Installs a source manager, in the decompressor's permanent pool, that reads
// the stream through a 4096-byte buffer. An empty stream raises the library
// error JERR_INPUT_EMPTY; a stream that ends early gives the warning
// JWRN_JPEG_EOF and a made-up end of image, so that the image decodes as far
// as its data go. A stream that throws raises JERR_FILE_READ.
void jpegDataStreamSource(j_decompress_ptr info, Oxel::DataStreamInterface* stream);
boolean fillInputBufferFromStream(j_decompress_ptr info);
void skipInputDataFromStream(j_decompress_ptr info, long count);

// Installs a destination manager that writes the stream in blocks of 4096
// bytes and closes it once the image is complete. A refused or throwing
// write raises JERR_FILE_WRITE.
void jpegDataStreamDestination(j_compress_ptr info, Oxel::DataStreamInterface* stream);
boolean emptyOutputBufferToStream(j_compress_ptr info);
void termDestinationToStream(j_compress_ptr info);
