#pragma once

#include <tiffio.h>

#include "oxel/Export.h"

namespace Oxel {
class SeekableDataStreamInterface;
}

// Opening libtiff handles: by a UTF-16 file name and over a caller's seekable
// stream. Every handle gets libgeotiff's tag definitions (registered once per
// process before the first open), silent error and warning handlers and a cap
// of 0x20000000 bytes on any single allocation libtiff makes for it.

// Largest buffer the codec or libtiff allocates for one handle.
inline constexpr tmsize_t kTiffMaxSingleAllocation = 0x20000000;

// Registers libgeotiff's tag extender, exactly once per process.
void ensureGeoTiffTagsRegistered();

// The options every handle is opened with.
TIFFOpenOptions* tiffOpenOptions();

// Switches libtiff's process-wide error and warning handlers off.
void silenceTiffHandlers();

// A C++ overload of libgeotiff's C function: the name is UTF-16 (terminated).
// Null when libtiff cannot open the file or the name holds a lone surrogate
// (its UTF-8 form would name another file).
OXEL_API TIFF* XTIFFOpen(const char16_t* name, const char* mode);

// Opens the stream (mode 2 when mode begins with 'w', else 1) and a libtiff
// handle over it; null when libtiff refuses the data.
TIFF* openTiffOnStream(Oxel::SeekableDataStreamInterface* stream, const char* name,
                       const char* mode);
// Closes the handle, then the stream (once; a null stream is skipped).
void closeTiffOnStream(TIFF* handle, Oxel::SeekableDataStreamInterface* stream);

// libtiff's client procedures over a stream (the client data is the stream).
// Closing through libtiff leaves the stream open: whoever opened it closes it.
tmsize_t tiffStreamRead(thandle_t stream, void* buffer, tmsize_t size);
tmsize_t tiffStreamWrite(thandle_t stream, void* data, tmsize_t size);
toff_t tiffStreamSeek(thandle_t stream, toff_t offset, int whence);
int tiffStreamClose(thandle_t stream);
toff_t tiffStreamSize(thandle_t stream);
int tiffStreamMap(thandle_t stream, void** base, toff_t* size);
void tiffStreamUnmap(thandle_t stream, void* base, toff_t size);
