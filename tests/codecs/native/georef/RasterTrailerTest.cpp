/*
 * Feeds hand-built little-endian byte buffers to the decoders of a raster's trailer, its edit
 * records and its image reference record. The trailer tests share one builder, which fills every
 * directory slot so that any cut in the decoded list comes from the decoder. The other tests start
 * from a zeroed buffer and set just the bytes they check, so the offsets written here fix the
 * record layouts.
 */
#include "codecs/native/georef/RasterTrailer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/LittleEndian.h"

namespace {

// The signature is sixteen bytes, of which the first eight stay zero from the fill. The count sits
// at 22 and the twenty 16-byte entries start at 24, so the last one ends at 24 + 16 * 20 = 344.
std::vector<std::uint8_t> trailer(std::int16_t entryCount, std::uint16_t firstFileKind) {
  std::vector<std::uint8_t> t(RasterTrailer::kBytes, 0);
  const std::uint8_t tail[8] = {0x1A, 0x1A, 0x55, 0x64, 0x73, 0x82, 0x43, 0x4A};
  std::memcpy(t.data() + 8, tail, 8);
  // The cast keeps the bit pattern: -1 is stored as 0xFFFF and has to decode as -1 again.
  LittleEndian::storeU16(t.data() + 22, static_cast<std::uint16_t>(entryCount));
  for (int i = 0; i < 20; ++i) {
    RecordDirectoryEntry e;
    e.recordKind = static_cast<std::uint16_t>(i + 1);
    e.fileKind = firstFileKind;
    e.offset = static_cast<std::uint32_t>(1000 * i);
    e.encode(t.data() + 24 + 16 * i);
  }
  return t;
}

TEST(RasterTrailer, EntriesAreCappedByTheStoredCountAndTwenty) {
  struct Case {
    std::int16_t stored;
    std::size_t decoded;
  };
  for (const Case c : {Case{3, 3}, Case{20, 20}, Case{21, 20}, Case{-1, 0}, Case{0, 0}}) {
    const RasterTrailer t = RasterTrailer::decode(trailer(c.stored, 5).data());
    EXPECT_TRUE(t.signatureMatches);
    // The raw count is kept even when it is out of range. A stored 21 stays 21 while twenty
    // entries are decoded, the last with offset 19000.
    EXPECT_EQ(t.entryCount, c.stored);
    ASSERT_EQ(t.entries.size(), c.decoded) << c.stored;
    if (c.decoded > 0) {
      EXPECT_EQ(t.entries.back().offset, 1000 * (c.decoded - 1));
    }
  }
}

TEST(RasterTrailer, KindAndSignature) {
  std::vector<std::uint8_t> t = trailer(1, 5);
  EXPECT_TRUE(RasterTrailer::decode(t.data()).isOfKind(RasterTrailer::kIg4FileKind));
  EXPECT_FALSE(RasterTrailer::decode(t.data()).isOfKind(RasterTrailer::kRlcFileKind));
  t[3] = 1;  // the zero bytes of the signature
  EXPECT_FALSE(RasterTrailer::decode(t.data()).isOfKind(RasterTrailer::kIg4FileKind));
}

TEST(RasterEditRecord, OnlyWholeRecordsOfTheBlockAreDecoded) {
  std::vector<std::uint8_t> block(3 * RasterEditRecord::kBytes, 0);
  for (int i = 0; i < 3; ++i) {
    std::uint8_t* r = block.data() + i * RasterEditRecord::kBytes;
    r[0] = static_cast<std::uint8_t>(i + 1);
    r[1] = 4;
    LittleEndian::storeU16(r + 2, 7);
    // The doubles start at byte 8, so index 19 lies at byte 160. The third record holds 2.5 * 2 =
    // 5.0 there.
    LittleEndian::storeF64(r + 8 + 8 * 19, 2.5 * i);
  }
  EXPECT_EQ(decodeRasterEdits(block.data(), block.size(), 5).size(), 3u);
  // One byte short leaves two whole records; the last argument caps the count separately.
  EXPECT_EQ(decodeRasterEdits(block.data(), block.size() - 1, 5).size(), 2u);
  EXPECT_EQ(decodeRasterEdits(block.data(), block.size(), 1).size(), 1u);
  EXPECT_TRUE(decodeRasterEdits(block.data(), block.size(), 0).empty());
  const RasterEditRecord last = decodeRasterEdits(block.data(), block.size(), 3)[2];
  EXPECT_EQ(last.shape, 3);
  EXPECT_EQ(last.modeFlag(), 1);
  EXPECT_EQ(last.vertexCount, 7);
  EXPECT_EQ(last.values[19], 5.0);
  RasterEditRecord other;
  other.mode = 1;
  EXPECT_FALSE(other.isUsed());
}

TEST(ImageReferenceRecord, NameEndsAtItsNulOrTheField) {
  std::vector<std::uint8_t> r(ImageReferenceRecord::kBytes, 0);
  LittleEndian::storeF64(r.data() + 24, 300.0);
  std::memcpy(r.data() + 56, "sheet.rlc", 9);
  ImageReferenceRecord got = ImageReferenceRecord::decode(r.data());
  EXPECT_EQ(got.name, "sheet.rlc");
  EXPECT_EQ(got.georeference.resolution, 300.0);
  // Fills the whole name field, leaving no NUL in it, so the field's length has to end the name.
  std::memset(r.data() + 56, 'a', 144);
  got = ImageReferenceRecord::decode(r.data());
  EXPECT_EQ(got.name, std::string(144, 'a'));
}

}  // namespace
