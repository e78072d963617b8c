// The rotation of connected images and the pipe's own state: size, colours,
// transparency, bitonal images, and what it deletes when it goes.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/filters/RowListProvider.h"
#include "core/session/SessionFixture.h"
#include "facade/ImageRotation.h"
#include "facade/OxelImagePipe.h"
#include "facade/PrivateTemporaryFolder.h"
#include "oxel/BitonalModel.h"
#include "oxel/DataModel.h"
#include "oxel/Image.h"
#include "oxel/RgbGrayModel.h"
#include "oxel/RgbModel.h"
#include "platform/Utf16.h"

namespace {

using Grid = std::vector<std::vector<int>>;

// A tiled image of 8-bit gray rows.
Oxel::Image* grayImage(const Grid& rows) {
  // Needs at least one row, as the width is taken from the first; the rows should all be equally
  // long.
  std::vector<OxelTest::RowListProvider::Row> bytes;
  for (const auto& row : rows) bytes.emplace_back(row.begin(), row.end());
  Oxel::RgbGrayModel gray;
  // The caller owns the image: the rotation tests delete it themselves, while the pipe tests hand
  // it to a pipe.
  return new Oxel::Image(
      new OxelTest::RowListProvider(gray, static_cast<int>(rows[0].size()), bytes),
      kAutomaticTileSize);
}

// An image of 8 by 2 pixels, one byte a row. The two bytes differ, so swapped rows can be told
// apart.
Oxel::Image* bitonalImage() {
  Oxel::BitonalModel bitonal;
  return new Oxel::Image(new OxelTest::RowListProvider(bitonal, 8, {{0xF0}, {0x0F}}),
                         kAutomaticTileSize);
}

// The first bytes of each row: one a pixel, or eight pixels a byte for a
// bitonal image.
Grid gridOf(Oxel::Image& image) {
  Oxel::ImageImp* imp = Oxel::getHandleImp(image);
  const Size size = imp->getSize();
  const bool bitonal = imp->getDataModel()->getDataModelType() == DataModelTypeBitonal;
  // Bitonal widths round up to whole bytes: 8 pixels take 1 byte, 9 would take 2.
  const int bytes = bitonal ? (size.width + 7) / 8 : size.width;
  std::unique_ptr<Oxel::RowProviderInterface> rows(imp->read(size, Offset{0, 0}));
  Grid grid;
  // Each row is cut to the bytes that hold pixels, so anything a row carries behind them does not
  // enter the comparison.
  for (const auto& row : OxelTest::pullRows(*rows))
    grid.emplace_back(row.begin(), row.begin() + bytes);
  return grid;
}

const Oxel::DataModel& modelOf(Oxel::Image& image) {
  return *Oxel::getHandleImp(image)->getDataModel();
}

class ImageRotationTest : public SessionTest {};

TEST_F(ImageRotationTest, EachRotationReorientsTheWholeImage) {
  // Each value tells where its pixel came from: 16 times the row plus the column, so 17 is row 1,
  // column 1.
  const Grid source = {{0, 1, 2}, {16, 17, 18}};
  struct Case {
    // Kept as an int so that the table can hold values outside the enum, such as 9 and -1; the
    // cast in the loop passes them on.
    int rotation;
    Grid expected;
  };
  const Case cases[] = {
      {1, {{2, 1, 0}, {18, 17, 16}}},         // mirrored
      {2, {{18, 2}, {17, 1}, {16, 0}}},       // the right-most column on top
      {3, {{16, 17, 18}, {0, 1, 2}}},         // flipped
      {4, {{0, 16}, {1, 17}, {2, 18}}},       // the left-most column on top
      {9, {{0, 16}, {1, 17}, {2, 18}}},       // any other value transposes
      {-1, {{0, 16}, {1, 17}, {2, 18}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    Oxel::Image* image = grayImage(source);
    // Remembers the old pointer just to compare it: a rotation must put a different image in the
    // variable, and that new image is the one the test deletes.
    Oxel::Image* before = image;
    ASSERT_EQ(rotateImage(&image, static_cast<Velorin::ImageRotation>(c.rotation)), S_OK);
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image, before);
    EXPECT_EQ(gridOf(*image), c.expected);
    delete image;
  }
}

TEST_F(ImageRotationTest, NoRotationKeepsTheImage) {
  Oxel::Image* image = grayImage({{5, 6}});
  Oxel::Image* before = image;
  EXPECT_EQ(rotateImage(&image, Velorin::ImageRotationNone), S_OK);
  EXPECT_EQ(image, before);
  delete image;
  // A null image is not an error, even with a real rotation: the result is S_OK and the pointer
  // stays null.
  Oxel::Image* none = nullptr;
  EXPECT_EQ(rotateImage(&none, Velorin::ImageRotationFlip), S_OK);
  EXPECT_EQ(none, nullptr);
}

TEST_F(ImageRotationTest, BitonalImagesStayBitonal) {
  Oxel::Image* image = bitonalImage();
  ASSERT_EQ(rotateImage(&image, Velorin::ImageRotationFlip), S_OK);
  EXPECT_EQ(modelOf(*image).getDataModelType(), DataModelTypeBitonal);
  // Flipping swaps the rows and leaves the bits within each byte in place. gridOf reads packed
  // bytes here only because the model is still bitonal.
  EXPECT_EQ(gridOf(*image), (Grid{{0x0F}, {0xF0}}));
  delete image;
}

class OxelImagePipeTest : public SessionTest {};

std::vector<int> colorOf(const ImagePipe& pipe, int index) {
  // Filled with recognisable values, so a getColor that reports success without writing is
  // noticed.
  unsigned char rgba[4] = {1, 2, 3, 4};
  EXPECT_EQ(pipe.getColor(index, rgba), S_OK);
  return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

TEST_F(OxelImagePipeTest, FreshPipeSizeAndColours) {
  // The pipe takes over the image, which is why the pipe tests never delete it.
  OxelImagePipe pipe(u"", grayImage({{1, 2, 3}, {4, 5, 6}}), false);
  int size[2] = {-1, -1};
  // getSize fills the array and returns the pointer it was given.
  EXPECT_EQ(pipe.getSize(size), size);
  EXPECT_EQ(size[0], 3);
  EXPECT_EQ(size[1], 2);
  // Index 0 is the background, opaque white at first; index 1 is the foreground, opaque black.
  EXPECT_EQ(colorOf(pipe, 0), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(colorOf(pipe, 1), (std::vector<int>{0, 0, 0, 255}));
  EXPECT_FALSE(pipe.isTransparent());
  EXPECT_FALSE(pipe.isBitonal());
  EXPECT_FALSE(pipe.wasBitonalAtConnection());
}

TEST_F(OxelImagePipeTest, ColoursByIndex) {
  OxelImagePipe pipe(u"", grayImage({{1}}), false);
  const unsigned char red[4] = {200, 10, 20, 255};
  const unsigned char blue[4] = {1, 2, 250, 128};
  EXPECT_EQ(pipe.setColor(0, red), S_OK);
  EXPECT_EQ(pipe.setColor(1, blue), S_OK);
  EXPECT_EQ(colorOf(pipe, 0), (std::vector<int>{200, 10, 20, 255}));
  EXPECT_EQ(colorOf(pipe, 1), (std::vector<int>{1, 2, 250, 128}));
  // Only 0 and 1 are valid indexes. Others give E_FAIL, and getColor leaves the caller's buffer as
  // it was.
  for (int bad : {-1, 2, 7}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(pipe.setColor(bad, blue), E_FAIL);
    unsigned char out[4] = {9, 9, 9, 9};
    EXPECT_EQ(pipe.getColor(bad, out), E_FAIL);
    EXPECT_EQ(out[0], 9);
  }
  // The rejected setColor calls must not have changed the stored background.
  EXPECT_EQ(colorOf(pipe, 0), (std::vector<int>{200, 10, 20, 255}));
  EXPECT_EQ(pipe.setColor(0, nullptr), E_INVALIDARG);
  EXPECT_EQ(pipe.getColor(0, nullptr), E_INVALIDARG);
  // A null array is tolerated: getSize returns the null pointer instead of writing through it.
  int* none = nullptr;
  EXPECT_EQ(pipe.getSize(none), nullptr);
}

TEST_F(OxelImagePipeTest, BackgroundAlphaDecidesTransparency) {
  // The last constructor argument sets the transparency until setColor changes the background.
  OxelImagePipe pipe(u"", grayImage({{1}}), true);
  EXPECT_TRUE(pipe.isTransparent());
  const unsigned char opaque[4] = {255, 255, 255, 255};
  const unsigned char clear[4] = {255, 255, 255, 0};
  // Has alpha 0, so the pipe would turn transparent if the foreground's alpha counted.
  const unsigned char ink[4] = {0, 0, 0, 0};
  pipe.setColor(0, opaque);
  EXPECT_FALSE(pipe.isTransparent());
  pipe.setColor(1, ink);  // the foreground's alpha does not count
  EXPECT_FALSE(pipe.isTransparent());
  pipe.setColor(0, clear);
  EXPECT_TRUE(pipe.isTransparent());
  pipe.setBackgroundColor(opaque);  // only setColor decides
  EXPECT_TRUE(pipe.isTransparent());
}

TEST_F(OxelImagePipeTest, TransparentBitonalPipeMakesPaperTransparent) {
  Oxel::Image* image = bitonalImage();
  // Fetched before the pipe takes the image, to watch the palette alpha from outside. The
  // reference points into the image, so it is used only while the pipe lives.
  auto& model = dynamic_cast<Oxel::RgbGrayModel&>(*Oxel::getHandleImp(*image)->getDataModel());
  OxelImagePipe pipe(u"", image, false);
  EXPECT_TRUE(pipe.isBitonal());
  EXPECT_TRUE(pipe.wasBitonalAtConnection());
  const unsigned char opaque[4] = {255, 255, 255, 255};
  pipe.setColor(1, opaque);
  EXPECT_EQ(model.getAlpha(0), 255);  // not transparent: untouched
  const unsigned char clear[4] = {255, 255, 255, 0};
  // A background with alpha 0 makes the pipe transparent and clears the alpha of palette entry 0
  // only; entry 1 stays opaque.
  pipe.setColor(0, clear);
  EXPECT_EQ(model.getAlpha(0), 0);
  EXPECT_EQ(model.getAlpha(1), 255);
}

TEST_F(OxelImagePipeTest, DestructionDeletesOnlyTheTemporaryCopy) {
  PrivateTemporaryFolder tmp;
  const std::string copy = (tmp.path() / "IMGcopy01").string();
  const std::string hostFile = (tmp.path() / "host.bmp").string();
  std::ofstream(copy) << "x";
  std::ofstream(hostFile) << "x";
  // The first argument names the temporary copy the pipe must delete in its destructor. hostFile
  // is never given to a pipe and has to survive.
  delete new OxelImagePipe(Platform::toUtf16(copy), grayImage({{1}}), false);
  EXPECT_FALSE(std::filesystem::exists(copy));
  delete new OxelImagePipe(u"", grayImage({{1}}), false);
  EXPECT_TRUE(std::filesystem::exists(hostFile));
  // A raw-pixel pipe frees its pixel copy after the image over it.
  std::unique_ptr<unsigned char[]> pixels(new unsigned char[8]());
  Oxel::RgbModel rgb(32);
  // Taken before pixels is moved into the pipe, since the unique_ptr is empty after that.
  unsigned char* raw = pixels.get();
  // The 8 bytes hold two rows of one 32-bit pixel, 4 bytes each. The image refers to this memory,
  // so the memory must outlive it.
  auto* image = new Oxel::Image(raw, 8, 4, Size{1, 2}, rgb);
  ImagePipe* pipe = new OxelImagePipe(image, false, std::move(pixels));
  int size[2];
  pipe->getSize(size);
  EXPECT_EQ(size[1], 2);
  // Deleted through an ImagePipe pointer, so the clean-up depends on the virtual destructor.
  delete pipe;
}

}  // namespace
