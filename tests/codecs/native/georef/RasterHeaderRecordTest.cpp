/*
 * Tests the fixed-size header record on its own, apart from the file around it. One record is
 * encoded to bytes and checked at its offsets, then decoded, then scrambled and restored in place.
 * The last test turns the georeference into an origin, rotation and pixel size, which depend on
 * the image size and on whether quarter turns count.
 */
#include "codecs/native/georef/RasterHeaderRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numbers>

#include "codecs/native/georef/HeaderRecordScrambling.h"

namespace {

constexpr double kPi = std::numbers::pi;

RasterHeaderRecord sampleRecord() {
  RasterHeaderRecord r;
  r.rows = 300;
  r.columns = 200;
  r.georeference.originX = 1000.0;
  r.georeference.originY = 2000.0;
  r.georeference.scale = 1.0;
  r.georeference.resolution = 2.0;
  r.georeference.foregroundIndex = 1;
  return r;
}

TEST(RasterHeaderRecord, FieldsSitAtTheirOffsets) {
  std::uint8_t bytes[RasterHeaderRecord::kBytes];
  RasterHeaderRecord r = sampleRecord();
  // A negative count checks that the sign survives the 16-bit field: -2 is stored as 0xFFFE and
  // must not come back as 65534.
  r.georeference.quarterTurns = -2;
  r.encode(bytes);
  EXPECT_EQ(bytes[0], 0x49);
  EXPECT_EQ(bytes[1], 0x49);
  // The low byte comes first: 300 is 0x2C followed by 0x01, that is 44 + 256.
  EXPECT_EQ(bytes[4] | bytes[5] << 8, 300);
  EXPECT_EQ(bytes[6] | bytes[7] << 8, 200);
  double resolution;
  std::memcpy(&resolution, bytes + 32, 8);
  EXPECT_EQ(resolution, 2.0);
  EXPECT_EQ(bytes[48] | bytes[49] << 8, 0xFFFF);
  EXPECT_EQ(static_cast<std::int16_t>(bytes[52] | bytes[53] << 8), -2);
  EXPECT_EQ(bytes[54], 1);
  EXPECT_EQ(bytes[56], 1);
  // The rest of the record must be written as zeros; the array is uninitialised, so bytes that
  // encode skipped could hold anything.
  for (std::size_t i = 58; i < sizeof bytes; ++i) ASSERT_EQ(bytes[i], 0) << i;

  const RasterHeaderRecord back = RasterHeaderRecord::decode(bytes);
  EXPECT_EQ(back.rows, 300);
  EXPECT_EQ(back.georeference.originY, 2000.0);
  EXPECT_EQ(back.georeference.quarterTurns, -2);
  EXPECT_EQ(back.georeference.foregroundIndex, 1);
}

TEST(RasterHeaderRecord, ScramblingChangesEveryPlacementAndIsUndone) {
  std::uint8_t plain[RasterHeaderRecord::kBytes];
  sampleRecord().encode(plain);
  std::uint8_t record[RasterHeaderRecord::kBytes];
  // The plain bytes are kept aside because scrambling overwrites its argument, and the final
  // comparison needs them.
  std::memcpy(record, plain, sizeof record);
  scrambleHeaderRecord(record);
  EXPECT_NE(std::memcmp(record, plain, sizeof record), 0);
  EXPECT_NE(record[0], 0x49);
  unscrambleHeaderRecord(record);
  EXPECT_EQ(std::memcmp(record, plain, sizeof record), 0);
}

TEST(RasterHeaderRecord, PlacementTurnsAndShiftsTheOrigin) {
  const struct {
    int quarterTurns;
    double degrees;
    bool useTurns;
    double rotation, originX, originY;
  } cases[] = {
      {0, 0, true, 0, 1000, 2000},
      {1, 0, true, kPi / 2, 1000 + 300 * 0.5, 2000},
      {2, 0, true, kPi, 1000 + 200 * 0.5, 2000 + 300 * 0.5},
      {3, 0, true, 4.71238898038469, 1000, 2000 + 200 * 0.5},
      {0, 180, true, kPi, 1100, 2150},
      {2, 0, false, 0, 1000, 2000},
      {0, 30, true, kPi / 6, 1000, 2000},
  };
  // Pixels measure 1 / 2 = 0.5, so a half turn shifts the origin by 200 * 0.5 in x and 300 * 0.5
  // in y. An angle of 180 degrees acts just like two quarter turns, whereas 30 degrees sets the
  // rotation and leaves the origin where it was.
  for (const auto& c : cases) {
    RasterGeoreference g = sampleRecord().georeference;
    g.quarterTurns = static_cast<std::int16_t>(c.quarterTurns);
    g.rotationDegrees = c.degrees;
    const CorrelationPlacement p = g.toPlacement(300, 200, c.useTurns);
    EXPECT_DOUBLE_EQ(p.rotation, c.rotation) << c.quarterTurns << " " << c.degrees;
    EXPECT_DOUBLE_EQ(p.originX, c.originX) << c.quarterTurns << " " << c.degrees;
    EXPECT_DOUBLE_EQ(p.originY, c.originY) << c.quarterTurns << " " << c.degrees;
    EXPECT_EQ(p.pixelSizeX, 0.5);
    EXPECT_EQ(p.pixelSizeY, 0.5);
  }
  RasterGeoreference noResolution;
  // A resolution of 0 has no inverse, so the pixel size falls back to 1; the scale of 3 is passed
  // on regardless.
  noResolution.resolution = 0.0;
  noResolution.scale = 3.0;
  const CorrelationPlacement p = noResolution.toPlacement(1, 1, true);
  EXPECT_EQ(p.pixelSizeX, 1.0);
  EXPECT_EQ(p.scaleY, 3.0);
}

}  // namespace
