/*
 * Turns the trailer's record directory into the strip offsets and sizes that rows are decoded
 * from. read() walks the entries in trailer order, derives the sizes once the walk is over, and
 * sets stripsUsable last; the offsets may be used only when it is true. Missing parts leave their
 * flag false instead of raising an error.
 */
#include "codecs/native/ig4/Ig4Layout.h"

#include "platform/BinaryFile.h"
#include "platform/LittleEndian.h"

bool Ig4Layout::readTrailer(Platform::BinaryFile& file, RasterTrailer& out) {
  return readRasterTrailer(file, RasterTrailer::kIg4FileKind, out);
}

Ig4Layout Ig4Layout::read(Platform::BinaryFile& file) {
  Ig4Layout l;
  std::uint8_t size[4];
  if (file.readAt(0, size, 4) == 4) {
    // High byte first: bytes 4 and 176 give 4 * 256 + 176 = 1200.
    l.height = size[0] << 8 | size[1];
    l.width = size[2] << 8 | size[3];
  }
  l.haveTrailer = readTrailer(file, l.trailer);
  if (!l.haveTrailer) return l;
  const std::int64_t fileSize = file.size();
  for (const RecordDirectoryEntry& e : l.trailer.entries) {
    if (e.recordKind == 1) {
      l.haveEndOfData = true;
      l.endOfData = e.byteSize;
    } else if (e.recordKind == 2) {
      std::uint8_t bytes[RasterHeaderRecord::kBytes];
      if (file.readAt(e.offset, bytes, sizeof bytes) == sizeof bytes) {
        l.header = RasterHeaderRecord::decode(bytes);
        l.haveHeader = true;
      }
    } else if (e.recordKind == 3) {
      std::uint8_t table[kStripTableBytes];
      const int count = file.readAt(e.offset, table, sizeof table) == sizeof table
                            ? LittleEndian::loadI16(table)
                            : 0;
      if (count < 1) {  // a table that cannot be read ends the walk
        l.walkStopped = true;
        break;
      }
      l.haveStripTable = true;
      l.stripCount = count;
      l.rowsPerStrip = LittleEndian::loadI16(table + 2);
      // The table has room for 256 offsets (8 + 4 * 256 = 1032 bytes). stripCount keeps the full
      // number, so a larger count fails the check below.
      const int stored = count < kMaxStrips ? count : kMaxStrips;
      l.stripOffsets.resize(static_cast<std::size_t>(stored));
      for (int i = 0; i < stored; ++i) l.stripOffsets[i] = LittleEndian::loadU32(table + 8 + 4 * i);
    }
  }
  if (!l.haveStripTable) return l;

  const int stored = static_cast<int>(l.stripOffsets.size());
  l.stripSizes.resize(l.stripOffsets.size());
  for (int i = 0; i < stored; ++i) {
    // Offsets 4 and 504 with endOfData 900 give sizes 500 and 396. The signed 64-bit result lets
    // descending offsets show up as negative sizes.
    const std::int64_t end = i + 1 < stored ? l.stripOffsets[i + 1] : std::int64_t{l.endOfData};
    l.stripSizes[i] = end - l.stripOffsets[i];
  }
  // The strip data must end before the trailer, and the strips must cover the height.
  bool usable = l.stripCount <= kMaxStrips && l.rowsPerStrip >= 1 && l.haveEndOfData &&
                l.endOfData <= fileSize - static_cast<std::int64_t>(RasterTrailer::kBytes) &&
                static_cast<std::int64_t>(l.stripCount) * l.rowsPerStrip >= l.height && l.width >= 1;
  for (int i = 0; usable && i < stored; ++i)
    usable = l.stripOffsets[i] >= 4 && l.stripSizes[i] >= 0 && l.stripOffsets[i] <= l.endOfData;
  l.stripsUsable = usable;
  return l;
}
