// Every fixture of tests/data/bmp, written by ImageMagick, netpbm, Pillow or
// the project's fixture script, read through the codec and compared pixel by
// pixel with the reference image the writing tool decoded.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "codecs/native/BmpFormatCodec.h"
#include "codecs/native/BmpTestSupport.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"

namespace {

using BmpTest::RgbImage;

std::vector<std::string> fixtureStems() {
  std::vector<std::string> stems;
  for (const auto& entry : std::filesystem::directory_iterator(BmpTest::fixtureDir()))
    if (entry.path().extension() == ".bmp") stems.push_back(entry.path().stem().string());
  std::sort(stems.begin(), stems.end());
  return stems;
}

std::string referenceOf(const std::string& stem) {
  const std::string base = BmpTest::fixtureDir() + "/" + stem;
  return std::filesystem::exists(base + ".ppm") ? base + ".ppm" : base + ".pgm";
}

class BmpFixtureTest : public ::testing::TestWithParam<std::string> {};

TEST_P(BmpFixtureTest, EveryPixelMatchesTheReference) {
  const std::string stem = GetParam();
  const Oxel::FileSpecifier file = BmpTest::pathOf(BmpTest::fixtureDir() + "/" + stem + ".bmp");
  BmpFormatCodec codec;
  ASSERT_EQ(codec.identify(file, nullptr), IdentifyResultThisFormat);
  std::unique_ptr<Oxel::ReadImageFileInterface> readFile(codec.openReadFileNoResolver(file));
  std::unique_ptr<Oxel::ReadImageFileFrameInterface> frame(readFile->openFrame(0));
  ASSERT_TRUE(frame);
  const RgbImage got = BmpTest::decodeFrame(*frame);
  const RgbImage want = BmpTest::readPnm(referenceOf(stem));
  ASSERT_EQ(got.height, want.height);
  ASSERT_EQ(got.width, want.width);
  // 16-bit channels are compared at their own precision: the tools widen
  // 5-bit values by bit replication, the reader's colour model by scaling.
  int shift[3] = {0, 0, 0};
  if (frame->getDataType() == DataType16Bit) {
    const bool g6 = frame->getPackedLayout() == PackedLayout565;
    shift[0] = shift[2] = 3;
    shift[1] = g6 ? 2 : 3;
  }
  int mismatches = 0;
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x)
      for (int c = 0; c < 3; ++c)
        if ((got.at(y, x)[c] >> shift[c]) != (want.at(y, x)[c] >> shift[c]) && ++mismatches <= 5)
          ADD_FAILURE() << stem << " row " << y << " column " << x << " channel " << c << ": "
                        << int(got.at(y, x)[c]) << " != " << int(want.at(y, x)[c]);
  EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(AllFixtures, BmpFixtureTest, ::testing::ValuesIn(fixtureStems()),
                         [](const auto& info) { return info.param; });

}  // namespace
