// The Targa codec: identification, reading (kinds, depths, RLE packets across
// rows, colour maps, alpha, orientation), hostile files, and writing.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <algorithm>
#include <string>
#include <vector>

#include "codecs/common/OutsideTools.h"
#include "codecs/native/bmp/BmpFormatCodec.h"
#include "codecs/native/pcx/PcxFormatCodec.h"
#include "codecs/native/targa/TargaFormatCodec.h"
#include "codecs/native/targa/TargaProperties.h"
#include "core/codec/ImageRowsProvider.h"
#include "core/codec/RowProviderToRowIterator.h"
#include "core/codec/TestCodec.h"
#include "core/session/SessionFixture.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/FileWriteDescriptor.h"
#include "oxel/FileWriteDescriptorRep.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RgbGrayModel.h"
#include "oxel/RgbModel.h"
#include "oxel/RgbPaletteModel.h"
#include "oxel/RowIteratorInterface.h"
#include "oxel/WriteImageFileFrameInterface.h"
#include "oxel/WriteImageFileInterface.h"
#include "platform/ScratchDirectory.h"
#include "platform/TestPaths.h"

namespace {

using OutsideTools::have;
using OutsideTools::run;

using Bytes = std::vector<std::uint8_t>;
using TestCodecs::Row;

// Describes a Targa file field by field; build() turns it into bytes in the order header, id
// field, colour map, pixels, extension area, footer. The defaults are an uncompressed 24-bit
// true-colour image of 2 by 2 pixels, stored bottom row first, with no pixel data yet. The fields
// are not checked against each other, so a test can ask for lengths and sizes that do not match
// the bytes.
struct Tga {
  int idLength = 0;
  int mapType = 0;
  int type = 2;
  int mapLength = 0;
  int entryBits = 0;
  int width = 2;
  int height = 2;
  int depth = 24;
  int descriptor = 0;
  Bytes map;
  Bytes pixels;
  bool footer = false;
  Bytes extension;  // written before the footer when not empty

  Bytes build() const {
    // The 18 header bytes start as zeros, so fields not set below, such as the image origin, stay
    // 0. Two-byte fields are little-endian: a map length of 300 goes out as 0x2C, 0x01 in bytes 5
    // and 6.
    Bytes b(18, 0);
    b[0] = static_cast<std::uint8_t>(idLength);
    b[1] = static_cast<std::uint8_t>(mapType);
    b[2] = static_cast<std::uint8_t>(type);
    b[5] = static_cast<std::uint8_t>(mapLength);
    b[6] = static_cast<std::uint8_t>(mapLength >> 8);
    b[7] = static_cast<std::uint8_t>(entryBits);
    b[12] = static_cast<std::uint8_t>(width);
    b[13] = static_cast<std::uint8_t>(width >> 8);
    b[14] = static_cast<std::uint8_t>(height);
    b[15] = static_cast<std::uint8_t>(height >> 8);
    b[16] = static_cast<std::uint8_t>(depth);
    b[17] = static_cast<std::uint8_t>(descriptor);
    b.insert(b.end(), static_cast<std::size_t>(idLength), 'i');
    b.insert(b.end(), map.begin(), map.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    // The footer is what points to the extension area, and offset 0 means there is none. An
    // extension without a footer is therefore written, but nothing in the file leads to it.
    std::uint32_t extensionOffset = 0;
    if (!extension.empty()) {
      extensionOffset = static_cast<std::uint32_t>(b.size());
      b.insert(b.end(), extension.begin(), extension.end());
    }
    if (footer) {
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(extensionOffset >> (8 * i)));
      b.insert(b.end(), 4, 0);
      const std::string signature = "TRUEVISION-XFILE.";
      b.insert(b.end(), signature.begin(), signature.end());
      b.push_back(0);
    }
    return b;
  }
};

// One directory, made on first use, serves the whole test program, so file names are shared
// between tests. The codec refuses an output file that already exists, which is why the writing
// tests remove theirs first.
const ScratchDirectory& scratch() {
  static const ScratchDirectory dir;
  return dir;
}

std::string writeTemp(const std::string& name, const Bytes& bytes) {
  const std::string path = scratch().file(name);
  OutsideTools::writeFile(path, bytes);
  return path;
}


IdentifyResult identifyBytes(const Bytes& bytes) {
  TargaFormatCodec codec;
  return codec.identify(widePath(writeTemp("id.tga", bytes)), nullptr);
}

// Members are destroyed from last to first, so the frame goes before the file and the file before
// the codec they came from. Keep this order.
struct Opened {
  TargaFormatCodec codec;
  std::unique_ptr<Oxel::ReadImageFileInterface> file;
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame;
};

// A file that does not open leaves frame null, which tests have to check before use. The holder
// lives on the heap, so the codec inside keeps its address when the result is passed on.
std::unique_ptr<Opened> openPath(const std::string& path) {
  auto o = std::make_unique<Opened>();
  o->file.reset(o->codec.openReadFileNoResolver(widePath(path)));
  if (o->file) o->frame.reset(o->file->openFrame(0));
  return o;
}

// Each call rewrites the same r.tga, so take what you need from one result before opening the
// next.
std::unique_ptr<Opened> openBytes(const Bytes& bytes) { return openPath(writeTemp("r.tga", bytes)); }

// Every delivered row, as delivered.
std::vector<Bytes> rowsOf(Oxel::ReadImageFileFrameInterface& frame) {
  // The frame must be able to deliver rows, since the iterator is used without a null check.
  // Reading and moving on are separate calls, so each readRow is paired with a nextRow between
  // start and finish.
  std::unique_ptr<Oxel::RowIteratorInterface> it(frame.createRowIterator());
  std::vector<Bytes> rows;
  Oxel::DataBuffer row(it->getRowBytes());
  it->start();
  for (int r = 0; r < it->getNumRows(); ++r) {
    it->readRow(row);
    rows.emplace_back(row.getData(), row.getData() + row.getSize());
    it->nextRow();
  }
  it->finish();
  return rows;
}

// ---- identification -----------------------------------------------------------------

TEST(TargaIdentify, AnswersByHeaderAndFooter) {
  struct Case {
    const char* name;
    Tga tga;
    IdentifyResult expected;
  };
  Tga rgb;
  rgb.descriptor = 0x20;
  rgb.pixels.assign(12, 0);
  // For type 2 with depth 8 the header alone is not enough, and the footer turns the answer into
  // this format. Type 5 and depth 40 also carry the footer here, and are answered as an
  // unsupported variant and not as a foreign file.
  Tga gray8 = rgb;
  gray8.depth = 8;
  Tga gray8Footer = gray8;
  gray8Footer.footer = true;
  Tga mapped;
  mapped.mapType = 1;
  mapped.type = 1;
  mapped.depth = 8;
  mapped.entryBits = 24;
  mapped.mapLength = 2;
  mapped.map.assign(6, 0);
  mapped.pixels.assign(4, 0);
  Tga map0 = mapped;
  map0.mapLength = 0;
  map0.map.clear();
  // The 300 entries of 3 bytes are present in full, 900 bytes, so the refusal comes from the count
  // and not from a short file. A colour-mapped type with a map length of 0 gets the same answer.
  Tga map300 = mapped;
  map300.mapLength = 300;
  map300.map.assign(900, 0);
  Tga bit6 = rgb;
  bit6.descriptor = 0x40;
  Tga rle = mapped;
  rle.type = 9;
  Tga type5Footer = rgb;
  type5Footer.type = 5;
  type5Footer.footer = true;
  Tga depth40Footer = rgb;
  depth40Footer.depth = 40;
  depth40Footer.footer = true;
  Tga zeroWidth = rgb;
  zeroWidth.width = 0;
  Tga oddEntry = mapped;
  oddEntry.entryBits = 12;
  const Case cases[] = {
      {"rgb 24 without footer", rgb, IdentifyResultThisFormat},
      {"type 2 depth 8 without footer", gray8, IdentifyResultNotThisFormat},
      {"type 2 depth 8 with footer", gray8Footer, IdentifyResultThisFormat},
      {"colour mapped", mapped, IdentifyResultThisFormat},
      {"colour-map length 0", map0, IdentifyResultUnsupportedVariant},
      {"colour-map length 300", map300, IdentifyResultUnsupportedVariant},
      {"descriptor bit 6", bit6, IdentifyResultUnsupportedVariant},
      {"rle colour mapped", rle, IdentifyResultThisFormat},
      {"type 5 with footer", type5Footer, IdentifyResultUnsupportedVariant},
      {"depth 40 with footer", depth40Footer, IdentifyResultUnsupportedVariant},
      {"width 0", zeroWidth, IdentifyResultNotThisFormat},
      {"entry size not whole bytes", oddEntry, IdentifyResultNotThisFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(identifyBytes(c.tga.build()), c.expected);
  }
  EXPECT_EQ(identifyBytes(Bytes(17, 2)), IdentifyResultNotThisFormat);
  EXPECT_EQ(identifyBytes(Bytes{'B', 'M', 0, 0}), IdentifyResultNotThisFormat);
}

// ---- reading ------------------------------------------------------------------------

TEST(TargaRead, TrueColourRowsAreRgbaWords) {
  Tga t;
  t.descriptor = 0x20;
  t.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // B, G, R
  auto o = openBytes(t.build());
  ASSERT_NE(o->frame, nullptr);
  EXPECT_EQ(o->frame->getOrientation(), 0);
  // The image counts as 24 bits, but rows are delivered as 32-bit pixels with red first: stored 1,
  // 2, 3 becomes 3, 2, 1, 255, where 255 fills the alpha that the file does not have.
  EXPECT_EQ(o->frame->getBitsPerPixel(), 24);
  EXPECT_EQ(o->frame->getDataType(), DataType32Bit);
  EXPECT_EQ(o->frame->getDataModelType(), DataModelTypeRgb);
  const std::vector<Bytes> rows = rowsOf(*o->frame);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (Bytes{3, 2, 1, 255, 6, 5, 4, 255}));
  EXPECT_EQ(rows[1], (Bytes{9, 8, 7, 255, 12, 11, 10, 255}));
}

TEST(TargaRead, OrientationComesFromDescriptorBits5And4) {
  // Indexed by descriptor bits 5 and 4 as a two-bit number: 0, bottom row first from the left, is
  // orientation 2; 1, the same from the right, is 3; 2, top row first from the left, is 0; and 3
  // is 1.
  const int expected[4] = {2, 3, 0, 1};
  for (int bits = 0; bits < 4; ++bits) {
    Tga t;
    t.descriptor = bits << 4;
    t.pixels.assign(12, 0);
    auto o = openBytes(t.build());
    ASSERT_NE(o->frame, nullptr);
    EXPECT_EQ(o->frame->getOrientation(), expected[bits]) << bits;
  }
}

TEST(TargaRead, RlePacketsCarryOnIntoTheNextRow) {
  Tga t;
  t.type = 10;
  t.width = 3;
  t.height = 2;
  // 0x84 has the run bit set and a count of 4 + 1 = 5. Row 0 uses three of these pixels and row 1
  // the other two, so the decoder has to keep the unfinished packet between rows. 0x00 then starts
  // a raw packet of one pixel.
  t.pixels = {0x84, 1, 2, 3, 0x00, 4, 5, 6};  // a run of 5, then one raw pixel
  auto o = openBytes(t.build());
  ASSERT_NE(o->frame, nullptr);
  const std::vector<Bytes> rows = rowsOf(*o->frame);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (Bytes{3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255}));
  EXPECT_EQ(rows[1], (Bytes{3, 2, 1, 255, 3, 2, 1, 255, 6, 5, 4, 255}));
}

TEST(TargaRead, DepthsAndKindsDecode) {
  struct Case {
    const char* name;
    int type;
    int depth;
    Bytes pixels;  // one pixel
    Bytes row;
    int bits;
  };
  // 16-bit pixels are little-endian words of 5-bit fields with red on top. 0x0421 has 1 in each
  // field, and 1 of 31 scales to 8 of 255; 0x001F has only blue set and gives 0, 0, 255. The rle
  // gray packet 0x80, 5 is a run of a single pixel.
  const Case cases[] = {
      {"16-bit white", 2, 16, {0xFF, 0x7F}, {255, 255, 255, 255}, 24},
      {"16-bit 0x0421", 2, 16, {0x21, 0x04}, {8, 8, 8, 255}, 24},
      {"15-bit", 2, 15, {0x1F, 0x00}, {0, 0, 255, 255}, 24},
      {"32-bit keeps alpha", 2, 32, {1, 2, 3, 4}, {3, 2, 1, 4}, 32},
      {"8-bit true colour is gray", 2, 8, {9}, {9, 9, 9, 255}, 24},
      {"gray 8", 3, 8, {77}, {77}, 8},
      {"gray 16 takes the low byte", 3, 16, {0x34, 0x12}, {0x34}, 8},
      {"rle gray", 11, 8, {0x80, 5}, {5}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tga t;
    t.type = c.type;
    t.depth = c.depth;
    t.width = 1;
    t.height = 1;
    t.pixels = c.pixels;
    t.footer = true;
    auto o = openBytes(t.build());
    ASSERT_NE(o->frame, nullptr);
    EXPECT_EQ(o->frame->getBitsPerPixel(), c.bits);
    EXPECT_EQ(rowsOf(*o->frame), std::vector<Bytes>{c.row});
  }
}

TEST(TargaRead, AlphaByDepthDescriptorOrExtensionArea) {
  Tga descriptor8;
  descriptor8.descriptor = 8;
  descriptor8.pixels.assign(12, 0);
  Tga extension = descriptor8;
  extension.descriptor = 0;
  extension.footer = true;
  // The extension area is 495 bytes long and its first two bytes store that size, 0x01EF, low byte
  // first. With the descriptor at 0 its last byte, 494, decides about alpha: 4 gives 32 bits and 3
  // gives 24.
  extension.extension.assign(495, 0);
  extension.extension[0] = 0xEF;
  extension.extension[1] = 0x01;
  extension.extension[494] = 4;
  Tga none = extension;
  none.extension[494] = 3;
  for (const auto& [tga, bits] : {std::pair{descriptor8, 32}, {extension, 32}, {none, 24}}) {
    auto o = openBytes(tga.build());
    ASSERT_NE(o->frame, nullptr);
    EXPECT_EQ(o->frame->getBitsPerPixel(), bits);
    std::unique_ptr<Oxel::FormatCodecPropertyInterface> t(
        o->frame->getProperty(PropertyKindTransparency));
    EXPECT_EQ(t != nullptr, bits == 32);
    std::unique_ptr<Oxel::FormatCodecPropertySetIterator> all(o->frame->getProperties());
    EXPECT_EQ(all->getCount(), bits == 32 ? 1 : 0);
  }
}

TEST(TargaRead, ColourMapsOfEverySize) {
  struct Case {
    int entryBits;
    Bytes entry;  // entry 1 as stored
    Bytes rgb;
  };
  const Case cases[] = {{24, {1, 2, 3}, {3, 2, 1}},
                        {32, {1, 2, 3, 4}, {3, 2, 1}},
                        {16, {0x1F, 0x7C}, {255, 0, 255}},
                        {8, {9}, {9, 9, 9}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entryBits);
    Tga t;
    t.mapType = 1;
    t.type = 1;
    t.depth = 8;
    t.entryBits = c.entryBits;
    t.mapLength = 2;
    // Entry 0 is zeros and entry 1 the stored colour, so the check below looks at palette bytes 3
    // to 5. The 16-bit entry 0x7C1F has red and blue at 31 and green at 0, hence 255, 0, 255.
    t.map.assign(c.entry.size(), 0);
    t.map.insert(t.map.end(), c.entry.begin(), c.entry.end());
    t.width = 2;
    t.height = 1;
    t.pixels = {1, 0};
    // With an id field of 3 bytes the map starts at offset 21 and not 18, so the colours only come
    // out right if the id is skipped.
    t.idLength = 3;
    auto o = openBytes(t.build());
    ASSERT_NE(o->frame, nullptr);
    ASSERT_EQ(o->frame->getPaletteSize(), 2);
    Bytes palette(6);
    o->frame->getPalette(2, palette.data());
    EXPECT_EQ(Bytes(palette.begin() + 3, palette.end()), c.rgb);
    EXPECT_EQ(rowsOf(*o->frame), std::vector<Bytes>{(Bytes{1, 0})});
  }
}

TEST(TargaRead, HostileFilesNeverReadOutOfBounds) {
  Tga t;
  t.type = 9;
  t.mapType = 1;
  t.mapLength = 300;
  t.entryBits = 24;
  t.depth = 8;
  t.width = 5;
  t.height = 3;
  t.map.assign(900, 7);
  // The image has 15 pixels. 0xFF starts a run of 128, and 0x7F a raw packet of 128 pixels with
  // three pixel bytes left before the footer, so both packets ask for more than there is.
  t.pixels = {0xFF, 1, 0x7F, 1, 2, 3};  // packets far past the image
  t.footer = true;
  const Bytes whole = t.build();
  // Below 40 bytes the file is cut at each length, which covers the 18-byte header and the start
  // of the map; after that, steps of 97 keep the number of files small. The rows are read but not
  // compared, since a cut has no fixed right answer here.
  for (std::size_t cut = 0; cut <= whole.size(); cut += (cut < 40 ? 1 : 97)) {
    auto o = openBytes(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
    if (o->frame) rowsOf(*o->frame);
  }
  // Sides far beyond the data and depths without whole bytes.
  Tga huge;
  // The header asks for 65535 * 2 * 4 = 524280 pixel bytes and 3 are there. The file still opens,
  // and row 1, for which there is no data at all, begins with 0.
  huge.width = 65535;
  huge.height = 2;
  huge.depth = 32;
  huge.pixels = {1, 2, 3};
  auto o = openBytes(huge.build());
  ASSERT_NE(o->frame, nullptr);
  const std::vector<Bytes> rows = rowsOf(*o->frame);
  EXPECT_EQ(rows[1][0], 0);
  Tga noBytes = huge;
  noBytes.depth = 4;
  EXPECT_EQ(openBytes(noBytes.build())->frame, nullptr);
  EXPECT_EQ(openBytes(Bytes(10, 1))->frame, nullptr);
}

// ---- writing ------------------------------------------------------------------------

// Writes the rows through a write descriptor; answers writeImage.
int writeThrough(const Oxel::DataModel& model, int width, std::vector<Row> rows,
                 const std::string& path, bool alpha = false) {
  TargaFormatCodec codec;
  Oxel::FileWriteDescriptor d(&codec);
  Oxel::FileWriteDescriptorRep& rep = *Oxel::getHandleImp(d);
  // -1 stands for an output file that could not be created, so that callers can tell it from what
  // writeImage answers. A file already at path ends here.
  if (!rep.setOutputFile(widePath(path))) return -1;
  EXPECT_TRUE(d.createImageFrame(model, Size{width, static_cast<int>(rows.size())}));
  if (alpha) {
    EXPECT_TRUE(rep.setProperty(TargaTransparency()));
  }
  return d.writeImage(new TestCodecs::ImageRowsProvider(model, width, std::move(rows)));
}

Bytes footerBytes(std::uint32_t extensionOffset) {
  Bytes f;
  for (int i = 0; i < 4; ++i) f.push_back(static_cast<std::uint8_t>(extensionOffset >> (8 * i)));
  f.insert(f.end(), 4, 0);
  const std::string signature = "TRUEVISION-XFILE.";
  f.insert(f.end(), signature.begin(), signature.end());
  f.push_back(0);
  return f;
}

TEST(TargaWrite, StoresRowsBottomUpAndEndsWithTheFooter) {
  const std::string path = scratch().file("three.tga");
  std::filesystem::remove(path);
  ASSERT_EQ(writeThrough(Oxel::RgbModel(32), 1,
                         {TestCodecs::rgbaRow({1, 2, 3}), TestCodecs::rgbaRow({4, 5, 6}),
                          TestCodecs::rgbaRow({7, 8, 9})},
                         path),
            1);
  const Bytes b = OutsideTools::readFile(path);
  // 18 header bytes, 3 pixels of 3 bytes and the 26-byte footer make 53. The last row is stored
  // first and each pixel as blue, green, red, so the pixel bytes run from 9 down to 1.
  ASSERT_EQ(b.size(), 18u + 9 + 26);
  EXPECT_EQ(b[2], 2);
  EXPECT_EQ(b[16], 24);  // 32 bits without a transparency store 24
  EXPECT_EQ(b[17], 0);
  EXPECT_EQ(Bytes(b.begin() + 18, b.begin() + 27), (Bytes{9, 8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(Bytes(b.begin() + 27, b.end()), footerBytes(0));
}

TEST(TargaWrite, AlphaGoesWithDepth32AndTheExtensionArea) {
  const std::string path = scratch().file("alpha.tga");
  std::filesystem::remove(path);
  ASSERT_EQ(writeThrough(Oxel::RgbModel(32), 1, {Row{1, 2, 3, 4}}, path, true), 1);
  const Bytes b = OutsideTools::readFile(path);
  // The pixel takes offsets 18 to 21, so the extension area starts at 22, which is the offset the
  // footer must hold. Byte 494 of that area is 4, the value the reader takes as alpha, and
  // descriptor 8 gives the number of alpha bits.
  ASSERT_EQ(b.size(), 18u + 4 + 495 + 26);
  EXPECT_EQ(b[16], 32);
  EXPECT_EQ(b[17], 8);
  EXPECT_EQ(Bytes(b.begin() + 18, b.begin() + 22), (Bytes{3, 2, 1, 4}));
  EXPECT_EQ(b[22], 0xEF);
  EXPECT_EQ(b[23], 0x01);
  EXPECT_EQ(b[22 + 469], ' ');
  EXPECT_EQ(b[22 + 494], 4);
  EXPECT_EQ(Bytes(b.end() - 26, b.end()), footerBytes(22));
  auto o = openPath(path);
  ASSERT_NE(o->frame, nullptr);
  EXPECT_EQ(rowsOf(*o->frame), std::vector<Bytes>{(Bytes{1, 2, 3, 4})});
}

TEST(TargaWrite, PaletteAndGrayRoundTrip) {
  RgbaColor entries[3] = {RgbaColor(10, 20, 30, 255), RgbaColor(40, 50, 60, 255),
                          RgbaColor(70, 80, 90, 255)};
  const Oxel::RgbPaletteModel palette(8, 3, entries);
  const std::string path = scratch().file("pal.tga");
  std::filesystem::remove(path);
  ASSERT_EQ(writeThrough(palette, 3, {Row{0, 1, 2}, Row{2, 1, 0}}, path), 1);
  const Bytes b = OutsideTools::readFile(path);
  // Three colours still give a full map of 256 entries, 768 bytes, and 818 bytes for the whole
  // file. Map entries are stored blue first, like pixels.
  ASSERT_EQ(b.size(), 18u + 768 + 6 + 26);
  EXPECT_EQ(b[1], 1);
  EXPECT_EQ(b[2], 1);
  EXPECT_EQ(b[5] | b[6] << 8, 256);
  EXPECT_EQ(b[7], 24);
  EXPECT_EQ(Bytes(b.begin() + 18, b.begin() + 24), (Bytes{30, 20, 10, 60, 50, 40}));
  auto o = openPath(path);
  ASSERT_NE(o->frame, nullptr);
  EXPECT_EQ(o->frame->getOrientation(), 2);
  EXPECT_EQ(rowsOf(*o->frame), (std::vector<Bytes>{{2, 1, 0}, {0, 1, 2}}));

  const std::string grayPath = scratch().file("gray.tga");
  std::filesystem::remove(grayPath);
  ASSERT_EQ(writeThrough(Oxel::RgbGrayModel(), 2, {Row{5, 6}}, grayPath), 1);
  const Bytes g = OutsideTools::readFile(grayPath);
  EXPECT_EQ(g[2], 3);
  EXPECT_EQ(g[1], 0);
  EXPECT_EQ(Bytes(g.begin() + 18, g.begin() + 20), (Bytes{5, 6}));
}

TEST(TargaWrite, OutputIsCreatedExclusivelyAndRemovedUnlessWritten) {
  const std::string path = scratch().file("excl.tga");
  std::ofstream(path) << "keep";
  EXPECT_EQ(writeThrough(Oxel::RgbGrayModel(), 1, {Row{1}}, path), -1);
  EXPECT_EQ(OutsideTools::readFile(path), (Bytes{'k', 'e', 'e', 'p'}));
  std::filesystem::remove(path);
  TargaFormatCodec codec;
  {
    // setOutputFile creates the file at once. Leaving the block destroys the file object without a
    // written frame, which takes the file away again. canCreateFile must likewise leave nothing
    // behind.
    std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
    ASSERT_TRUE(file->setOutputFile(widePath(path)));
    EXPECT_TRUE(std::filesystem::exists(path));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(codec.canCreateFile(widePath(path)));
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Runs f once and expects a codec exception with this code and message. The library throws a
// pointer, so it is caught as one and handed to CaughtException before its fields are read.
template <class F>
void expectCodecError(F&& f, const char* message, int code) {
  try {
    f();
    ADD_FAILURE() << "no exception";
  } catch (Oxel::FormatCodecException* e) {
    Oxel::CaughtException owned(e);
    EXPECT_EQ(e->getCode(), code);
    EXPECT_EQ(e->getMessage(), Oxel::AsciiStringBuffer(message));
  }
}

TEST(TargaWrite, ChecksComeInOrder) {
  const std::string path = scratch().file("checks.tga");
  std::filesystem::remove(path);
  TargaFormatCodec codec;
  std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
  ASSERT_TRUE(file->setOutputFile(widePath(path)));
  std::unique_ptr<Oxel::WriteImageFileFrameInterface> frame(file->createFrame());
  // In the calls below the returned iterator is a temporary that lives until the end of the full
  // expression, so the pointer from get() stays valid for the length of writeFrame.
  auto rows = [](int width, int height) {
    return std::make_unique<Oxel::RowProviderToRowIterator>(new TestCodecs::ImageRowsProvider(
        Oxel::RgbGrayModel(), width, std::vector<Row>(static_cast<std::size_t>(height), Row(width, 1))));
  };
  TestCodecs::TestCodec other;
  std::unique_ptr<Oxel::WriteImageFileInterface> otherFile(other.createWriteFile());
  std::unique_ptr<Oxel::WriteImageFileFrameInterface> foreign(otherFile->createFrame());
  // Each step meets the demand of the one before and breaks the next: a null frame, a frame of
  // another codec, an iterator without rows, a width of 3 against the 2 that was set, then a frame
  // without colour model and bits. Moving a step changes which error comes out.
  expectCodecError([&] { file->writeFrame(nullptr, rows(2, 2).get()); }, "NULL parameter", 0);
  expectCodecError([&] { file->writeFrame(foreign.get(), rows(2, 2).get()); },
                   "Invalid Frame Attributes", 0);
  expectCodecError([&] { file->writeFrame(frame.get(), rows(2, 0).get()); },
                   "Invalid RowIterator dimensions", 2);
  frame->setSize(2, 2);
  expectCodecError([&] { file->writeFrame(frame.get(), rows(3, 2).get()); },
                   "RowIterator-Set Parameters mismatch", 3);
  expectCodecError([&] { file->writeFrame(frame.get(), rows(2, 2).get()); },
                   "Parameters Set mismatch", 4);
  // Wrong values are refused by the setters themselves, before writeFrame is called. Once the
  // model is gray, 24 and 32 bits are refused and 8 is taken.
  expectCodecError([&] { frame->setDataModelType(DataModelTypeBitonal); }, "Invalid Color Model", 6);
  frame->setDataModelType(DataModelTypeGray);
  expectCodecError([&] { frame->setBitsPerPixel(24); }, "Invalid Bits Per Pixel", 7);
  expectCodecError([&] { frame->setStorageBits(32); }, "Invalid Bits Per Pixel", 7);
  frame->setBitsPerPixel(8);
  EXPECT_EQ(file->writeFrame(frame.get(), rows(2, 2).get()), 1);
  expectCodecError([&] { file->writeFrame(frame.get(), rows(2, 2).get()); },
                   "Targa does not support multiple frames", 5);
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(TargaWrite, CanWriteSidesUpTo65534) {
  TargaFormatCodec codec;
  // 65535 would fit the header's two-byte size field, but the limit here is 65534. A height of 0
  // is refused too.
  EXPECT_TRUE(codec.canWrite(Oxel::RgbModel(24), 65534, 1));
  EXPECT_FALSE(codec.canWrite(Oxel::RgbModel(24), 65535, 1));
  EXPECT_FALSE(codec.canWrite(Oxel::RgbModel(24), 1, 0));
  EXPECT_TRUE(codec.canWrite(Oxel::RgbGrayModel(), 3, 3));
  EXPECT_FALSE(codec.canWrite(Oxel::DataModel(DataModelTypeBitonal, SampleFormatUnsigned,
                                              DataType1Bit, 1),
                              3, 3));
}

// ---- outside tools ------------------------------------------------------------------


// The frame's rows as RGB bytes, top row first.
std::string rgbOf(Oxel::ReadImageFileFrameInterface& frame) {
  std::vector<Bytes> rows = rowsOf(frame);
  // Orientation 2 is turned over and 0 needs nothing. Orientations 1 and 3, where rows run from
  // the right, would come out mirrored, so do not pass such frames.
  if (frame.getOrientation() == 2) std::reverse(rows.begin(), rows.end());
  Bytes palette(768);
  frame.getPalette(frame.getPaletteSize(), palette.data());
  int height = 0, width = 0;
  frame.getSize(height, width);
  std::string out;
  for (const Bytes& row : rows)
    for (int x = 0; x < width; ++x) {
      if (frame.getDataModelType() == DataModelTypeRgb) {
        out.append(reinterpret_cast<const char*>(&row[4 * x]), 3);
      } else if (frame.getDataModelType() == DataModelTypePalette) {
        out.append(reinterpret_cast<const char*>(&palette[3 * row[x]]), 3);
      } else {
        out.append(3, static_cast<char>(row[x]));
      }
    }
  return out;
}

TEST(TargaTools, ReadsWhatImageMagickAndPillowWriteAndTheyReadWhatItWrites) {
  for (const char* tool : {"convert-im6.q16", "tgatoppm", "/usr/bin/python3"})
    ASSERT_TRUE(have(tool)) << tool << " is needed (scripts/build installs it)";
  const std::string src = scratch().file("src.ppm");
  run("convert-im6.q16 -size 7x5 gradient:red-blue -depth 8 '" + src + "'");
  struct Case {
    const char* name;
    std::string make;  // writes %o from src
  };
  const Case made[] = {
      {"im type 2", "convert-im6.q16 SRC -compress None OUT"},
      {"im type 10", "convert-im6.q16 SRC -compress RLE OUT"},
      {"im type 1", "convert-im6.q16 SRC -type Palette -compress None OUT"},
      {"im type 9", "convert-im6.q16 SRC -type Palette -compress RLE OUT"},
      {"im type 3", "convert-im6.q16 SRC -colorspace Gray -compress None OUT"},
      {"im type 11", "convert-im6.q16 SRC -colorspace Gray -compress RLE OUT"},
      {"im 32-bit", "convert-im6.q16 SRC -alpha set -channel A -evaluate set 50% OUT"},
      {"pil rle top-down",
       "/usr/bin/python3 -c \"import sys; from PIL import Image; "
       "Image.open(sys.argv[1]).save(sys.argv[2], rle=True, orientation=1)\" SRC OUT"},
      {"pil plain", "/usr/bin/python3 -c \"import sys; from PIL import Image; "
                    "Image.open(sys.argv[1]).save(sys.argv[2])\" SRC OUT"},
  };
  for (const Case& c : made) {
    SCOPED_TRACE(c.name);
    const std::string out = scratch().file("tool.tga");
    std::filesystem::remove(out);
    std::string command = c.make;
    // The paths go in single quotes for the shell. In a command without SRC or OUT, find would
    // return npos and replace would throw.
    command.replace(command.find("SRC"), 3, "'" + src + "'");
    command.replace(command.find("OUT"), 3, "'" + out + "'");
    run(command);
    ASSERT_TRUE(std::filesystem::exists(out));
    TargaFormatCodec codec;
    EXPECT_EQ(codec.identify(widePath(out), nullptr), IdentifyResultThisFormat);
    auto o = openPath(out);
    ASSERT_NE(o->frame, nullptr);
    // The comparison is with ImageMagick's reading of the same file and not with src, because the
    // palette and gray commands change the colours. -auto-orient puts its rows top first, as rgbOf
    // does.
    EXPECT_EQ(rgbOf(*o->frame), run("convert-im6.q16 '" + out + "' -auto-orient -depth 8 rgb:-"));
  }

  // Our files, read by the tools.
  std::vector<Row> rows;
  // Red follows the row (0 to 160) and green the column (0 to 180), so no two pixels are equal and
  // a flipped or shifted image shows up as a difference.
  for (int r = 0; r < 5; ++r) {
    Row row;
    for (int x = 0; x < 7; ++x) row.insert(row.end(), {static_cast<std::uint8_t>(r * 40), static_cast<std::uint8_t>(x * 30), 77, 255});
    rows.push_back(row);
  }
  const std::string ours = scratch().file("ours.tga");
  std::filesystem::remove(ours);
  ASSERT_EQ(writeThrough(Oxel::RgbModel(24), 7, rows, ours), 1);
  auto o = openPath(ours);
  ASSERT_NE(o->frame, nullptr);
  const std::string expected = rgbOf(*o->frame);
  EXPECT_EQ(run("convert-im6.q16 '" + ours + "' -auto-orient -depth 8 rgb:-"), expected);
  EXPECT_EQ(OutsideTools::pillowRgb(ours), expected);
  const std::string ppm = run("tgatoppm '" + ours + "'");
  // The length of the PPM header is not assumed, so the comparison takes the tail of the output.
  // This assert keeps the subtraction below from wrapping around.
  ASSERT_GE(ppm.size(), expected.size());
  EXPECT_EQ(ppm.substr(ppm.size() - expected.size()), expected);
}

}  // namespace

// ---- identification in a session ------------------------------------------------

namespace {

// BMP and PCX files never come out as Targa; Targa files are found in the
// second pass.
class TargaInSession : public SessionTest {};

TEST_F(TargaInSession, IsTriedAfterTheOtherCodecs) {
  TargaFormatCodec targa;
  BmpFormatCodec bmp;
  PcxFormatCodec pcx;
  // Targa is registered first, so BMP and PCX files reaching their own codecs cannot be put down
  // to the order of registration.
  ASSERT_TRUE(session->registerCodec(&targa));
  ASSERT_TRUE(session->registerCodec(&bmp));
  ASSERT_TRUE(session->registerCodec(&pcx));
  const std::string bmpPath = scratch().file("s.bmp");
  std::filesystem::remove(bmpPath);
  run("convert-im6.q16 -size 3x2 xc:red BMP3:'" + bmpPath + "'");
  const std::string pcxPath = scratch().file("s.pcx");
  std::filesystem::remove(pcxPath);
  run("convert-im6.q16 -size 3x2 xc:red '" + pcxPath + "'");
  Tga plain;
  plain.pixels.assign(12, 0);
  Tga withFooter = plain;
  withFooter.footer = true;
  struct Case {
    std::string path;
    Oxel::ImageFormatCodec* codec;
  };
  for (const Case& c : {Case{bmpPath, &bmp}, Case{pcxPath, &pcx}, Case{writeTemp("s1.tga", plain.build()), &targa},
                        Case{writeTemp("s2.tga", withFooter.build()), &targa}}) {
    SCOPED_TRACE(c.path);
    Oxel::ImageFormatCodec* found = nullptr;
    EXPECT_EQ(session->findCodec(widePath(c.path), &found), IdentifyResultThisFormat);
    EXPECT_EQ(found, c.codec);
  }
}

}  // namespace

// ---- committed fixtures ---------------------------------------------------------

namespace {

class TargaFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(TargaFixture, EveryPixelMatchesTheWritingToolsReference) {
  // Each .tga fixture is run, so each needs a .ppm with the same stem, and its orientation must be
  // one that rgbOf can handle, 0 or 2.
  const std::string stem = OutsideTools::fixtureDir("targa") + "/" + GetParam();
  TargaFormatCodec codec;
  EXPECT_EQ(codec.identify(widePath(stem + ".tga"), nullptr), IdentifyResultThisFormat);
  auto o = openPath(stem + ".tga");
  ASSERT_NE(o->frame, nullptr);
  EXPECT_EQ(rgbOf(*o->frame), OutsideTools::ppmRgb(stem + ".ppm"));
}

INSTANTIATE_TEST_SUITE_P(All, TargaFixture, ::testing::ValuesIn(OutsideTools::fixtureStems("targa", ".tga")),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
