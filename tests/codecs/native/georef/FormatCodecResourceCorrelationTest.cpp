/*
 * Tests the .res side file in both of its layouts: layout 1, a directory pointing at scrambled
 * fixed-size header records, and layout 2, a tagged list. Files are either produced by the writer
 * and inspected byte by byte, or assembled by layout1File so that turned, big-endian and damaged
 * input can be fed in. readBack then runs a fresh reader over the side file of photo.tif and
 * gathers its values. The bits per pixel given to a writer decide which foreground colours it
 * accepts and which layout comes out, so they are set before the colour.
 */
#include "codecs/native/georef/FormatCodecResourceCorrelation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "codecs/native/georef/HeaderRecordScrambling.h"
#include "codecs/native/georef/RasterHeaderRecord.h"
#include "codecs/native/georef/SideFileTestSupport.h"
#include "oxel/Exceptions.h"

using namespace sidefiles;

namespace {

constexpr double kPi = std::numbers::pi;

// Stores the low byte first, whatever the byte order of the host.
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t get16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                    static_cast<std::uint8_t>(b[at + 1]) << 8);
}
// Copies the eight bytes rather than casting the pointer, because the offset need not suit the
// alignment of a double. The bytes are taken in host order.
double getDouble(const std::string& b, std::size_t at) {
  double v;
  std::memcpy(&v, b.data() + at, 8);
  return v;
}

// Resolution 2 means a pixel size of 1 / 2 = 0.5, so 300 rows span 150 units and 200 columns span
// 100. The expected origin shifts in the turn tests rest on these numbers.
RasterHeaderRecord exampleRecord(int quarterTurns = 0) {
  RasterHeaderRecord r;
  r.rows = 300;
  r.columns = 200;
  r.georeference.originX = 1000;
  r.georeference.originY = 2000;
  r.georeference.scale = 1;
  r.georeference.resolution = 2;
  r.georeference.quarterTurns = static_cast<std::int16_t>(quarterTurns);
  r.georeference.foregroundIndex = 1;
  return r;
}

struct Entry {
  std::uint16_t kind;
  RasterHeaderRecord record;
  bool bigEndian = false;
};

// A layout-1 file with the given directory entries, each record after the directory.
std::vector<std::uint8_t> layout1File(const std::vector<Entry>& entries) {
  // The header takes 40 bytes and each directory entry 16, so with one entry the record starts at
  // 56 and the file ends at 56 + 208 = 264.
  const std::size_t recordsAt = 40 + 16 * entries.size();
  std::vector<std::uint8_t> f(recordsAt + 208 * entries.size(), 0);
  std::memcpy(f.data(), "QVR RESOURCE FILE\r\x1a\r", 20);
  put16(f, 26, 0x4949);
  put16(f, 28, 1);
  put16(f, 30, static_cast<std::uint16_t>(entries.size()));
  put32(f, 32, 40);
  put32(f, 36, 16);
  // An entry holds the kind at +0, the byte order mark at +4, the record's offset at +8 and its
  // length at +12. The directory itself stays little-endian even when the record it points to is
  // not.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::size_t e = 40 + 16 * i, at = recordsAt + 208 * i;
    put16(f, e, entries[i].kind);
    put16(f, e + 4, entries[i].bigEndian ? 0x4D4D : 0x4949);
    put16(f, e + 6, 1);
    put32(f, e + 8, static_cast<std::uint32_t>(at));
    put32(f, e + 12, 208);
    std::uint8_t* record = f.data() + at;
    entries[i].record.encode(record);
    // encode writes little-endian, so each field is reversed at its own width: ten 2-byte fields,
    // five doubles from offset 8 to 47, and one 4-byte field at 60. The first field consists of
    // two equal bytes and is unchanged by this, which leaves the entry's mark to tell the two
    // orders apart.
    if (entries[i].bigEndian) {
      for (std::size_t s : {0, 2, 4, 6, 48, 50, 52, 54, 56, 58}) std::reverse(record + s, record + s + 2);
      for (std::size_t d = 8; d < 48; d += 8) std::reverse(record + d, record + d + 8);
      std::reverse(record + 60, record + 64);
    }
    // Scrambling comes last, over the bytes in their final order, so a reader has to unscramble
    // before it swaps.
    scrambleHeaderRecord(record);
  }
  return f;
}

struct ReadResult {
  bool valid;
  Point3d origin;
  Oxel::Vector2d scale, pixel;
  double rotation = 0;
  int units = -1;
  PixelValue color;
};

// A negative orientationMode and a null presetPixel leave the reader's own defaults in place.
// Everything is set before read(), since the image size and the mode take part in turning the
// record into an origin.
ReadResult readBack(const TempFolder& dir, int rows, int columns, int orientationMode = -1,
                    const Oxel::Vector2d* presetPixel = nullptr) {
  FormatCodecResourceCorrelation r(nullptr, pathSpecifier(dir.file("photo.tif")), nullptr);
  r.setImageSize(rows, columns);
  if (orientationMode >= 0) r.setOrientationMode(orientationMode);
  if (presetPixel) r.setPixelSize(*presetPixel);
  r.read();
  ReadResult out;
  out.valid = r.isValid();
  r.getOrigin(out.origin);
  r.getScale(out.scale);
  r.getPixelSize(out.pixel);
  r.getRotation(out.rotation);
  r.getUnits(out.units);
  r.getForegroundColor(out.color);
  return out;
}

TEST(FormatCodecResourceCorrelation, WritesAndReadsTheBitonalLayout) {
  TempFolder dir;
  FormatCodecResourceCorrelation w(pathSpecifier(dir.file("photo.tif")));
  EXPECT_FALSE(w.isValid());
  w.setOrigin(Point3d(1000, 2000, 0));
  w.setPixelSize(Oxel::Vector2d(0.5, 0.5));
  w.setImageSize(300, 200);
  w.setBitsPerPixel(1);
  PixelValue index(PixelTypePalette);
  index.value[0] = 1;
  ASSERT_TRUE(w.setForegroundColor(index));
  w.write();

  const std::string file = dir.read("photo.res");
  // One entry: 40 header bytes + 16 directory bytes + 208 record bytes.
  ASSERT_EQ(file.size(), 264u);
  EXPECT_EQ(file.substr(0, 20), std::string("QVR RESOURCE FILE\r\x1a\r"));
  EXPECT_EQ(get16(file, 26), 0x4949);
  EXPECT_EQ(get16(file, 28), 1);
  EXPECT_EQ(get16(file, 30), 1);
  // Offsets and lengths are 32-bit fields; reading their low half is enough for values this small.
  EXPECT_EQ(get16(file, 32), 40);
  EXPECT_EQ(get16(file, 36), 16);
  EXPECT_EQ(get16(file, 40), 258);
  EXPECT_EQ(get16(file, 44), 0x4949);
  EXPECT_EQ(get16(file, 48), 56);
  EXPECT_EQ(get16(file, 52), 208);
  std::uint8_t record[208];
  // Unscrambling works in place, so the record is copied out of the file text first.
  std::memcpy(record, file.data() + 56, 208);
  EXPECT_NE(record[0], 0x49);  // stored scrambled
  unscrambleHeaderRecord(record);
  const RasterHeaderRecord plain = RasterHeaderRecord::decode(record);
  EXPECT_EQ(plain.rows, 300);
  EXPECT_EQ(plain.columns, 200);
  // The record stores the inverse of the pixel size, 1 / 0.5 = 2.
  EXPECT_EQ(plain.georeference.resolution, 2.0);
  EXPECT_EQ(plain.georeference.rotationDegrees, 0.0);
  EXPECT_EQ(plain.georeference.reserved40, 0xFFFF);
  EXPECT_EQ(plain.georeference.reserved46, 1);

  const ReadResult r = readBack(dir, 300, 200);
  ASSERT_TRUE(r.valid);
  EXPECT_EQ(r.origin.x, 1000.0);
  EXPECT_EQ(r.origin.y, 2000.0);
  EXPECT_EQ(r.scale.x, 1.0);
  EXPECT_EQ(r.scale.y, 1.0);
  EXPECT_EQ(r.pixel.x, 0.5);
  EXPECT_EQ(r.pixel.y, 0.5);
  EXPECT_EQ(r.rotation, 0.0);
  EXPECT_EQ(r.units, 0);
  EXPECT_EQ(r.color.tag, PixelTypePalette);
  EXPECT_EQ(r.color.value[0], 1);
}

TEST(FormatCodecResourceCorrelation, QuarterTurnsCountOnlyInOrientationMode4) {
  const struct {
    int turns, mode;
    double rotation, x, y;
  } cases[] = {
      {2, -1, kPi, 1100, 2150},
      {1, -1, kPi / 2, 1150, 2000},
      {3, -1, 3 * kPi / 2, 1000, 2100},
      {1, 0, 0, 1000, 2000},
  };
  // With half-unit pixels, one turn moves x by 300 * 0.5 = 150, two turns move x by 100 and y by
  // 150, and three move y by 200 * 0.5 = 100. Mode -1 keeps the reader's default, which counts the
  // turns; mode 0 ignores them, so neither rotation nor origin changes.
  for (const auto& c : cases) {
    TempFolder dir;
    dir.write("photo.res", layout1File({{258, exampleRecord(c.turns)}}));
    const ReadResult r = readBack(dir, 300, 200, c.mode);
    ASSERT_TRUE(r.valid);
    EXPECT_DOUBLE_EQ(r.rotation, c.rotation) << c.turns;
    EXPECT_DOUBLE_EQ(r.origin.x, c.x) << c.turns;
    EXPECT_DOUBLE_EQ(r.origin.y, c.y) << c.turns;
  }
}

// A record places the origin at height 0, whatever height was held before.
TEST(FormatCodecResourceCorrelation, RecordOriginHasHeightZero) {
  TempFolder dir;
  dir.write("photo.res", layout1File({{258, exampleRecord()}}));
  FormatCodecResourceCorrelation r(nullptr, pathSpecifier(dir.file("photo.tif")), nullptr);
  r.setImageSize(300, 200);
  r.setOrigin(Point3d(1, 2, 7));
  r.read();
  ASSERT_TRUE(r.isValid());
  Point3d origin;
  r.getOrigin(origin);
  EXPECT_EQ(origin.x, 1000.0);
  EXPECT_EQ(origin.z, 0.0);
}

TEST(FormatCodecResourceCorrelation, BigEndianRecordsAndTheLastRecordWins) {
  RasterHeaderRecord second = exampleRecord();
  second.georeference.originX = -5;
  second.georeference.resolution = 4;
  TempFolder dir;
  // Two records of kind 258 surround an entry of kind 7. The later one is big-endian, so getting
  // -5 and 1 / 4 = 0.25 shows both that it replaced the first and that its fields were swapped
  // properly.
  dir.write("photo.res", layout1File({{258, exampleRecord()}, {7, exampleRecord()},
                                      {258, second, true}}));
  const ReadResult r = readBack(dir, 300, 200);
  ASSERT_TRUE(r.valid);
  EXPECT_EQ(r.origin.x, -5.0);
  EXPECT_EQ(r.origin.y, 2000.0);
  EXPECT_EQ(r.pixel.x, 0.25);
  EXPECT_EQ(r.color.value[0], 1);
}

TEST(FormatCodecResourceCorrelation, WritesAndReadsTheTaggedLayout) {
  TempFolder dir;
  dir.write("photo.res", std::string(300, 'x'));  // an older, longer file is replaced
  FormatCodecResourceCorrelation w(pathSpecifier(dir.file("photo.tif")));
  w.setOrigin(Point3d(-12.5, 40, 0));
  w.setScale(Oxel::Vector2d(2, 3));
  w.setImageSize(10, 20);
  // 24 bits per pixel leads to the tagged layout, where the 1-bit writer above produced layout 1.
  w.setBitsPerPixel(24);
  PixelValue rgb(PixelTypeRgb);
  rgb.setWord32(RgbaColor(10, 20, 30, 255).value);
  ASSERT_TRUE(w.setForegroundColor(rgb));
  w.write();
  const std::string file = dir.read("photo.res");
  // The list starts at 44 with a 2-byte count, followed by 8 entries of 12 bytes, which ends at
  // 142. Four doubles of 8 bytes follow: 142 + 32 = 174.
  ASSERT_EQ(file.size(), 174u);
  EXPECT_EQ(get16(file, 28), 2);
  EXPECT_EQ(get16(file, 32), 44);
  EXPECT_EQ(get16(file, 44), 8);
  const std::uint16_t tags[8] = {286, 287, 326, 327, 328, 329, 330, 331};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(get16(file, 46 + 12 * i), tags[i]);
  // An entry's last four bytes, at +8, hold either an offset, as here to the first double, or a
  // small value itself, as with the green part 20 in the seventh entry.
  EXPECT_EQ(get16(file, 46 + 8), 142);
  EXPECT_EQ(getDouble(file, 142), -12.5);
  EXPECT_EQ(getDouble(file, 166), 3.0);
  EXPECT_EQ(static_cast<std::uint8_t>(file[46 + 12 * 6 + 8]), 20);

  // This layout brings back origin and scale but no pixel size, so the values preset on the reader
  // must survive the read.
  const Oxel::Vector2d preset(0.25, 0.125);
  const ReadResult r = readBack(dir, 10, 20, -1, &preset);
  ASSERT_TRUE(r.valid);
  EXPECT_EQ(r.origin.x, -12.5);
  EXPECT_EQ(r.origin.y, 40.0);
  EXPECT_EQ(r.scale.x, 2.0);
  EXPECT_EQ(r.scale.y, 3.0);
  EXPECT_EQ(r.pixel.x, 0.25);  // the codec's pixel size stays
  EXPECT_EQ(r.pixel.y, 0.125);
  EXPECT_EQ(r.rotation, 0.0);
  EXPECT_EQ(r.color.tag, PixelTypeRgb);
  EXPECT_EQ(r.color.getWord32(), RgbaColor(10, 20, 30, 255).value);

  // The second colour has alpha 0 where the first had 255, so the alpha byte is shown to make the
  // round trip too.
  rgb.setWord32(RgbaColor(1, 2, 3, 0).value);
  ASSERT_TRUE(w.setForegroundColor(rgb));
  w.write();
  EXPECT_EQ(readBack(dir, 10, 20).color.getWord32(), RgbaColor(1, 2, 3, 0).value);
}

TEST(FormatCodecResourceCorrelation, DamagedFilesLeaveItInvalid) {
  const std::vector<std::uint8_t> good = layout1File({{258, exampleRecord()}});
  // Works on a fresh copy each time, so one case's damage does not leak into the next.
  const auto edited = [&](auto change) {
    std::vector<std::uint8_t> f = good;
    change(f);
    return f;
  };
  RasterHeaderRecord notFinite = exampleRecord();
  notFinite.georeference.resolution = std::nan("");
  // Finite numbers whose pixel size, or whose turned origin, is not.
  RasterHeaderRecord infinitePixel = exampleRecord();
  // 1 / 1e-310 is about 1e310, beyond the largest double (about 1.8e308), so the pixel size
  // overflows although the stored number is finite.
  infinitePixel.georeference.resolution = 1e-310;
  // Two quarter turns are needed here because an unturned record does not shift its origin. The
  // pixel size 1 / 1e-10 = 1e10 is still finite, but multiplied by the scale 1e300 it overflows.
  RasterHeaderRecord infiniteOrigin = exampleRecord(2);
  infiniteOrigin.georeference.scale = 1e300;
  infiniteOrigin.georeference.resolution = 1e-10;
  // The edits aim at the bounds checks. A count of 0x8000 is -32768 as a signed 16-bit number, and
  // 0x7FFF entries would need 524272 bytes in a file of 264. The offsets 0xFFFFFFF0 and 0xFFFFFFFF
  // would wrap round to small numbers if a length were added in 32 bits, so such a sum could seem
  // to lie inside the file.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"39 bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 39)},
      {"signature", edited([](auto& f) { f[19] = 0x0A; })},
      {"layout 3", edited([](auto& f) { put16(f, 28, 3); })},
      {"no entries", edited([](auto& f) { put16(f, 30, 0); })},
      {"negative count", edited([](auto& f) { put16(f, 30, 0x8000); })},
      {"too many entries", edited([](auto& f) { put16(f, 30, 0x7FFF); })},
      {"directory past the end", edited([](auto& f) { put32(f, 32, 0xFFFFFFF0u); })},
      {"record past the end", edited([](auto& f) { put32(f, 48, 0xFFFFFFFFu); })},
      {"truncated record", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
      {"no header record", edited([](auto& f) { put16(f, 40, 259); })},
      {"not finite", layout1File({{258, notFinite}})},
      {"infinite pixel size", layout1File({{258, infinitePixel}})},
      {"infinite origin", layout1File({{258, infiniteOrigin}})},
      {"tagged, count 7", edited([](auto& f) {
         put16(f, 28, 2);
         put32(f, 32, 44);
         put16(f, 44, 7);
       })},
      {"tagged, short list", edited([](auto& f) {
         put16(f, 28, 2);
         // Ten bytes remain from here to the end, too few for the 2-byte count and even one
         // 12-byte entry.
         put32(f, 32, static_cast<std::uint32_t>(f.size() - 10));
       })},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    dir.write("photo.res", c.bytes);
    EXPECT_FALSE(readBack(dir, 300, 200).valid) << c.name;
  }
  // The undamaged bytes must load, otherwise the failures above could have some other cause.
  TempFolder dir;
  dir.write("photo.res", good);
  EXPECT_TRUE(readBack(dir, 300, 200).valid);
}

TEST(FormatCodecResourceCorrelation, ForegroundColourFollowsTheBitsPerPixel) {
  const struct {
    int bits;
    PixelType type;
    bool stored;
  } cases[] = {
      {1, PixelTypeBitonal, true}, {1, PixelTypePalette, true}, {1, PixelTypeRgb, false},
      {8, PixelTypeRgb, true},     {24, PixelTypeRgb, true},    {8, PixelTypePalette, false},
      {4, PixelTypeRgb, false},    {0, PixelTypeBitonal, false},
  };
  // One bit takes a bitonal or palette value, 8 and 24 bits take RGB, and 4 or 0 bits take none of
  // those tried. A refused colour leaves the stored one at its initial tag.
  for (const auto& c : cases) {
    FormatCodecResourceCorrelation r(pathSpecifier("/tmp/x.tif"));
    r.setBitsPerPixel(c.bits);
    PixelValue v(c.type);
    v.value[0] = 7;
    EXPECT_EQ(r.setForegroundColor(v), c.stored) << c.bits << " " << c.type;
    // The getter returns false here but still fills its argument, which is how the stored tag can
    // be checked.
    PixelValue out;
    EXPECT_FALSE(r.getForegroundColor(out));  // the writer's correlation is not valid yet
    EXPECT_EQ(out.tag, c.stored ? c.type : PixelTypeData1);
  }
}

TEST(FormatCodecResourceCorrelation, WriteErrors) {
  TempFolder dir;
  dir.write("photo.res", std::string("keep me"));
  FormatCodecResourceCorrelation r(pathSpecifier(dir.file("photo.tif")));
  r.setOrigin(Point3d(1, 2, 0));
  r.setImageSize(10, 10);
  const auto expectWriteError = [&](const char* message) {
    try {
      r.write();
      ADD_FAILURE() << "no exception";
    } catch (Oxel::FileIOException* e) {
      // The exception is thrown as a pointer, so leaving the catch block does not destroy it. It
      // is handed to this object, which stays in scope while the code and message are read.
      Oxel::CaughtException owned(e);
      EXPECT_EQ(e->getCode(), 5);
      EXPECT_STREQ(static_cast<const char*>(e->getMessage().getData()), message);
    }
  };
  // No layout fits zero bits per pixel. The error has to come before the file is opened for
  // writing, or the old contents would be lost.
  r.setBitsPerPixel(0);
  expectWriteError("Write file error");
  EXPECT_EQ(dir.read("photo.res"), "keep me");  // an existing file is not touched

  // Here the bit depth is usable but the folder is absent, so the failure moves on to creating the
  // file and the message differs.
  FormatCodecResourceCorrelation nowhere(pathSpecifier(dir.file("missing/photo.tif")));
  nowhere.setBitsPerPixel(1);
  try {
    nowhere.write();
    ADD_FAILURE() << "no exception";
  } catch (Oxel::FileIOException* e) {
    Oxel::CaughtException owned(e);
    EXPECT_STREQ(static_cast<const char*>(e->getMessage().getData()), "File Create Error");
  }
}

}  // namespace
