/*
 * Reads the trailer at the end of a file, then the edit records that one of its entries points to;
 * the image reference decoder works on bytes its caller holds. Fields sit at fixed offsets, and
 * counts found in the file are limited to what the bytes can hold before they serve as loop
 * bounds. The read functions report failure by returning false.
 */
#include "codecs/native/georef/RasterTrailer.h"

#include <algorithm>
#include <cstring>

#include "platform/BinaryFile.h"
#include "platform/LittleEndian.h"

namespace {
constexpr std::uint8_t kSignature[16] = {0, 0, 0, 0, 0, 0, 0, 0,
                                         0x1A, 0x1A, 0x55, 0x64, 0x73, 0x82, 0x43, 0x4A};
}  // namespace

RasterTrailer RasterTrailer::decode(const std::uint8_t bytes[kBytes]) {
  RasterTrailer t;
  t.signatureMatches = std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
  t.entryCount = LittleEndian::loadI16(bytes + 22);
  // These are bytes 2 and 3 of the first directory entry (24 + 2), read even when the entry count
  // is 0 or negative.
  t.fileKind = LittleEndian::loadU16(bytes + 26);
  // Twenty entries end exactly at 24 + 20 * 16 = 344, so a larger stored count would read past the
  // trailer; a negative one gives no entries.
  const int count = std::clamp<int>(t.entryCount, 0, kMaxEntries);
  for (int i = 0; i < count; ++i)
    t.entries.push_back(RecordDirectoryEntry::decode(bytes + 24 + i * RecordDirectoryEntry::kBytes));
  return t;
}

RasterEditRecord RasterEditRecord::decode(const std::uint8_t bytes[kBytes]) {
  RasterEditRecord r;
  r.shape = bytes[0];
  r.mode = bytes[1];
  r.vertexCount = LittleEndian::loadI16(bytes + 2);
  for (int i = 0; i < kValues; ++i) r.values[i] = LittleEndian::loadF64(bytes + 8 + 8 * i);
  return r;
}

std::vector<RasterEditRecord> decodeRasterEdits(const std::uint8_t* block, std::size_t byteSize,
                                                int recordCount) {
  std::vector<RasterEditRecord> records;
  if (block == nullptr || recordCount <= 0) return records;
  // A block of 400 bytes that claims 5 records yields 400 / 168 = 2; the partial third is dropped.
  const std::size_t count =
      std::min(static_cast<std::size_t>(recordCount), byteSize / RasterEditRecord::kBytes);
  for (std::size_t i = 0; i < count; ++i)
    records.push_back(RasterEditRecord::decode(block + i * RasterEditRecord::kBytes));
  return records;
}

ImageReferenceRecord ImageReferenceRecord::decode(const std::uint8_t bytes[kBytes]) {
  ImageReferenceRecord r;
  r.georeference = RasterGeoreference::decode(bytes);
  const char* name = reinterpret_cast<const char*>(bytes + RasterGeoreference::kBytes);
  r.name.assign(name, strnlen(name, kNameBytes));
  return r;
}

bool readRasterTrailer(Platform::BinaryFile& file, std::uint16_t fileKind, RasterTrailer& out) {
  const std::int64_t size = file.size();
  if (size <= static_cast<std::int64_t>(RasterTrailer::kBytes)) return false;
  std::uint8_t bytes[RasterTrailer::kBytes];
  if (file.readAt(size - static_cast<std::int64_t>(RasterTrailer::kBytes), bytes, sizeof bytes) !=
      sizeof bytes)
    return false;
  out = RasterTrailer::decode(bytes);
  return out.isOfKind(fileKind);
}

bool readRasterEditBlock(Platform::BinaryFile& file, const RecordDirectoryEntry& entry,
                         std::vector<RasterEditRecord>& out) {
  out.clear();
  // The sum is taken in 64 bits because two 32-bit values could wrap, and testing first bounds the
  // allocation below by the file's size.
  if (static_cast<std::int64_t>(entry.offset) + entry.byteSize > file.size()) return false;
  std::vector<std::uint8_t> block(entry.byteSize);
  if (file.readAt(entry.offset, block.data(), block.size()) != block.size()) return false;
  out = decodeRasterEdits(block.data(), block.size(), entry.recordCount);
  return true;
}
