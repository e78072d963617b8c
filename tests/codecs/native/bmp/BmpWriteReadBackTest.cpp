// Files written through the write descriptor, read back by ImageMagick,
// netpbm, Pillow and the project's own reader, every pixel compared. The
// tools are Debian packages that scripts/build installs; a missing tool fails.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codecs/common/OutsideTools.h"
#include "codecs/native/bmp/BmpDensityProperty.h"
#include "codecs/native/bmp/BmpFormatCodec.h"
#include "codecs/native/bmp/BmpTestSupport.h"
#include "core/codec/ImageRowsProvider.h"
#include "oxel/BitonalModel.h"
#include "oxel/DataModel.h"
#include "oxel/FileWriteDescriptor.h"
#include "oxel/FileWriteDescriptorRep.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RgbGrayModel.h"
#include "oxel/RgbModel.h"
#include "oxel/RgbPaletteModel.h"
#include "platform/ScratchDirectory.h"
#include "platform/TestPaths.h"

namespace {

using OutsideTools::have;
using OutsideTools::run;

using BmpTest::Rgb;
using BmpTest::RgbImage;
using TestCodecs::Row;


// The pixel count follows from the bytes, not from height and width, and an incomplete last triple
// is dropped. Output of the wrong length from a tool therefore shows up in the size check of
// expectSameImage.
RgbImage fromRgbBytes(const std::string& bytes, int height, int width) {
  RgbImage image;
  image.height = height;
  image.width = width;
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
    image.pixels.push_back(Rgb{static_cast<std::uint8_t>(bytes[i]),
                               static_cast<std::uint8_t>(bytes[i + 1]),
                               static_cast<std::uint8_t>(bytes[i + 2])});
  return image;
}

// The size check comes first because at() indexes without a bounds check. A failed ASSERT leaves
// only this function, so the test goes on to the next reader, and the trace says which reader
// differed.
void expectSameImage(const RgbImage& actual, const RgbImage& expected, const std::string& reader) {
  SCOPED_TRACE(reader);
  ASSERT_EQ(actual.pixels.size(), expected.pixels.size());
  // Only the first three differing pixels are reported, so a wholly wrong image does not flood the
  // log.
  int mismatches = 0;
  for (int r = 0; r < expected.height; ++r)
    for (int c = 0; c < expected.width; ++c)
      if (actual.at(r, c) != expected.at(r, c) && ++mismatches <= 3)
        ADD_FAILURE() << "pixel " << r << "," << c;
}

// An image kind: its model, the stored row of (row, width) and the colour of a pixel value.
struct Kind {
  const char* name;
  // A factory, so that each width gets a new model.
  std::function<std::shared_ptr<Oxel::DataModel>()> model;
  int valueCount;                       // pixel values are 0 .. valueCount - 1
  std::function<Rgb(int value)> color;  // the colour a value shows
};

// Palette entries i -> (i x 37, 255 - i, i x 11), all distinct.
RgbaColor paletteColor(int i) { return RgbaColor(i * 37 & 0xFF, 255 - i, i * 11 & 0xFF, 255); }

// bits is the depth of an index and count the number of entries: 8 bits with 200 entries leaves
// the indexes 200 to 255 without a colour.
std::shared_ptr<Oxel::DataModel> paletteModel(int bits, int count) {
  std::vector<RgbaColor> entries;
  for (int i = 0; i < count; ++i) entries.push_back(paletteColor(i));
  return std::make_shared<Oxel::RgbPaletteModel>(bits, count, entries.data());
}

// The samples take one byte each whatever the depth, so a 2-bit gray row still has one byte per
// pixel.
std::shared_ptr<Oxel::DataModel> grayModel(int bits) {
  return std::make_shared<Oxel::DataModel>(DataModelTypeGray, SampleFormatUnsigned, DataType8Bit,
                                           bits);
}

// The step from one column to the next is 5 + row, so the rows are not plain copies of one
// another. Row 1, column 2 of 16 values gives 7 + 10 + 2 = 19, which becomes 3.
int valueAt(int row, int column, int count) { return (row * 7 + column * 5 + row * column) % count; }

TEST(BmpWriteReadBack, OutsideReadersSeeEveryPixel) {
  for (const char* tool : {"convert-im6.q16", "bmptopnm", "ppmtoppm", "/usr/bin/python3"})
    ASSERT_TRUE(have(tool)) << tool << " is needed (scripts/build installs it)";
  // Having python3 does not imply having Pillow, so its import is tried separately.
  ASSERT_EQ(run("/usr/bin/python3 -c 'import PIL; print(1)'"), "1\n") << "python3-pil is needed";

  // Gray values are stretched to the full range in the expected colours: 3 x 85 = 255 for 2 bits
  // and 15 x 17 = 255 for 4 bits. A bitonal 1 is black.
  const Kind kinds[] = {
      {"bitonal", [] { return std::make_shared<Oxel::BitonalModel>(); }, 2,
       [](int v) { return v ? Rgb{0, 0, 0} : Rgb{255, 255, 255}; }},
      {"gray 2", [] { return grayModel(2); }, 4,
       [](int v) { const auto g = static_cast<std::uint8_t>(v * 85); return Rgb{g, g, g}; }},
      {"gray 4", [] { return grayModel(4); }, 16,
       [](int v) { const auto g = static_cast<std::uint8_t>(v * 17); return Rgb{g, g, g}; }},
      {"gray 8", [] { return std::make_shared<Oxel::RgbGrayModel>(); }, 256,
       [](int v) { const auto g = static_cast<std::uint8_t>(v); return Rgb{g, g, g}; }},
      {"palette 4", [] { return paletteModel(4, 16); }, 16,
       [](int v) {
         const RgbaColor c = paletteColor(v);
         return Rgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                    static_cast<std::uint8_t>(c.blue())};
       }},
      {"palette 8", [] { return paletteModel(8, 200); }, 200,
       [](int v) {
         const RgbaColor c = paletteColor(v);
         return Rgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                    static_cast<std::uint8_t>(c.blue())};
       }},
      // A value v stands for the colour (v, 255 - v, v x 3).
      {"rgb", [] { return std::make_shared<Oxel::RgbModel>(24); }, 256,
       [](int v) {
         // Blue wraps at 256: v = 100 gives (100, 155, 44). The three channels run differently, so
         // swapped channels are noticed.
         return Rgb{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(255 - v),
                    static_cast<std::uint8_t>(v * 3)};
       }},
  };
  const int height = 3;
  const ScratchDirectory dir;
  for (const Kind& kind : kinds) {
    // The odd widths leave a half-used last byte in 4-bit rows and need different amounts of
    // padding to 4 bytes. In 24 bits, width 1 has 3 bytes and 1 of padding, width 3 has 9 bytes
    // and 3 of padding.
    for (int width : {1, 3, 7, 13, 33}) {
      SCOPED_TRACE(std::string(kind.name) + " width " + std::to_string(width));
      const std::shared_ptr<Oxel::DataModel> model = kind.model();
      RgbImage expected;
      expected.height = height;
      expected.width = width;
      std::vector<Row> rows;
      for (int r = 0; r < height; ++r) {
        Row row;
        // Bitonal rows are sized up front because their bits are set in place, while the other
        // kinds append whole bytes. Width 13 needs 2 bytes.
        if (model->getDataType() == DataType1Bit) row.assign(static_cast<std::size_t>((width + 7) / 8), 0);
        for (int c = 0; c < width; ++c) {
          const int v = valueAt(r, c, kind.valueCount);
          expected.pixels.push_back(kind.color(v));
          if (model->getDataType() == DataType1Bit) {
            // The leftmost pixel is the highest bit: column 10 sets 0x20 in byte 1.
            if (v) row[static_cast<std::size_t>(c / 8)] |= static_cast<std::uint8_t>(0x80 >> (c % 8));
          } else if (model->getDataType() == DataType32Bit) {
            // The model's row has four bytes per pixel with red first and 0xFF in the fourth.
            const Rgb rgb = kind.color(v);
            row.insert(row.end(), {rgb[0], rgb[1], rgb[2], 0xFF});
          } else {
            row.push_back(static_cast<std::uint8_t>(v));
          }
        }
        rows.push_back(row);
      }

      const std::string path = dir.file("x.bmp");
      BmpFormatCodec codec;
      {
        // The descriptor's scope ends before any reader opens the file.
        Oxel::FileWriteDescriptor d(&codec);
        ASSERT_TRUE(Oxel::getHandleImp(d)->setOutputFile(widePath(path)));
        // Size takes the width first, whereas the helpers here take the height first.
        ASSERT_TRUE(d.createImageFrame(*model, Size{width, height}));
        ASSERT_EQ(d.writeImage(new TestCodecs::ImageRowsProvider(*model, width, rows)), 1);
      }

      // rgb:- is raw samples without a header, so the dimensions must come from the test.
      expectSameImage(fromRgbBytes(run("convert-im6.q16 '" + path + "' -depth 8 rgb:-"), height,
                                   width),
                      expected, "ImageMagick");
      // ppmtoppm brings whatever PNM kind bmptopnm chose to PPM, since readPnm does not accept
      // bitmaps. The redirection empties x.ppm first, so a failed conversion cannot pass with the
      // image of the previous round.
      run("(bmptopnm '" + path + "' | ppmtoppm > '" + dir.file("x.ppm") + "') 2>&1");
      expectSameImage(BmpTest::readPnm(dir.file("x.ppm")), expected, "netpbm");
      expectSameImage(fromRgbBytes(OutsideTools::pillowRgb(path), height, width), expected,
                      "Pillow");
      std::unique_ptr<Oxel::ReadImageFileInterface> file(
          codec.openReadFileNoResolver(widePath(path)));
      ASSERT_NE(file, nullptr);
      // Declared after the file and the codec, so the frame is destroyed before both.
      std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(file->openFrame(0));
      ASSERT_NE(frame, nullptr);
      expectSameImage(BmpTest::decodeFrame(*frame), expected, "own reader");
    }
  }
}

TEST(BmpWriteReadBack, ImageMagickSeesTheDensity) {
  ASSERT_TRUE(have("identify-im6.q16")) << "imagemagick is needed (scripts/build installs it)";
  const ScratchDirectory dir;
  const std::string path = dir.file("d.bmp");
  BmpFormatCodec codec;
  {
    Oxel::FileWriteDescriptor d(&codec);
    ASSERT_TRUE(Oxel::getHandleImp(d)->setOutputFile(widePath(path)));
    ASSERT_TRUE(d.createImageFrame(Oxel::RgbGrayModel(), Size{2, 2}));
    // The density is set between creating the frame and writing it. It is given in pixels per
    // centimetre, the unit in which the report below is expected.
    ASSERT_TRUE(Oxel::getHandleImp(d)->setProperty(BmpDensityProperty(37.8, 37.8)));
    ASSERT_EQ(d.writeImage(new TestCodecs::ImageRowsProvider(Oxel::RgbGrayModel(), 2,
                                                             {Row{1, 2}, Row{3, 4}})),
              1);
  }
  const std::string report = run("identify-im6.q16 -verbose '" + path + "'");
  EXPECT_NE(report.find("Resolution: 37.8x37.8"), std::string::npos) << report;
  EXPECT_NE(report.find("Units: PixelsPerCentimeter"), std::string::npos);
}

}  // namespace
