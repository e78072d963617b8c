#pragma once

// The 344-byte trailer at the end of RLC and IG4 files, listing the file's
// records, and the record types they share (little-endian):
//   trailer: 0 signature (eight zero bytes, then 1A 1A 55 64 73 82 43 4A),
//   16 six unused bytes, 22 entry count (s16), 24 up to 20 directory entries
//   of 16 bytes; the first entry's file kind (trailer offset 26) is the
//   file's: 2 RLC, 5 IG4.
//   raster-edit record (168 bytes): 0 shape (0 rectangle, 1 polygon, 2
//   circle, 3 donut, 4 arc), 1 mode (0 or 4; others are not used), 2 vertex
//   count (s16), 4 reserved, 8 twenty doubles.
//   image reference record (200 bytes): the georeference of a raster header
//   record without its first 8 bytes, with the referenced file's name (144
//   bytes of 8-bit text, NUL-terminated unless it fills them) at 56.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/native/georef/RasterHeaderRecord.h"
#include "codecs/native/georef/RecordDirectoryEntry.h"

struct RasterTrailer {
  static constexpr std::size_t kBytes = 344;
  static constexpr int kMaxEntries = 20;
  static constexpr std::uint16_t kRlcFileKind = 2;
  static constexpr std::uint16_t kIg4FileKind = 5;

  bool signatureMatches = false;
  std::int16_t entryCount = 0;    // as stored
  std::uint16_t fileKind = 0;     // the first entry's file kind
  std::vector<RecordDirectoryEntry> entries;  // at most kMaxEntries, never more than stored

  static RasterTrailer decode(const std::uint8_t bytes[kBytes]);

  // The signature matches and the first entry names this file kind.
  bool isOfKind(std::uint16_t kind) const { return signatureMatches && fileKind == kind; }
};

struct RasterEditRecord {
  static constexpr std::size_t kBytes = 168;
  static constexpr int kValues = 20;

  std::uint8_t shape = 0;
  std::uint8_t mode = 0;
  std::int16_t vertexCount = 0;
  std::array<double, kValues> values{};

  static RasterEditRecord decode(const std::uint8_t bytes[kBytes]);
  bool isUsed() const { return mode == 0 || mode == 4; }
  // Used, of a known shape, and a polygon only with 1 to 10 vertices.
  bool isReported() const {
    return isUsed() && shape <= 4 && (shape != 1 || (vertexCount >= 1 && vertexCount <= 10));
  }
  int modeFlag() const { return mode == 4 ? 1 : 0; }
};

namespace Platform {
class BinaryFile;
}

// The trailer of a file larger than the trailer, when its signature matches
// and the first entry names fileKind.
bool readRasterTrailer(Platform::BinaryFile& file, std::uint16_t fileKind, RasterTrailer& out);

// The raster-edit records of a kind-5 entry: false when its block does not
// lie within the file or cannot be read.
bool readRasterEditBlock(Platform::BinaryFile& file, const RecordDirectoryEntry& entry,
                         std::vector<RasterEditRecord>& out);

// The records of a block of byteSize bytes that claims recordCount of them:
// only those that fit.
std::vector<RasterEditRecord> decodeRasterEdits(const std::uint8_t* block, std::size_t byteSize,
                                                int recordCount);

struct ImageReferenceRecord {
  static constexpr std::size_t kBytes = 200;
  static constexpr std::size_t kNameBytes = 144;

  RasterGeoreference georeference;
  std::string name;  // 8-bit text up to its NUL or the field's end

  static ImageReferenceRecord decode(const std::uint8_t bytes[kBytes]);
};
