#pragma once

// The fixed parts of .res resource files (always little-endian):
//
// ResourceFileHeader, 40 bytes (layout 2 writes 4 more zero bytes):
//   0 signature (20 bytes), 20 six zero bytes, 26 byte order 0x4949,
//   28 layout (1 or 2), 30 entry count (s16; layout 2: 0), 32 offset of the
//   directory (layout 1) or of the tag list (layout 2), 36 entry size
//   (layout 1: 16; layout 2: 0).
//
// Layout 1 continues with RecordDirectoryEntry items and one scrambled
// RasterHeaderRecord. Layout 2 holds at the header's offset a 16-bit count
// (8), eight ResourceTagEntry items and four doubles.

#include <cstddef>
#include <cstdint>

struct ResourceFileHeader {
  static constexpr std::size_t kBytes = 40;
  static constexpr std::size_t kLayout2Bytes = 44;
  static constexpr std::size_t kSignatureBytes = 20;
  // "QVR RESOURCE FILE" followed by 0x0D 0x1A 0x0D.
  static const std::uint8_t kSignature[kSignatureBytes];

  std::uint16_t byteOrder = 0x4949;
  std::uint16_t layout = 1;
  std::int16_t entryCount = 0;
  std::uint32_t offset = 0;
  std::uint32_t entrySize = 0;

  // False when the signature differs in any byte.
  static bool decode(const std::uint8_t bytes[kBytes], ResourceFileHeader& out);
  // Writes the signature and fields into 40 bytes.
  void encode(std::uint8_t bytes[kBytes]) const;
};

// A 12-byte tagged value of layout 2: {tag, TIFF field type, count, value or offset}.
struct ResourceTagEntry {
  static constexpr std::size_t kBytes = 12;
  static constexpr std::uint16_t kTypeByte = 1;
  static constexpr std::uint16_t kTypeLong = 4;
  static constexpr std::uint16_t kTypeDouble = 12;

  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  std::uint32_t value = 0;

  static ResourceTagEntry decode(const std::uint8_t bytes[kBytes]);
  void encode(std::uint8_t bytes[kBytes]) const;
};
