#pragma once

// The headers at the start of a BMP file: the 14-byte file header and the
// information header that follows it (12-byte core headers, 40-byte headers
// and the longer ones that extend them), with the checks that decide whether
// the reader can deliver the file.

#include <cstdint>

#include "oxel/CodecTypes.h"
#include "oxel/PixelTypes.h"

namespace Oxel {
class SeekableDataStreamInterface;
}

struct BmpHeader {
  static constexpr int kFileHeaderBytes = 14;
  static constexpr int kInfoHeaderBytes = 40;
  static constexpr int kV4HeaderBytes = 108;
  static constexpr int kV5HeaderBytes = 124;
  static constexpr std::uint32_t kCompressionRle8 = 1;
  static constexpr std::uint32_t kCompressionRle4 = 2;
  static constexpr std::uint32_t kCompressionBitFields = 3;
  // Widest row the RLE decoder takes: its row buffer is allocated whatever
  // the file holds, since a few bytes of RLE data can describe any width.
  static constexpr std::int64_t kMaxRleWidth = std::int64_t{1} << 20;

  enum class ReadStatus {
    Read,        // every header byte arrived
    Short,       // fewer than 14 + 40 bytes
    NotBmp,      // no "BM" signature
    Incomplete,  // a longer header or the colour masks end early
  };

  std::uint32_t dataOffset = 0;  // file offset of the pixel data
  std::uint32_t headerSize = 0;  // size field of the information header
  std::int64_t width = 0;
  std::int64_t height = 0;  // rows; the sign of the stored field is in topDown
  bool topDown = false;
  int bitCount = 0;
  std::uint32_t compression = 0;
  std::int32_t xResolution = 0;  // pixels per metre
  std::int32_t yResolution = 0;
  std::uint32_t colorsUsed = 0;
  bool hasMasks = false;  // compression 3: red, green and blue masks were read
  std::uint32_t masks[3] = {0, 0, 0};

  // Reads the headers from the start of the stream (and, for compression 3,
  // the three colour masks at file offset 54).
  ReadStatus read(Oxel::SeekableDataStreamInterface& stream);

  // Bit counts of uncompressed data that have a row iterator.
  static bool isReadableBitCount(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
  }

  bool isCore() const { return headerSize < static_cast<std::uint32_t>(kInfoHeaderBytes); }
  bool isRle() const {
    return !isCore() && (compression == kCompressionRle8 || compression == kCompressionRle4);
  }
  // PackedLayout555 or PackedLayout565 for 16-bit data, PackedLayoutNone for
  // masks the reader does not deliver.
  PackedLayout layout16() const;
  // 32-bit masks other than blue, green, red in the three low bytes.
  bool hasUnsupported32BitMasks() const;

  // Bytes of a row of that many pixels of that many bits, padded to 32-bit
  // words as stored and delivered rows are.
  static std::int64_t paddedRowBytes(int bits, std::int64_t pixels) {
    return (bits * pixels + 31) / 32 * 4;
  }
  // Bytes of one stored row.
  std::int64_t storedStride() const { return paddedRowBytes(bitCount, width); }
  // Bits of one delivered pixel for a bit count: 4-bit pixels widen to
  // bytes and 24-bit pixels to RgbaColor words.
  static int outputBitsPerPixel(int bits);
  // Bytes of one delivered row for the frame's DataType.
  std::int64_t outputRowBytes() const;
  // Saturates at the largest int64 for sizes no file can have.
  std::int64_t endOfPixelData() const;

  // Palette entries the file carries and the bytes of one entry.
  int paletteEntries() const;
  int paletteEntryBytes() const { return isCore() ? 3 : 4; }
  std::int64_t paletteOffset() const { return kFileHeaderBytes + std::int64_t{headerSize}; }

  // The identification answer for headers that were read: 0 when the reader
  // delivers the file; 1 for a variant it does not deliver (compression above
  // 3, colour masks it cannot deliver, bit counts without a row iterator); 3
  // for damaged headers and data the file is too short to hold.
  IdentifyResult judge(std::int64_t fileSize) const;
};
