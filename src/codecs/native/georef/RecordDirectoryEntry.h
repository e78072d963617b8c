#pragma once

// One 16-byte entry of a record directory (.res files, RLC and IG4 trailers),
// always little-endian.

#include <cstddef>
#include <cstdint>

struct RecordDirectoryEntry {
  static constexpr std::size_t kBytes = 16;
  static constexpr std::uint16_t kLittleEndianMark = 0x4949;  // "II"

  std::uint16_t recordKind = 0;
  std::uint16_t fileKind = 0;   // 0 in .res files; 2 RLC, 5 IG4 in trailers
  std::uint16_t byteOrder = kLittleEndianMark;
  std::uint16_t recordCount = 0;
  std::uint32_t offset = 0;     // file offset of the record
  std::uint32_t byteSize = 0;

  static RecordDirectoryEntry decode(const std::uint8_t bytes[kBytes]);
  void encode(std::uint8_t bytes[kBytes]) const;
};
