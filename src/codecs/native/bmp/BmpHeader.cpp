/*
 * Parses the headers at the start of a BMP stream into plain fields, then derives row sizes,
 * palette length and a verdict from them. read() must succeed before the other methods mean
 * anything, since they work on the fields it fills. judge() compares those fields with the file's
 * size and separates damaged files from valid ones that the reader does not handle.
 */
#include "codecs/native/bmp/BmpHeader.h"

#include <climits>
#include <cstdint>

#include "oxel/DataStreamInterface.h"
#include "platform/LittleEndian.h"

namespace {

bool readExactly(Oxel::SeekableDataStreamInterface& stream, int bytes, std::uint8_t* out) {
  // Starts at -1 so that a read which never reports a count is taken as failed.
  int delivered = -1;
  stream.read(bytes, out, &delivered);
  return delivered == bytes;
}

}  // namespace

BmpHeader::ReadStatus BmpHeader::read(Oxel::SeekableDataStreamInterface& stream) {
  std::uint8_t bytes[kFileHeaderBytes + kV5HeaderBytes] = {};
  if (stream.seek(0, Oxel::DataStreamSeekBegin) != 0) return ReadStatus::Short;
  if (!readExactly(stream, kFileHeaderBytes, bytes)) return ReadStatus::Short;
  if (LittleEndian::loadU16(bytes) != 0x4D42) return ReadStatus::NotBmp;
  dataOffset = LittleEndian::loadU32(bytes + 10);
  std::uint8_t* info = bytes + kFileHeaderBytes;
  if (!readExactly(stream, kInfoHeaderBytes, info)) return ReadStatus::Short;
  headerSize = LittleEndian::loadU32(info);

  // The larger headers are read on to their end: a 108-byte header needs 68 bytes more, one of 124
  // or above 84 more. Sizes between 40 and 108 pass without this check.
  if (headerSize >= static_cast<std::uint32_t>(kV4HeaderBytes)) {
    // Nothing past the first 40 bytes is used, but the header must be whole.
    const int more = (headerSize >= static_cast<std::uint32_t>(kV5HeaderBytes) ? kV5HeaderBytes
                                                                                : kV4HeaderBytes) -
                     kInfoHeaderBytes;
    if (!readExactly(stream, more, info + kInfoHeaderBytes)) return ReadStatus::Incomplete;
  }

  // The old core header has 16-bit unsigned sides and no compression, resolution or colour count.
  // Those fields are set to neutral values so that nothing from an earlier read remains.
  if (isCore()) {
    width = LittleEndian::loadU16(info + 4);
    height = LittleEndian::loadU16(info + 6);
    topDown = false;
    bitCount = LittleEndian::loadU16(info + 10);
    compression = 0;
    xResolution = yResolution = 0;
    colorsUsed = 0;
    hasMasks = false;
    return ReadStatus::Read;
  }

  width = static_cast<std::int32_t>(LittleEndian::loadU32(info + 4));
  // Widened to 64 bits before the sign is turned, because -2^31 has no positive 32-bit
  // counterpart. A stored -100 becomes 100 rows, top-down.
  const std::int64_t storedHeight = static_cast<std::int32_t>(LittleEndian::loadU32(info + 8));
  topDown = storedHeight < 0;
  height = topDown ? -storedHeight : storedHeight;
  bitCount = LittleEndian::loadU16(info + 14);
  compression = LittleEndian::loadU32(info + 16);
  xResolution = static_cast<std::int32_t>(LittleEndian::loadU32(info + 24));
  yResolution = static_cast<std::int32_t>(LittleEndian::loadU32(info + 28));
  colorsUsed = LittleEndian::loadU32(info + 32);
  hasMasks = false;
  if (compression == kCompressionBitFields) {
    // After a 40-byte header the masks follow it; longer headers hold them
    // in the same place.
    std::uint8_t maskBytes[12];
    // The seek is needed after a longer header, whose read has already moved the stream past the
    // masks.
    if (stream.seek(kFileHeaderBytes + kInfoHeaderBytes, Oxel::DataStreamSeekBegin) !=
            kFileHeaderBytes + kInfoHeaderBytes ||
        !readExactly(stream, 12, maskBytes))
      return ReadStatus::Incomplete;
    for (int i = 0; i < 3; ++i) masks[i] = LittleEndian::loadU32(maskBytes + 4 * i);
    hasMasks = true;
  }
  return ReadStatus::Read;
}

// Without masks, 16-bit pixels are taken as 5-5-5; masks that match neither known layout give
// PackedLayoutNone, which judge() reports as unsupported.
PackedLayout BmpHeader::layout16() const {
  if (!hasMasks) return PackedLayout555;
  if (masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F) return PackedLayout555;
  if (masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F) return PackedLayout565;
  return PackedLayoutNone;
}

bool BmpHeader::hasUnsupported32BitMasks() const {
  return hasMasks && !(masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF);
}

// Depths without an output form of their own are widened: 4-bit pixels become 8-bit and 24-bit
// pixels become 32-bit.
int BmpHeader::outputBitsPerPixel(int bits) {
  switch (bits) {
    case 1: return 1;
    case 4:
    case 8: return 8;
    case 16: return 16;
    default: return 32;
  }
}

std::int64_t BmpHeader::outputRowBytes() const {
  return paddedRowBytes(outputBitsPerPixel(bitCount), width);
}

std::int64_t BmpHeader::endOfPixelData() const {
  const std::int64_t stride = storedStride();
  // Dividing first avoids overflow in the product below. The saturated result exceeds any real
  // file size, so judge() rejects it.
  if (stride > 0 && height > (INT64_MAX - dataOffset) / stride) return INT64_MAX;
  return dataOffset + height * stride;
}

int BmpHeader::paletteEntries() const {
  if (bitCount == 1) return 2;
  if (bitCount != 4 && bitCount != 8) return 0;
  const std::uint32_t limit = 1u << bitCount;
  // For 4 bits the limit is 16: a count of 10 gives 10, while 0 or 20 gives 16.
  if (isCore() || colorsUsed == 0 || colorsUsed > limit) return static_cast<int>(limit);
  return static_cast<int>(colorsUsed);
}

// The order matters: compression and masks are settled first, then the sides, so that the row and
// size arithmetic below works on positive numbers.
IdentifyResult BmpHeader::judge(std::int64_t fileSize) const {
  if (!isCore()) {
    if (compression > kCompressionBitFields) return IdentifyResultUnsupportedVariant;
    if (compression == kCompressionBitFields) {
      if (bitCount != 16 && bitCount != 32) return IdentifyResultUnsupportedVariant;
      if (bitCount == 16 && layout16() == PackedLayoutNone) return IdentifyResultUnsupportedVariant;
      if (bitCount == 32 && hasUnsupported32BitMasks()) return IdentifyResultUnsupportedVariant;
    }
  }
  // A top-down height of -2^31 gives more rows than a frame counts.
  if (bitCount == 0 || width < 1 || height < 1 || height > INT_MAX) return IdentifyResultDamaged;
  if (!isCore() && ((compression == kCompressionRle8 && bitCount != 8) ||
                    (compression == kCompressionRle4 && bitCount != 4)))
    return IdentifyResultDamaged;
  if (!isReadableBitCount(bitCount)) return IdentifyResultUnsupportedVariant;
  // At 32 output bits a width of 2^29 would need 2^31 bytes per row, one more than an int holds.
  if (outputRowBytes() > INT_MAX) return IdentifyResultDamaged;
  if (paletteOffset() + std::int64_t{paletteEntries()} * paletteEntryBytes() > fileSize)
    return IdentifyResultDamaged;
  // Compressed rows vary in length, so no expected end can be computed and the file size is not
  // tested against one.
  if (isRle()) return width > kMaxRleWidth ? IdentifyResultDamaged : IdentifyResultThisFormat;
  if (fileSize < endOfPixelData()) return IdentifyResultDamaged;
  // Row positions are handed to 32-bit stream seeks.
  if (endOfPixelData() > INT_MAX) return IdentifyResultUnsupportedVariant;
  return IdentifyResultThisFormat;
}
