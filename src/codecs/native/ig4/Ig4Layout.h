#pragma once

// What an IG4 file's trailer says: the file is read by record offsets, never
// beyond its size.
//   0 height, 2 width (16-bit big-endian); T.6 strips (first pixel in the
//   least significant bit); the 344-byte raster trailer last. Entry kinds:
//   1 its byte size is the offset where the strip data ends; 2 a 208-byte
//   raster header record; 3 the 1032-byte strip table (+0 count s16, +2 rows
//   per strip s16, +8 256 u32 offsets); 5 raster-edit records.

#include <cstdint>
#include <vector>

#include "codecs/native/georef/RasterHeaderRecord.h"
#include "codecs/native/georef/RasterTrailer.h"

namespace Platform {
class BinaryFile;
}

struct Ig4Layout {
  static constexpr std::size_t kStripTableBytes = 1032;
  static constexpr int kMaxStrips = 256;

  int height = 0;
  int width = 0;
  bool haveTrailer = false;  // larger than 344 bytes, signature and IG4 file kind
  RasterTrailer trailer;
  bool haveHeader = false;
  RasterHeaderRecord header;
  bool haveStripTable = false;
  // The walk over the entries ended early at a strip table that could not be read.
  bool walkStopped = false;
  int stripCount = 0;
  int rowsPerStrip = 0;
  std::vector<std::uint32_t> stripOffsets;
  std::vector<std::int64_t> stripSizes;
  bool haveEndOfData = false;
  std::uint32_t endOfData = 0;
  // The strips can be read: every check on the table and the offsets passed.
  bool stripsUsable = false;

  // The file's trailer only (identification).
  static bool readTrailer(Platform::BinaryFile& file, RasterTrailer& out);
  // Everything a frame needs.
  static Ig4Layout read(Platform::BinaryFile& file);
};
