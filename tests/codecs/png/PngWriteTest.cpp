// Writing: the colour-type rules (a table, each case read back by this
// reader, by pngtopam and checked by pngcheck), every property's chunk (a
// table), interlacing, the writer's checks and failures, and writing
// through a file write descriptor.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "codecs/png/PngFormatCodec.h"
#include "codecs/png/PngProperties.h"
#include "codecs/png/PngTestSupport.h"
#include "codecs/png/PngWriteFile.h"
#include "core/base/StringBufferText.h"
#include "core/codec/ImageRowsProvider.h"
#include "oxel/BitonalModel.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/FileWriteDescriptor.h"
#include "oxel/FileWriteDescriptorRep.h"
#include "oxel/FormatCodecCorrelation.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/Geometry.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RgbGrayModel.h"
#include "oxel/RgbModel.h"
#include "platform/OutsideTools.h"
#include "platform/ScratchDirectory.h"
#include "platform/TestPaths.h"

namespace {

using Rows = std::vector<std::vector<std::uint8_t>>;
using PngTest::Chunk;

// Describes one picture to write, with rows in the layout the iterator hands over: four bytes per
// pixel for RGB, one byte per pixel for palette and grey whatever their bit depth, and packed
// bits, leftmost pixel in the high bit, for bitonal. The defaults give a 3 by 2 RGB image, so
// rgbImage sets just its bits and rows.
struct Image {
  int kind = DataModelTypeRgb;
  int bitsPerPixel = 24;
  int storageBits = 32;
  int width = 3;
  int height = 2;
  std::vector<std::uint8_t> palette;  // red, green, blue per entry
  int rowBytes = 0;                   // 0: the natural size
  Rows rows;
};

// The size follows the layout in memory, not the depth in the file: a 24-bit RGB row still takes 4
// bytes per pixel, and a 2-bit grey row takes one byte per sample. Bitonal rounds up to whole
// bytes, so a width of 11 gives (11 + 7) / 8 = 2.
int naturalRowBytes(const Image& image) {
  if (image.kind == DataModelTypeRgb) return 4 * image.width;
  if (image.kind == DataModelTypeBitonal) return (image.width + 7) / 8;
  return image.width;
}

// Describes the frame as a write descriptor does (model, size, storage
// bits, bits used, palette), lets setup add properties, and writes.
void describe(PngWriteFileFrame& frame, const Image& image) {
  frame.setDataModelType(image.kind);
  frame.setSize(image.height, image.width);
  frame.setStorageBits(image.storageBits);
  frame.setBitsPerPixel(image.bitsPerPixel);
  // The palette is passed as a bare pointer, so its entry count goes in first; 12 entries are 36
  // bytes here. With an empty palette neither call is made, which is how the test of a palette
  // image without a palette gets its frame.
  if (!image.palette.empty()) {
    frame.setPaletteSize(static_cast<int>(image.palette.size() / 3));
    frame.setPalette(image.palette.data());
  }
}

using Setup = std::function<void(PngWriteFileFrame&)>;

// Writes one image through the codec into memory and returns a copy of the bytes. The stream is
// declared before the file and the frame, so it outlives both. Every successful write through here
// must also finish the row iterator and close the stream exactly once.
std::vector<std::uint8_t> writeToStream(const Image& image, const Setup& setup = {}) {
  PngFormatCodec codec;
  PngTest::MemoryStream stream;
  std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile(&stream));
  std::unique_ptr<Oxel::WriteImageFileFrameInterface> frame(file->createFrame());
  auto& png = dynamic_cast<PngWriteFileFrame&>(*frame);
  describe(png, image);
  // Setup runs after describe, so it can add properties or set the model and bits a second time in
  // another order. An ASSERT inside a setup leaves just the lambda: the test is marked failed, but
  // the write below still goes on.
  if (setup) setup(png);
  // A row size of 0 means the natural one. A test that sets rowBytes makes the iterator report
  // that size instead, while the column count stays the image width.
  PngTest::MemoryRows rows(image.rowBytes ? image.rowBytes : naturalRowBytes(image), image.rows, image.width);
  EXPECT_EQ(file->writeFrame(frame.get(), &rows), 0);
  EXPECT_TRUE(rows.finished());
  EXPECT_EQ(stream.closes, 1);
  return stream.bytes();
}

// Opens the bytes as a new file and returns the rows of frame 0 as the reader delivers them, so
// alpha and low-depth grey may differ from what was written; expectedDelivery accounts for that.
// Tests also call it for effect alone: a file the reader rejects by throwing fails them.
Rows readBack(const std::vector<std::uint8_t>& bytes, int* kind = nullptr) {
  PngFormatCodec codec;
  PngTest::MemoryStream stream(bytes);
  std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFile(&stream));
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
  if (kind) *kind = frame->getDataModelType();
  return PngTest::deliveredRows(*frame);
}

// The library throws exceptions by pointer, and this takes the caught one over: callers must not
// touch the pointer after the call. The message is copied into a string while the exception is
// still held.
int codeOf(Oxel::OXELException* e, std::string* message = nullptr) {
  Oxel::CaughtException owned(e);
  if (message) *message = std::string(Oxel::narrowText(e->getMessage()));
  return Oxel::exceptionCode(*e);
}

// The fourth byte of each pixel takes a different value (40, 80, 120, 0, 255, 128), so a file that
// keeps alpha and one that drops it read back differently.
Image rgbImage(int bitsPerPixel) {
  Image image;
  image.bitsPerPixel = bitsPerPixel;
  image.rows = {{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120},
                {1, 2, 3, 0, 4, 5, 6, 255, 7, 8, 9, 128}};
  return image;
}

// Builds indexes that stay below the entry count, which must not be 0 because it is the divisor.
// With 4 entries the rows are 0 1 2 3 0 and 3 0 1 2 3.
Image paletteImage(int bits, int entries) {
  Image image;
  image.kind = DataModelTypePalette;
  image.bitsPerPixel = bits;
  image.storageBits = 8;
  image.width = 5;
  image.height = 2;
  // Red wraps at 256, so entry 30 gets 300 - 256 = 44, but green holds the index itself and keeps
  // the entries distinct.
  for (int i = 0; i < entries; ++i) image.palette.insert(image.palette.end(), {std::uint8_t(i * 10), std::uint8_t(i), 200});
  for (int r = 0; r < 2; ++r) {
    std::vector<std::uint8_t> row;
    for (int x = 0; x < 5; ++x) row.push_back(static_cast<std::uint8_t>((x + 3 * r) % entries));
    image.rows.push_back(row);
  }
  return image;
}

// Samples are held at their own depth, not scaled to 255. For 2 bits top is 3, and the modulo
// turns the rows into 0 1 2 3 0 1 and 3 3 0 1 2 3, so the lowest and highest levels both occur.
// For 8 bits the modulo changes nothing.
Image grayImage(int bits) {
  Image image;
  image.kind = DataModelTypeGray;
  image.bitsPerPixel = bits;
  image.storageBits = 8;
  image.width = 6;
  image.height = 2;
  const int top = (1 << bits) - 1;
  image.rows = {{0, 1, 2, 3, 4, 5}, {std::uint8_t(top), 7, 8, 9, 10, 11}};
  for (auto& row : image.rows)
    for (auto& v : row) v = static_cast<std::uint8_t>(v % (top + 1));
  return image;
}

// The rows are fixed at two bytes each, so the width must lie between 9 and 16. At the default 11,
// the last byte carries three pixels and five padding bits: 0x20 in the second row sets just the
// last pixel.
Image bitonalImage(int width = 11) {
  Image image;
  image.kind = DataModelTypeBitonal;
  image.bitsPerPixel = 1;
  image.storageBits = 1;
  image.width = width;
  image.height = 3;
  image.rows = {{0xA5, 0xE0}, {0x00, 0x20}, {0xFF, 0xC0}};
  return image;
}

// What the reader delivers for rows the writer took.
Rows expectedDelivery(const Image& image, int colourType) {
  // The rows change in two cases. Colour type 2 has no alpha, so the reader fills every fourth
  // byte with 255. Grey below 8 bits comes back stretched to the full range: the 4-bit sample 11
  // becomes 11 * 255 / 15 = 187, and the 2-bit sample 2 becomes 170. Palette indexes, 8-bit grey
  // and bitonal rows stay as they were.
  Rows out = image.rows;
  for (auto& row : out) {
    if (image.kind == DataModelTypeRgb && colourType == 2)
      for (std::size_t i = 3; i < row.size(); i += 4) row[i] = 255;
    if (image.kind == DataModelTypeGray && image.bitsPerPixel < 8)
      for (auto& v : row) v = static_cast<std::uint8_t>(v * 255 / ((1 << image.bitsPerPixel) - 1));
  }
  return out;
}

// Takes both sets of rows by value because it edits them before comparing. Padding bits after the
// last bitonal pixel carry no picture, so they are cleared on both sides instead of being
// compared.
void expectSameRows(Rows got, Rows want, const Image& image) {
  if (image.kind == DataModelTypeBitonal && image.width % 8) {
    // For a width of 11 the remainder is 3, and 0xFF shifted left by 5 and cut to a byte is 0xE0,
    // which keeps the three real pixels. A width that is a multiple of 8 skips this, since its
    // last byte is all pixels.
    const std::uint8_t mask = static_cast<std::uint8_t>(0xFF << (8 - image.width % 8));
    for (auto* rows : {&got, &want})
      for (auto& row : *rows) row.back() &= mask;
  }
  EXPECT_EQ(got, want);
}

// One row of the colour-type table: what goes into the frame, and the colour type and bit depth
// that the IHDR chunk must then hold.
struct ColourCase {
  const char* label;
  Image image;
  bool alphaTransparency;
  // Makes the setup set the bits again before the model, the reverse of the order in describe, so
  // that the outcome is shown not to depend on which comes last.
  bool bitsBeforeModel;
  int colourType;
  int bitDepth;
};

// The expected numbers are PNG colour types: 0 grey, 2 RGB, 3 palette, 6 RGB with alpha. A depth
// of 32 bits alone does not give type 6; it takes the alpha channel transparency as well. Palette
// and grey images keep their own depth in the file, and a bitonal image becomes 1-bit grey.
const ColourCase kColourCases[] = {
    {"Rgb24", rgbImage(24), false, false, 2, 8},
    {"Rgb24BitsFirst", rgbImage(24), false, true, 2, 8},
    {"Rgb32WithoutTransparency", rgbImage(32), false, false, 2, 8},
    {"Rgb32BitsFirst", rgbImage(32), false, true, 2, 8},
    {"Rgb32WithAlphaTransparency", rgbImage(32), true, false, 6, 8},
    {"Palette8", paletteImage(8, 200), false, false, 3, 8},
    {"Palette4", paletteImage(4, 12), false, false, 3, 4},
    {"Palette2", paletteImage(2, 4), false, false, 3, 2},
    {"Palette1", paletteImage(1, 2), false, false, 3, 1},
    {"Gray8", grayImage(8), false, false, 0, 8},
    {"Gray4", grayImage(4), false, false, 0, 4},
    {"Gray2", grayImage(2), false, false, 0, 2},
    {"Bitonal", bitonalImage(), false, false, 0, 1},
};

class PngColourTypeTest : public ::testing::TestWithParam<ColourCase> {};

// The returned setup holds a reference to the case, not a copy, so the case must outlive it. The
// callers pass the test parameter and use the setup within one call of writeToStream.
Setup colourSetup(const ColourCase& c) {
  return [&c](PngWriteFileFrame& frame) {
    if (c.bitsBeforeModel) {
      frame.setBitsPerPixel(c.image.bitsPerPixel);
      frame.setDataModelType(c.image.kind);
    }
    if (c.alphaTransparency) {
      ASSERT_TRUE(frame.setProperty(PngTransparency(TransparencyAlphaChannel)));
    }
  };
}

TEST_P(PngColourTypeTest, WritesTheColourTypeAndReadsBackTheRows) {
  const ColourCase& c = GetParam();
  const std::vector<std::uint8_t> bytes = writeToStream(c.image, colourSetup(c));
  const auto chunks = PngTest::chunksOf(bytes);
  // The smallest PNG of any kind has IHDR, IDAT and IEND. Stopping here keeps front and back below
  // from touching an empty list.
  ASSERT_GE(chunks.size(), 3u);
  ASSERT_EQ(chunks.front().type, "IHDR");
  // IHDR starts with width and height of four bytes each, so the depth is byte 8 and the colour
  // type is byte 9.
  EXPECT_EQ(chunks.front().data[8], c.bitDepth);
  EXPECT_EQ(chunks.front().data[9], c.colourType);
  EXPECT_EQ(chunks.back().type, "IEND");
  EXPECT_EQ(PngTest::findChunk(chunks, "PLTE") != nullptr, c.colourType == 3);
  int kind = 0;
  expectSameRows(readBack(bytes, &kind), expectedDelivery(c.image, c.colourType), c.image);
  // Bitonal and low-depth grey share colour type 0 in the file, so the model is checked too: 1-bit
  // grey must come back as bitonal, and 2-bit and 4-bit grey as grey.
  EXPECT_EQ(kind, c.image.kind);
}

// Outside readers: pngcheck accepts the file, pngtopam decodes the pixels.
TEST_P(PngColourTypeTest, OutsideToolsReadTheFile) {
  const ColourCase& c = GetParam();
  ScratchDirectory scratch;
  const std::string path = scratch.file("out.png");
  PngTest::writeBytes(path, writeToStream(c.image, colourSetup(c)));
  int status = 0;
  // Errors are merged into the output so that a failing status shows the tool's own words as the
  // failure message.
  const std::string report = OutsideTools::runWithStatus("pngcheck -v -t -p '" + path + "' 2>&1", status);
  EXPECT_EQ(status, 0) << report;
  OutsideTools::runWithStatus("pngtopam -alphapam '" + path + "' > '" + scratch.file("out.pam") + "' 2>&1", status);
  ASSERT_EQ(status, 0);
  const PngTest::RgbaImage decoded = PngTest::readPam(scratch.file("out.pam"));
  ASSERT_EQ(decoded.width, c.image.width);
  ASSERT_EQ(decoded.height, c.image.height);
  for (int y = 0; y < c.image.height; ++y)
    for (int x = 0; x < c.image.width; ++x) {
      const auto& row = c.image.rows[static_cast<std::size_t>(y)];
      PngTest::Rgba want{};
      switch (c.image.kind) {
        case DataModelTypeRgb:
          // The fourth byte counts as alpha just for colour type 6. In a type 2 file it was
          // dropped, and the decoder reports full opacity.
          want = {row[4 * x], row[4 * x + 1], row[4 * x + 2], c.colourType == 6 ? row[4 * x + 3] : 255};
          break;
        case DataModelTypePalette: {
          const std::size_t i = 3 * static_cast<std::size_t>(row[x]);
          want = {c.image.palette[i], c.image.palette[i + 1], c.image.palette[i + 2], 255};
          break;
        }
        case DataModelTypeGray: {
          // The reference image is scaled to 0-255, so the raw sample is scaled the same way
          // before comparing; a 2-bit 1 becomes 85.
          const int v = row[x] * 255 / ((1 << c.image.bitsPerPixel) - 1);
          want = {v, v, v, 255};
          break;
        }
        default: {
          // Picks the pixel from the high bit down: x = 10 reads byte 1, bit 5. A set bit must
          // come out as 0, because the rows use 1 for black while PNG grey uses 0.
          const int v = (row[x / 8] >> (7 - x % 8) & 1) ? 0 : 255;  // 1 is black
          want = {v, v, v, 255};
        }
      }
      EXPECT_EQ(decoded.at(y, x), want) << y << "," << x;
    }
  // Pillow: every pixel as RGBA bytes.
  const std::string pil = OutsideTools::runWithStatus("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                                       "sys.stdout.write(Image.open('" + path + "').convert('RGBA').tobytes().hex())\" 2>&1",
                                       status);
  ASSERT_EQ(status, 0) << pil;
  // Pillow is compared with the pngtopam pixels, which the loop above has already checked against
  // the source image. Each pixel gives eight hex digits, in the same top-first order as the bytes
  // Pillow prints.
  std::string want;
  // Two digits and the terminating null; channels are 0-255, so two digits suffice.
  char hex[3];
  for (const auto& p : decoded.pixels)
    for (int v : p) {
      std::snprintf(hex, sizeof hex, "%02x", v);
      want += hex;
    }
  EXPECT_EQ(pil, want);
}

// The labels become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Writer, PngColourTypeTest, ::testing::ValuesIn(kColourCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- properties to chunks

std::unique_ptr<PngTransparency> grayTable(int transparentLevel) {
  // Makes a table of 256 alphas that is opaque but for one level. The writer has to turn that
  // level into the single transparent sample a grey tRNS chunk can hold. For grey images the level
  // is on the 0-255 scale, even when the image has 2 or 4 bits.
  auto t = std::make_unique<PngTransparency>(TransparencyGrayAlpha);
  std::uint8_t table[256];
  std::fill(std::begin(table), std::end(table), 255);
  table[transparentLevel] = 0;
  t->setGrayAlpha(table);
  return t;
}

std::unique_ptr<PngDensity> density(double x, double y, int unit) {
  auto d = std::make_unique<PngDensity>();
  d->setDensity(x, y);
  d->setUnit(unit);
  return d;
}

// The tag says which kind of colour the word holds. An RGB word has red in its low byte: 0x302010
// must be stored as red 0x10, green 0x20 and blue 0x30.
std::unique_ptr<PngBackground> background(PixelType tag, std::uint32_t word) {
  auto b = std::make_unique<PngBackground>();
  PixelValue v(tag);
  v.setWord32(word);
  b->setColor(v, ColorRoleBackground);
  return b;
}

// The value is handed over as UTF-16 with its terminator counted in, so the length in bytes is
// twice the units plus one: 12 for a five-letter word.
std::unique_ptr<PngText> text(int type, const std::u16string& value) {
  auto t = std::make_unique<PngText>(PngText::idOfType(type));
  std::u16string withEnd = value + u'\0';
  t->setValue(Oxel::StringBuffer(static_cast<int>(2 * withEnd.size()), withEnd.data(), StringEncodingUtf16));
  return t;
}

std::vector<std::uint8_t> u8(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// Builds chunk data as PNG stores it, high byte first. The optional tail is one closing byte, such
// as the unit of pHYs or oFFs; 0 is a real tail, so -1 stands for none. Two values and a tail make
// the 9 bytes of a pHYs chunk.
std::vector<std::uint8_t> be32s(std::initializer_list<std::uint32_t> values, int tail = -1) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t v : values)
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
  if (tail >= 0) out.push_back(static_cast<std::uint8_t>(tail));
  return out;
}

// One row of the property table: a property set on an image, and the chunk that must or must not
// appear in the file.
struct PropertyCase {
  const char* label;
  Image image;
  // A maker and not a finished property, so each test run builds its own when it needs it.
  std::function<std::unique_ptr<Oxel::FormatCodecPropertyInterface>()> make;
  const char* chunk;
  std::vector<std::uint8_t> data;  // empty with a chunk: only present; with no chunk data, absent
  bool present;
};

Image gray8() { return grayImage(8); }

// Worked values: level 170 in 2-bit grey is 170 * 3 / 255 = 2, and 120 in 4-bit grey is about
// 7.06, stored as 7. Bitonal tables are indexed by row bit, so entry 1 (black) gives file sample 0
// and entry 0 gives 1. Densities become dots per metre: 96 per inch is 96 / 0.0254 = 3779.5, cut
// to 3779. A ratio without a unit is multiplied by 100, so 2 to 30 survives as 200 to 3000. Gamma
// is stored times 100000, so 1e-7 comes to nothing.
const PropertyCase kPropertyCases[] = {
    {"GrayTable", gray8(), [] { return grayTable(17); }, "tRNS", u8({0, 17}), true},
    {"Gray2TableNearestSample", grayImage(2), [] { return grayTable(170); }, "tRNS", u8({0, 2}), true},
    {"Gray4TableNearestSample", grayImage(4), [] { return grayTable(120); }, "tRNS", u8({0, 7}), true},
    {"BitonalTableBlack", bitonalImage(), [] { return grayTable(1); }, "tRNS", u8({0, 0}), true},
    {"BitonalPaletteTableWhite", bitonalImage(),
     [] {
       auto t = std::make_unique<PngTransparency>(TransparencyPaletteAlpha);
       std::uint8_t table[256];
       std::fill(std::begin(table), std::end(table), 255);
       table[0] = 0;
       t->setPaletteAlpha(table);
       return t;
     },
     "tRNS", u8({0, 1}), true},
    {"GrayTableWithoutZero", gray8(), [] { return grayTable(0); }, "tRNS", u8({0, 0}), true},
    {"RgbKey", rgbImage(24),
     [] {
       auto t = std::make_unique<PngTransparency>(TransparencyKeys);
       const std::uint8_t key[3] = {10, 20, 30};
       t->setKeys24(1, key);
       return t;
     },
     "tRNS", u8({0, 10, 0, 20, 0, 30}), true},
    {"PaletteTableCutToThePalette", paletteImage(4, 16),
     [] {
       auto t = std::make_unique<PngTransparency>(TransparencyPaletteAlpha);
       std::uint8_t table[256];
       for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(i);
       t->setPaletteAlpha(table);
       return t;
     },
     "tRNS", u8({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}), true},
    {"GrayTableOnRgbStoresNothing", rgbImage(24), [] { return grayTable(3); }, "tRNS", {}, false},
    {"DensityPerInch", gray8(), [] { return density(96, 96, DensityUnitInch); }, "pHYs", be32s({3779, 3779}, 1), true},
    // Cut to whole numbers: 37.8 x 100 is 3779.99... in doubles.
    {"DensityPerCentimetre", gray8(), [] { return density(37.8, 10, DensityUnitCentimetre); }, "pHYs",
     be32s({3779, 1000}, 1), true},
    {"DensityRatioKeepsItsRatio", gray8(), [] { return density(2, 30, DensityUnitNone); }, "pHYs",
     be32s({200, 3000}, 0), true},
    {"DensityClampedToThePngMaximum", gray8(), [] { return density(1e12, 5, DensityUnitCentimetre); }, "pHYs",
     be32s({0x7FFFFFFF, 500}, 1), true},
    {"DensityZeroWritesNothing", gray8(), [] { return density(0, 0, DensityUnitNone); }, "pHYs", {}, false},
    {"DensityNegativeWritesNothing", gray8(), [] { return density(-3, 5, DensityUnitNone); }, "pHYs", {}, false},
    {"DensityNanWritesNothing", gray8(),
     [] { return density(std::numeric_limits<double>::quiet_NaN(), 5, DensityUnitInch); }, "pHYs", {}, false},
    {"Gamma", gray8(),
     [] {
       auto g = std::make_unique<PngGamma>();
       g->setValue(0.5);
       return g;
     },
     "gAMA", be32s({50000}), true},
    {"GammaLibpngRefusesIsLeftOut", gray8(),
     [] {
       auto g = std::make_unique<PngGamma>();
       g->setValue(1e-7);
       return g;
     },
     "gAMA", {}, false},
    {"SRGB", gray8(),
     [] {
       auto s = std::make_unique<PngSRGB>();
       s->setSelectedIndex(1);
       return s;
     },
     "sRGB", u8({1}), true},
    {"ScaleInMetres", gray8(),
     [] {
       auto s = std::make_unique<PngScale>();
       s->set(0.5, 0.25, 1);
       return s;
     },
     "sCAL", u8({1, '.', '5', 0, '.', '2', '5'}), true},  // libpng's number format
    {"ScaleWithoutUnitWritesNothing", gray8(),
     [] {
       auto s = std::make_unique<PngScale>();
       s->set(0.5, 0.25, 0);
       return s;
     },
     "sCAL", {}, false},
    {"PageOffset", gray8(),
     [] {
       auto o = std::make_unique<PngPageOffset>();
       o->set(10, 20, 1);
       return o;
     },
     "oFFs", be32s({10, 20}, 1), true},
    {"GraySignificantBits", gray8(),
     [] {
       auto b = std::make_unique<PngGraySignificantBits>();
       b->setValue(5);
       return b;
     },
     "sBIT", u8({5}), true},
    {"GraySignificantBitsFourWritesNothing", gray8(),
     [] {
       auto b = std::make_unique<PngGraySignificantBits>();
       b->setValue(4);
       return b;
     },
     "sBIT", {}, false},
    {"HistogramPaddedToThePalette", paletteImage(4, 4),
     [] {
       auto h = std::make_unique<PngHistogram>();
       const std::uint16_t f[2] = {7, 0x1234};
       h->setFrequencies(f, 2);
       return h;
     },
     "hIST", u8({0, 7, 0x12, 0x34, 0, 0, 0, 0}), true},
    {"EmptyTextWritesNothing", gray8(), [] { return std::make_unique<PngText>(PngIdTitleText); }, "zTXt", {},
     false},
    {"BackgroundGray", gray8(), [] { return background(PixelTypeGray, 40); }, "bKGD", u8({0, 40}), true},
    {"BackgroundGray4NearestSample", grayImage(4), [] { return background(PixelTypeGray, 255); }, "bKGD",
     u8({0, 15}), true},
    {"BackgroundBitonalBlack", bitonalImage(), [] { return background(PixelTypeBitonal, 1); }, "bKGD", u8({0, 0}),
     true},
    {"BackgroundRgb", rgbImage(24), [] { return background(PixelTypeRgb, 0x302010); }, "bKGD",
     u8({0, 0x10, 0, 0x20, 0, 0x30}), true},
    {"BackgroundPalette", paletteImage(4, 12), [] { return background(PixelTypePalette, 3); }, "bKGD", u8({3}),
     true},
    {"BackgroundOfAnotherKindStoresNothing", rgbImage(24), [] { return background(PixelTypeGray, 3); }, "bKGD", {},
     false},
};

class PngPropertyWriteTest : public ::testing::TestWithParam<PropertyCase> {};

TEST_P(PngPropertyWriteTest, StoresTheChunk) {
  const PropertyCase& c = GetParam();
  const std::unique_ptr<Oxel::FormatCodecPropertyInterface> property = c.make();
  // The frame must accept the property even in the cases that expect no chunk. What is left out
  // there is left out while writing, not refused by setProperty.
  const auto bytes = writeToStream(c.image, [&](PngWriteFileFrame& frame) { ASSERT_TRUE(frame.setProperty(*property)); });
  const auto chunks = PngTest::chunksOf(bytes);
  const Chunk* chunk = PngTest::findChunk(chunks, c.chunk);
  if (!c.present) {
    EXPECT_EQ(chunk, nullptr);
  } else {
    ASSERT_NE(chunk, nullptr);
    // An empty data list checks that the chunk is there without comparing its content.
    if (!c.data.empty()) {
      EXPECT_EQ(chunk->data, c.data);
    }
  }
  ASSERT_EQ(chunks.back().type, "IEND");
  readBack(bytes);  // still a readable image
}

INSTANTIATE_TEST_SUITE_P(Chunks, PngPropertyWriteTest, ::testing::ValuesIn(kPropertyCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The accented letter U+00E9 has a Latin-1 code and is stored as the byte E9; the Chinese
// character has none and becomes a question mark. The chunks must follow the order in which the
// texts were set, under the keywords for types 9 and 4.
TEST(PngPropertyWrite, TextsAreZtxtInLatin1) {
  const auto bytes = writeToStream(gray8(), [](PngWriteFileFrame& frame) {
    ASSERT_TRUE(frame.setProperty(*text(9, u"h\u00e9 \u4e2d")));
    ASSERT_TRUE(frame.setProperty(*text(4, u"today")));
  });
  std::vector<std::pair<std::string, std::string>> texts;
  for (const Chunk& c : PngTest::chunksOf(bytes)) {
    ASSERT_NE(c.type, "tEXt");
    if (c.type != "zTXt") continue;
    // A zTXt chunk is the keyword, a null, one byte for the compression method and then a zlib
    // stream. The stream therefore starts two bytes after the null, and its length is what remains
    // from there.
    const auto nul = std::find(c.data.begin(), c.data.end(), 0);
    ASSERT_NE(nul, c.data.end());
    ASSERT_EQ(nul[1], 0);  // zlib
    std::vector<std::uint8_t> out(256);
    // Goes in as the room in the buffer and comes back as the true length. Just that many bytes
    // are kept, so a stored terminator would show up in the comparison.
    uLongf size = out.size();
    ASSERT_EQ(uncompress(out.data(), &size, &nul[2], static_cast<uLong>(c.data.end() - nul - 2)), Z_OK);
    texts.emplace_back(std::string(c.data.begin(), nul), std::string(out.begin(), out.begin() + static_cast<long>(size)));
  }
  const std::vector<std::pair<std::string, std::string>> want = {{"Comment", "h\xe9 ?"}, {"Creation Time", "today"}};
  EXPECT_EQ(texts, want);
}

TEST(PngPropertyWrite, CompressionLevelReachesZlib) {
  Image big = gray8();
  big.width = 64;
  big.height = 64;
  big.rows.assign(64, std::vector<std::uint8_t>(64));
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) big.rows[y][x] = static_cast<std::uint8_t>((x * y) ^ (x + 3 * y));
  // Returns the level class that zlib records in the top two bits of its second header byte, or -1
  // without image data. Level 0 gives class 0 and level 9 gives class 3, for example 0xDA >> 6 =
  // 3.
  auto levelOf = [&](int level) {
    const auto bytes = writeToStream(big, [&](PngWriteFileFrame& frame) { ASSERT_TRUE(frame.setProperty(PngCompression(level))); });
    // The list is kept in a variable because findChunk returns a pointer into it.
    const auto chunks = PngTest::chunksOf(bytes);
    const Chunk* idat = PngTest::findChunk(chunks, "IDAT");
    return idat ? idat->data[1] >> 6 : -1;
  };
  EXPECT_EQ(levelOf(0), 0);
  EXPECT_EQ(levelOf(9), 3);
}

TEST(PngWrite, InterlacingWritesAnAdam7FileThatReadsBack) {
  // The three images cover four-byte pixels, packed bits with an unfinished last byte (13 pixels
  // leave 3 padding bits), and a palette at 4 bits.
  for (const Image& image : {rgbImage(24), bitonalImage(13), paletteImage(4, 12)}) {
    PngInterlacing interlacing;
    interlacing.setValue(true);
    const auto bytes = writeToStream(image, [&](PngWriteFileFrame& frame) { ASSERT_TRUE(frame.setProperty(interlacing)); });
    const auto chunks = PngTest::chunksOf(bytes);
    ASSERT_FALSE(chunks.empty());
    // The last of the 13 IHDR bytes is the interlace method; 1 is Adam7.
    EXPECT_EQ(chunks.front().data[12], 1);
    EXPECT_EQ(chunks.back().type, "IEND");
    // The colour type matters to expectedDelivery for RGB images alone, so 0 serves for the other
    // two.
    expectSameRows(readBack(bytes), expectedDelivery(image, image.kind == DataModelTypeRgb ? 2 : 0), image);
  }
}

// Iterator rows shorter than libpng's are read into a buffer of libpng's size.
TEST(PngWrite, ShortIteratorRowsAreNotOverRead) {
  Image image = rgbImage(24);
  // Three RGB pixels need 12 bytes, but the iterator offers 2.
  image.rowBytes = 2;
  image.rows = {{1, 2}, {3, 4}};
  const Rows back = readBack(writeToStream(image));
  ASSERT_EQ(back.size(), 2u);
  // Bytes 1 and 2 arrive as red and green of the first pixel, and everything the iterator did not
  // supply is zero. The 255s are the alpha that the reader fills in for a file without alpha.
  EXPECT_EQ(back[0], u8({1, 2, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
}

// A file object holds one image. Writing a second, fully described frame still returns 0, but adds
// no bytes and does not close the stream again.
TEST(PngWrite, ASecondFrameWritesNothing) {
  PngFormatCodec codec;
  PngTest::MemoryStream stream;
  std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile(&stream));
  std::unique_ptr<Oxel::WriteImageFileFrameInterface> frame(file->createFrame());
  const Image image = gray8();
  describe(dynamic_cast<PngWriteFileFrame&>(*frame), image);
  PngTest::MemoryRows rows(image.width, image.rows, image.width);
  EXPECT_EQ(file->writeFrame(frame.get(), &rows), 0);
  const std::size_t size = stream.bytes().size();
  std::unique_ptr<Oxel::WriteImageFileFrameInterface> second(file->createFrame());
  describe(dynamic_cast<PngWriteFileFrame&>(*second), image);
  PngTest::MemoryRows again(image.width, image.rows, image.width);
  EXPECT_EQ(file->writeFrame(second.get(), &again), 0);
  EXPECT_EQ(stream.bytes().size(), size);
  EXPECT_EQ(stream.closes, 1);
}

// A frame that is not a PngWriteFileFrame. It claims to have its required attributes, so the
// writer can refuse it for its type but not for missing values.
class ForeignFrame : public Oxel::WriteImageFileFrameInterface {
 public:
  void setSize(int, int) override {}
  void setDataModelType(int) override {}
  void setStorageBits(int) override {}
  void setBitsPerPixel(int) override {}
  void setPaletteSize(int) override {}
  void setPalette(const std::uint8_t*) override {}
  Oxel::FormatCodecPropertySetIterator* getProperties() override { return nullptr; }
  Oxel::FormatCodecPropertyInterface* getPropertyByName(const Oxel::StringBuffer&) override { return nullptr; }
  Oxel::FormatCodecPropertyInterface* getProperty(int) override { return nullptr; }
  bool setProperty(const Oxel::FormatCodecPropertyInterface&) override { return false; }
  void clearProperties() override {}
  bool hasRequiredAttributes() override { return true; }
};

// All three calls go to the same file object and must be turned down before any output, which the
// empty stream at the end confirms. These refusals carry code 0, unlike the output failures, which
// carry 5.
TEST(PngWrite, RefusesMissingAndForeignArguments) {
  PngFormatCodec codec;
  PngTest::MemoryStream stream;
  std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile(&stream));
  std::unique_ptr<Oxel::WriteImageFileFrameInterface> frame(file->createFrame());
  PngTest::MemoryRows rows(1, {{0}}, 1);
  ForeignFrame foreign;
  struct Case {
    Oxel::WriteImageFileFrameInterface* frame;
    Oxel::RowIteratorInterface* rows;
    const char* message;
  };
  const Case cases[] = {{frame.get(), nullptr, "NULL parameter"},
                        {nullptr, &rows, "NULL parameter"},
                        {&foreign, &rows, "Invalid Frame Attributes"}};
  for (const Case& c : cases) {
    try {
      file->writeFrame(c.frame, c.rows);
      ADD_FAILURE() << c.message;
    } catch (Oxel::FormatCodecException* e) {
      std::string message;
      EXPECT_EQ(codeOf(e, &message), 0);
      EXPECT_EQ(message, c.message);
    }
  }
  EXPECT_TRUE(stream.bytes().empty());
}

TEST(PngWrite, OutputFailuresAreReported) {
  ScratchDirectory scratch;
  PngFormatCodec codec;
  const Image image = gray8();
  // Tries one write with a new frame each time, because a frame serves a single attempt. Returns
  // the exception's code and fills in the message, or returns -2 when nothing was thrown, in which
  // case the message keeps its earlier text.
  auto attempt = [&](Oxel::WriteImageFileInterface& file, const Image& img, std::string& message) {
    std::unique_ptr<Oxel::WriteImageFileFrameInterface> frame(file.createFrame());
    describe(dynamic_cast<PngWriteFileFrame&>(*frame), img);
    PngTest::MemoryRows rows(naturalRowBytes(img), img.rows, img.width);
    try {
      file.writeFrame(frame.get(), &rows);
    } catch (Oxel::OXELException* e) {
      return codeOf(e, &message);
    }
    return -2;
  };
  std::string message;
  {
    std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
    EXPECT_EQ(attempt(*file, image, message), 5);  // no output set
    EXPECT_EQ(message, "File Create Error");
    // Naming a file in a missing directory succeeds; the failure comes when writing tries to
    // create it. The same file object is used again after its first failed attempt.
    ASSERT_TRUE(file->setOutputFile(widePath(scratch.file("missing/out.png"))));
    EXPECT_EQ(attempt(*file, image, message), 5);
    EXPECT_EQ(message, "File Create Error");
    EXPECT_FALSE(file->setOutputFile(Oxel::FileSpecifier(Oxel::StringBuffer(), FileSpecifierNone)));
  }
  {
    PngTest::MemoryStream stream;
    // The signature and IHDR take 8 + 25 = 33 bytes, so the header gets through. The framing of
    // IDAT and IEND takes another 24, which leaves 3 bytes for the compressed data, too few for
    // any zlib stream. The write must therefore be refused partway.
    stream.writeLimit = 60;
    std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile(&stream));
    EXPECT_EQ(attempt(*file, image, message), 5);
    EXPECT_EQ(message, "Write file error");
    // The stream is closed once after a failed write too, as after a successful one.
    EXPECT_EQ(stream.closes, 1);
  }
  // Not every system has this device, so the block is skipped without it.
  if (std::filesystem::is_character_file("/dev/full")) {
    // A device that takes no bytes: the flush of a small image fails, the
    // writes of a large one fall short. The device itself stays.
    Image large = gray8();
    large.width = 300;
    large.height = 300;
    large.rows.assign(300, std::vector<std::uint8_t>(300));
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 300; ++x) large.rows[y][x] = static_cast<std::uint8_t>(x * 7 + y * 13 + x * y);
    // The cast gives both list elements the same pointer type, which the braces need to form one
    // list.
    for (const Image* img : {&image, static_cast<const Image*>(&large)}) {
      std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
      ASSERT_TRUE(file->setOutputFile(widePath("/dev/full")));
      EXPECT_EQ(attempt(*file, *img, message), 5);
      EXPECT_EQ(message, "Write file error");
      // Cleaning up after a failed write removes a partial regular file but must leave a device in
      // place.
      EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    }
  }
  {
    // libpng refuses a palette image without a palette once the file exists:
    // the partial file goes.
    const std::string path = scratch.file("nopalette.png");
    std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
    ASSERT_TRUE(file->setOutputFile(widePath(path)));
    Image noPalette = paletteImage(8, 4);
    noPalette.palette.clear();
    std::unique_ptr<Oxel::WriteImageFileFrameInterface> frame(file->createFrame());
    describe(dynamic_cast<PngWriteFileFrame&>(*frame), noPalette);
    PngTest::MemoryRows rows(noPalette.width, noPalette.rows, noPalette.width);
    // Both attempts use the same frame. The first gets as far as libpng and fails there; the
    // second is refused because the frame has already been used. No file may be left behind after
    // either.
    for (const char* want : {"Corrupt image file", "Invalid Frame Attributes"}) {
      try {
        file->writeFrame(frame.get(), &rows);
        ADD_FAILURE() << want;
      } catch (Oxel::OXELException* e) {
        codeOf(e, &message);
        EXPECT_EQ(message, want);  // the frame serves one attempt
      }
      EXPECT_FALSE(std::filesystem::exists(path));
    }
  }
}

// One frame is switched from grey to palette to show that the current model decides what is
// accepted: the histogram is refused and then taken, and the grey significant bits the other way
// round. A plain integer property that is none of the PNG kinds is refused.
TEST(PngWriteFrame, AcceptsPropertiesByKindAndColourType) {
  PngFormatCodec codec;
  std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
  std::unique_ptr<Oxel::WriteImageFileFrameInterface> frame(file->createFrame());
  frame->setDataModelType(DataModelTypeGray);
  EXPECT_FALSE(frame->setProperty(PngHistogram()));
  EXPECT_TRUE(frame->setProperty(PngGraySignificantBits()));
  EXPECT_TRUE(frame->setProperty(PngGamma()));
  EXPECT_TRUE(frame->setProperty(PngDensity()));
  EXPECT_TRUE(frame->setProperty(PngCompression()));
  EXPECT_TRUE(frame->setProperty(PngBackground()));
  EXPECT_TRUE(frame->setProperty(PngTransparency(TransparencyGrayAlpha)));
  EXPECT_FALSE(frame->setProperty(Oxel::FormatCodecIntProperty(0, 1, 0)));
  frame->setDataModelType(DataModelTypePalette);
  EXPECT_TRUE(frame->setProperty(PngHistogram()));
  EXPECT_FALSE(frame->setProperty(PngGraySignificantBits()));

  // The model alone is not enough, nor are model and size; storage bits complete the set. Neither
  // bits per pixel nor, for a palette image, the palette itself is asked for here.
  EXPECT_FALSE(frame->hasRequiredAttributes());
  frame->setSize(2, 3);
  EXPECT_FALSE(frame->hasRequiredAttributes());
  frame->setStorageBits(8);
  EXPECT_TRUE(frame->hasRequiredAttributes());

  // Each property fetched from the frame belongs to the caller, so it goes straight into a smart
  // pointer.
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> compression(frame->getProperty(PropertyKindCompression));
  ASSERT_NE(dynamic_cast<PngCompression*>(compression.get()), nullptr);
  EXPECT_EQ(dynamic_cast<PngCompression*>(compression.get())->getSelectedLevel(), 6);
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> transparency(frame->getProperty(PropertyKindTransparency));
  ASSERT_NE(dynamic_cast<PngTransparency*>(transparency.get()), nullptr);
  // The property set earlier was a grey table, but the model has since changed to palette, and the
  // frame answers with the palette kind.
  EXPECT_EQ(dynamic_cast<PngTransparency*>(transparency.get())->getType(), TransparencyPaletteAlpha);
  EXPECT_NE(std::unique_ptr<Oxel::FormatCodecPropertyInterface>(frame->getProperty(PropertyKindDensity)), nullptr);
  EXPECT_NE(std::unique_ptr<Oxel::FormatCodecPropertyInterface>(frame->getProperty(PropertyKindColor)), nullptr);
  EXPECT_EQ(std::unique_ptr<Oxel::FormatCodecPropertyInterface>(frame->getProperty(PropertyKindDataOrganization)),
            nullptr);
}

// Defaults in their order, then the side-file correlations of the output.
TEST(PngWriteFrame, OffersTheDefaultPropertiesInOrder) {
  PngFormatCodec codec;
  ScratchDirectory scratch;
  std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
  // The output is named before the frame is created, because the two correlations at the end of
  // the list belong to the files beside that output.
  ASSERT_TRUE(file->setOutputFile(widePath(scratch.file("out.png"))));
  std::unique_ptr<Oxel::WriteImageFileFrameInterface> frame(file->createFrame());
  std::unique_ptr<Oxel::FormatCodecPropertySetIterator> set(frame->getProperties());
  std::vector<std::string> kinds;
  for (set->reset(); !set->isDone(); set->next()) {
    Oxel::FormatCodecPropertyInterface* p = set->getCurrent();
    if (dynamic_cast<PngTransparency*>(p)) kinds.push_back("transparency");
    else if (dynamic_cast<PngCompression*>(p)) kinds.push_back("compression");
    else if (dynamic_cast<PngGamma*>(p)) kinds.push_back("gamma");
    else if (dynamic_cast<PngDensity*>(p)) kinds.push_back("density");
    else if (dynamic_cast<PngScale*>(p)) kinds.push_back("scale");
    else if (dynamic_cast<PngPageOffset*>(p)) kinds.push_back("offset");
    else if (auto* t = dynamic_cast<PngText*>(p)) kinds.push_back("text" + std::to_string(t->getTextType()));
    else if (dynamic_cast<PngBackground*>(p)) kinds.push_back("background");
    else if (dynamic_cast<PngSRGB*>(p)) kinds.push_back("srgb");
    else if (dynamic_cast<PngGraySignificantBits*>(p)) kinds.push_back("sbit");
    else if (dynamic_cast<PngInterlacing*>(p)) kinds.push_back("interlacing");
    else if (p->getKind() == PropertyKindCorrelation) kinds.push_back("correlation");
    else kinds.push_back("other");
    // The kind is noted before this call, and the pointer is not used after it.
    set->releaseCurrent();
  }
  const std::vector<std::string> want = {"transparency", "compression", "gamma", "density", "scale", "offset",
                                         "text0", "text1", "text2", "text3", "text4", "text5", "text6", "text7",
                                         "text8", "text9", "background", "srgb", "sbit", "interlacing",
                                         "correlation", "correlation"};
  EXPECT_EQ(kinds, want);
}

// Through a file write descriptor, to a file, read back by this reader.
TEST(PngWrite, WritesThroughAFileWriteDescriptor) {
  ScratchDirectory scratch;
  PngFormatCodec codec;
  struct Case {
    std::unique_ptr<Oxel::DataModel> model;
    TestCodecs::Row first;
    TestCodecs::Row second;
    std::vector<std::uint8_t> wantFirst;
  };
  std::vector<Case> cases;
  cases.push_back({std::make_unique<Oxel::RgbModel>(), {1, 2, 3, 4, 5, 6, 7, 8}, {9, 9, 9, 9, 0, 0, 0, 0},
                   u8({1, 2, 3, 4, 5, 6, 7, 8})});
  cases.push_back({std::make_unique<Oxel::RgbGrayModel>(), {7, 200}, {0, 255}, u8({7, 200})});
  cases.push_back({std::make_unique<Oxel::BitonalModel>(), {0x80}, {0x40}, u8({0x80})});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // The codec must agree in advance to each model that is then written.
    ASSERT_TRUE(Oxel::FileWriteDescriptor::canWrite(&codec, *c.model, Size{2, 2})) << i;
    const std::string path = scratch.file("d" + std::to_string(i) + ".png");
    {
      // The block destroys the descriptor before the file is read back.
      Oxel::FileWriteDescriptor d(&codec);
      ASSERT_TRUE(Oxel::getHandleImp(d)->setOutputFile(widePath(path)));
      ASSERT_TRUE(d.createImageFrame(*c.model, Size{2, 2}));
      d.writeImage(new TestCodecs::ImageRowsProvider(*c.model, 2, {c.first, c.second}));
    }
    Rows back = readBack(PngTest::readBytes(path));
    ASSERT_EQ(back.size(), 2u) << i;
    // The reader returns 255 for both alpha bytes, so the written values 4 and 8 are put back
    // before comparing. The comma keeps both assignments under the same condition.
    if (c.model->getDataModelType() == DataModelTypeRgb) back[0][3] = 4, back[0][7] = 8;  // the file has no alpha
    // Two pixels fill the top two bits; the other six are padding and are masked off.
    if (c.model->getDataModelType() == DataModelTypeBitonal) back[0][0] &= 0xC0;
    EXPECT_EQ(back[0], c.wantFirst) << i;
  }
}

// Both RGB depths, grey and bitonal are accepted at 2 by 2, and a zero in either dimension is
// refused.
TEST(PngCodec, CanWriteWhatTheWriterWritesRight) {
  PngFormatCodec codec;
  EXPECT_TRUE(codec.canWrite(Oxel::RgbModel(), 2, 2));
  EXPECT_TRUE(codec.canWrite(Oxel::RgbModel(24), 2, 2));
  EXPECT_TRUE(codec.canWrite(Oxel::RgbGrayModel(), 2, 2));
  EXPECT_TRUE(codec.canWrite(Oxel::BitonalModel(), 2, 2));
  EXPECT_FALSE(codec.canWrite(Oxel::RgbModel(), 0, 2));
  EXPECT_FALSE(codec.canWrite(Oxel::RgbModel(), 2, 0));
}

}  // namespace

namespace {

// A world file beside the image: read into the frame's properties, and
// written beside the output when a valid one is set.
TEST(PngCorrelation, WorldFilesAreReadAndWritten) {
  ScratchDirectory dir;
  const std::string image = dir.file("geo.png");
  // The fixture is copied into the scratch directory so that a world file can be put beside it
  // under the same base name.
  std::filesystem::copy_file(PngTest::fixture("np_gray8.png"), image);
  // The six lines of a world file are the pixel width, two rotation terms, the pixel height
  // (negative, as rows run downwards) and the position of the upper-left pixel. The temporary
  // stream closes at the end of the statement, so the file is complete before the reader looks for
  // it.
  std::ofstream(dir.file("geo.pgw")) << "2\n0\n0\n-2\n100\n200\n";
  PngFormatCodec codec;
  {
    // Opened by path and not as a stream, since the world file is found by its place beside the
    // image.
    std::unique_ptr<Oxel::ReadImageFileInterface> file(codec.openReadFileNoResolver(widePath(image)));
    std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
    std::unique_ptr<Oxel::FormatCodecPropertyInterface> p(frame->getProperty(PropertyKindCorrelation));
    auto* world = dynamic_cast<Oxel::FormatCodecCorrelation*>(p.get());
    ASSERT_NE(world, nullptr);
    EXPECT_TRUE(world->isValid());
  }
  const std::string out = dir.file("out.png");
  std::unique_ptr<Oxel::WriteImageFileInterface> file(codec.createWriteFile());
  ASSERT_TRUE(file->setOutputFile(widePath(out)));
  std::unique_ptr<Oxel::WriteImageFileFrameInterface> frame(file->createFrame());
  const Image img = grayImage(8);
  describe(dynamic_cast<PngWriteFileFrame&>(*frame), img);
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> p(frame->getProperty(PropertyKindCorrelation));
  auto* world = dynamic_cast<Oxel::FormatCodecCorrelation*>(p.get());
  ASSERT_NE(world, nullptr);
  // A correlation fresh from the frame has no values and is refused. Setting the pixel size is
  // enough to make the same object acceptable.
  EXPECT_FALSE(frame->setProperty(*world));  // no values yet
  world->setPixelSize(Oxel::Vector2d(2.0, 2.0));
  ASSERT_TRUE(frame->setProperty(*world));
  PngTest::MemoryRows rows(img.width, img.rows, img.width);
  // Both outputs must be complete when this returns: the world file and the image are read below
  // while the file object still exists.
  file->writeFrame(frame.get(), &rows);
  std::ifstream written(dir.file("out.pgw"));
  ASSERT_TRUE(written.good());
  std::vector<double> terms;
  // Reads numbers until the stream ends, so the count of six also rules out missing or extra
  // terms. The first term is the pixel width set above.
  for (double v; written >> v;) terms.push_back(v);
  ASSERT_EQ(terms.size(), 6u);
  EXPECT_DOUBLE_EQ(terms[0], 2.0);
  readBack(PngTest::readBytes(out));
}

}  // namespace
