// Every fixture of tests/data/bmp, written by ImageMagick, netpbm, Pillow or
// the project's fixture script, read through the codec's interfaces and
// through a file read descriptor, and compared pixel by pixel with the
// reference image the writing tool decoded.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "codecs/native/bmp/BmpFormatCodec.h"
#include "codecs/native/bmp/BmpTestSupport.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/Geometry.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RgbPaletteModel.h"
#include "oxel/RowIteratorInterface.h"
#include "oxel/RowProviderInterface.h"

namespace {

using BmpTest::RgbImage;

// Directory iteration has no defined order, so the names are sorted to keep the test order the
// same from run to run.
std::vector<std::string> fixtureStems() {
  std::vector<std::string> stems;
  for (const auto& entry : std::filesystem::directory_iterator(BmpTest::fixtureDir()))
    if (entry.path().extension() == ".bmp") stems.push_back(entry.path().stem().string());
  std::sort(stems.begin(), stems.end());
  return stems;
}

// The fixtures whose frames deliver sub-regions (RLE and top-down files do not).
std::vector<std::string> regionFixtureStems() {
  // Each fixture is opened and its frame asked for sub-region support, so the list follows the
  // codec's own answers and not a fixed set of names. A file or frame that does not open is left
  // out here; BmpFixtureTest, which covers every stem, is where it fails.
  std::vector<std::string> stems;
  for (const std::string& stem : fixtureStems()) {
    BmpFormatCodec codec;
    std::unique_ptr<Oxel::ReadImageFileInterface> readFile(codec.openReadFileNoResolver(
        BmpTest::pathOf(BmpTest::fixtureDir() + "/" + stem + ".bmp")));
    if (!readFile) continue;
    std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(readFile->openFrame(0));
    if (frame && frame->supportsAccess(FrameAccessSubRegions)) stems.push_back(stem);
  }
  return stems;
}

// Prefers the colour reference; the .pgm name is returned without a check that the file exists.
std::string referenceOf(const std::string& stem) {
  const std::string base = BmpTest::fixtureDir() + "/" + stem;
  return std::filesystem::exists(base + ".ppm") ? base + ".ppm" : base + ".pgm";
}

// The image as a read descriptor delivers it; its rows keep the frame's orientation.
RgbImage readThroughDescriptor(const Oxel::FileSpecifier& file, BmpFormatCodec& codec,
                               bool mirrored) {
  Oxel::FileReadDescriptor descriptor(file, &codec);
  const Oxel::DataModel* model = descriptor.getDataModel();
  BmpTest::PixelFormat format;
  format.dataType = model->getDataType();
  format.modelType = model->getDataModelType();
  format.layout = model->getPackedLayout();
  format.mirrored = mirrored;
  // Only a palette model passes this cast; for other models format.palette keeps its default. Each
  // entry is unpacked from the low byte up, so a value of 0x332211 adds 0x11, 0x22 and 0x33.
  if (auto* palette = dynamic_cast<const Oxel::RgbPaletteModel*>(model)) {
    std::vector<RgbaColor> entries(static_cast<std::size_t>(palette->getEntryCount()));
    palette->getEntries(0, palette->getEntryCount(), entries.data());
    for (const RgbaColor& e : entries)
      format.palette.insert(format.palette.end(), {static_cast<std::uint8_t>(e.value),
                                                   static_cast<std::uint8_t>(e.value >> 8),
                                                   static_cast<std::uint8_t>(e.value >> 16)});
  }
  Size size;
  descriptor.getFrameSize(size);
  std::unique_ptr<Oxel::RowProviderInterface> provider(descriptor.createRowProvider());
  std::vector<std::vector<std::uint8_t>> rows;
  // One buffer is reused for all rows, so each row is copied out before the next call overwrites
  // it.
  Oxel::DataBuffer row(provider->getRowBytes());
  while (provider->getRowsRemaining() > 0) {
    provider->getNextRow(row);
    rows.emplace_back(row.getData(), row.getData() + row.getSize());
  }
  return BmpTest::decodeRows(rows, size.height, size.width, format);
}

// Channels are compared after shifting right by shift (16-bit files).
int countMismatches(const std::string& what, const RgbImage& got, const RgbImage& want,
                    const int shift[3]) {
  // Pixels are compared only when the sizes agree, since at() would otherwise be asked for
  // positions one image does not have. The return value 1 makes the caller's check for 0 fail too.
  if (got.height != want.height || got.width != want.width) {
    ADD_FAILURE() << what << ": size " << got.height << " x " << got.width;
    return 1;
  }
  // The count goes up only where the shifted values differ, because && skips the increment for
  // equal ones. The first five differences are printed and the rest only counted, which keeps a
  // badly wrong image from flooding the log. With a shift of 3, 132 and 135 both become 16 and
  // count as equal.
  int mismatches = 0;
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x)
      for (int c = 0; c < 3; ++c)
        if ((got.at(y, x)[c] >> shift[c]) != (want.at(y, x)[c] >> shift[c]) && ++mismatches <= 5)
          ADD_FAILURE() << what << " row " << y << " column " << x << " channel " << c << ": "
                        << int(got.at(y, x)[c]) << " != " << int(want.at(y, x)[c]);
  return mismatches;
}

class BmpFixtureTest : public ::testing::TestWithParam<std::string> {};

// Runs each file along two routes, the frame's own rows and a read descriptor, against one
// reference. The label in the message tells which route failed.
TEST_P(BmpFixtureTest, EveryPixelMatchesTheReference) {
  const std::string stem = GetParam();
  const Oxel::FileSpecifier file = BmpTest::pathOf(BmpTest::fixtureDir() + "/" + stem + ".bmp");
  BmpFormatCodec codec;
  ASSERT_EQ(codec.identify(file, nullptr), IdentifyResultThisFormat);
  std::unique_ptr<Oxel::ReadImageFileInterface> readFile(codec.openReadFileNoResolver(file));
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(readFile->openFrame(0));
  ASSERT_TRUE(frame);
  const RgbImage want = BmpTest::readPnm(referenceOf(stem));
  // 16-bit channels are compared at their own precision: the tools widen
  // 5-bit values by bit replication, the library's colour model by scaling.
  int shift[3] = {0, 0, 0};
  // A 565 layout has six green bits, so green drops only 2 low bits; five-bit channels drop 3. For
  // example, the 5-bit value 3 is 24 when its bits are replicated and about 24.7 when scaled, and
  // 24 and 25 both shift down to 3.
  if (frame->getDataType() == DataType16Bit) {
    shift[0] = shift[2] = 3;
    shift[1] = frame->getPackedLayout() == PackedLayout565 ? 2 : 3;
  }
  EXPECT_EQ(countMismatches(stem + " (codec)", BmpTest::decodeFrame(*frame), want, shift), 0);
  // Orientation 2 is passed on as mirrored, so decodeRows can put the descriptor's rows in the
  // reference's order.
  const RgbImage described = readThroughDescriptor(file, codec, frame->getOrientation() == 2);
  EXPECT_EQ(countMismatches(stem + " (descriptor)", described, want, shift), 0);
}

// A region from row 1 and column 3 on (inside a byte for 1-bit and 4-bit
// rows) matches the same part of the reference.
class BmpRegionFixtureTest : public ::testing::TestWithParam<std::string> {};

// Reads from (top, left) to the last pixel through the sub-region interface and compares the
// result with a crop of the reference.
TEST_P(BmpRegionFixtureTest, RegionMatchesTheReference) {
  const std::string stem = GetParam();
  const Oxel::FileSpecifier file = BmpTest::pathOf(BmpTest::fixtureDir() + "/" + stem + ".bmp");
  BmpFormatCodec codec;
  std::unique_ptr<Oxel::ReadImageFileInterface> readFile(codec.openReadFileNoResolver(file));
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(readFile->openFrame(0));
  ASSERT_TRUE(frame);
  ASSERT_TRUE(frame->supportsAccess(FrameAccessSubRegions));
  const RgbImage want = BmpTest::readPnm(referenceOf(stem));
  // Clamped for tiny images: a single row gives top 0, and a width of 2 gives left 1, so the
  // region holds at least one pixel.
  const int top = std::min(1, want.height - 1);
  const int left = std::min(3, want.width - 1);
  std::unique_ptr<Oxel::RowIteratorInterface> rows(frame->createRowIterator());
  // A second view of the object that rows owns, so it must not be deleted or used after rows is
  // gone.
  auto* region = dynamic_cast<Oxel::SubRegionRowIteratorInterface*>(rows.get());
  ASSERT_TRUE(region);
  // The region is set before the row size is asked for and before start(), so the buffer and the
  // row count below are taken with the region in place.
  region->setRegionStart(top, left);
  // The end is inclusive: a 5 x 7 image with top 1 and left 3 ends at row 4, column 6, and
  // delivers 4 x 4 pixels.
  region->setRegionEnd(want.height - 1, want.width - 1);
  std::vector<std::vector<std::uint8_t>> delivered;
  Oxel::DataBuffer buffer(rows->getRowBytes());
  rows->start();
  for (int r = 0; r < rows->getNumRows(); ++r) {
    rows->readRow(buffer);
    delivered.emplace_back(buffer.getData(), buffer.getData() + buffer.getSize());
    // Moves only between rows; the last row is followed by finish() instead.
    if (r + 1 < rows->getNumRows()) rows->nextRow();
  }
  rows->finish();
  const RgbImage got = BmpTest::decodeRows(delivered, rows->getNumRows(), rows->getNumColumns(),
                                           BmpTest::formatOf(*frame));
  RgbImage crop;
  crop.height = want.height - top;
  crop.width = want.width - left;
  for (int y = top; y < want.height; ++y)
    for (int x = left; x < want.width; ++x) crop.pixels.push_back(want.at(y, x));
  int shift[3] = {0, 0, 0};
  if (frame->getDataType() == DataType16Bit) {
    shift[0] = shift[2] = 3;
    shift[1] = frame->getPackedLayout() == PackedLayout565 ? 2 : 3;
  }
  EXPECT_EQ(countMismatches(stem + " (region)", got, crop, shift), 0);
}

// The stem becomes the test's name, so fixture file names need to be unique and made of letters,
// digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(AllFixtures, BmpFixtureTest, ::testing::ValuesIn(fixtureStems()),
                         [](const auto& info) { return info.param; });
// Building this list opens every fixture while the tests are being registered, before any of them
// runs.
INSTANTIATE_TEST_SUITE_P(RegionFixtures, BmpRegionFixtureTest,
                         ::testing::ValuesIn(regionFixtureStems()),
                         [](const auto& info) { return info.param; });

}  // namespace
