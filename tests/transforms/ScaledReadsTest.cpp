// Scaled reads of a file read descriptor with kernel 0: the frame's rows
// resized by nearest neighbour, through the test codec and the BMP codec.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codecs/native/bmp/BmpFormatCodec.h"
#include "codecs/native/bmp/BmpTestSupport.h"
#include "core/codec/TestCodec.h"
#include "core/filters/RowListProvider.h"
#include "core/session/SessionFixture.h"
#include "oxel/DataModel.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/FileReadDescriptorRep.h"
#include "oxel/Geometry.h"
#include "oxel/Image.h"
#include "oxel/RowProviderInterface.h"
#include "transforms/NearestReference.h"
#include "transforms/Scale.h"

namespace {

using namespace Oxel;
using OxelTest::pullRows;
using Rows = std::vector<std::vector<std::uint8_t>>;

// Rows of whole bytesPerPixel pixels picked by the nearest-neighbour rules.
Rows pick(const Rows& rows, Size in, Size out, int bytesPerPixel) {
  // Works on whole pixels and reads just the columns it picks, so padded input rows are fine and
  // the result carries no padding.
  Rows picked;
  for (int y : NearestReference::rows(in.height, out.height)) {
    std::vector<std::uint8_t> line;
    for (int x : NearestReference::columns(in.width, out.width))
      for (int b = 0; b < bytesPerPixel; ++b)
        line.push_back(rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x * bytesPerPixel + b)]);
    picked.push_back(line);
  }
  return picked;
}

// Providers may deliver rows longer than their pixels, while the expected rows end at the last
// pixel. Each row must hold at least the given number of bytes.
Rows unpadded(const Rows& rows, std::size_t bytes) {
  Rows out;
  for (const auto& row : rows) out.emplace_back(row.begin(), row.begin() + static_cast<long>(bytes));
  return out;
}

TEST(ScaledReads, KernelZeroScalesByNearestNeighbour) {
  TestCodecs::TestCodec codec;
  struct Case {
    const char16_t* file;
    DataType type;
    int bytesPerPixel;
    double scale;
    Size target;
  };
  // The targets are the scaled sizes cut to whole pixels: 0.4 of 10 x 8 is 4 x 3.2, so 4 x 3, and
  // 0.75 gives 7.5 x 6, so 7 x 6.
  const Case cases[] = {
      {u"shrink.tst", DataType8Bit, 1, 0.4, {4, 3}},
      {u"grow.tst", DataType8Bit, 1, 2.5, {25, 20}},
      {u"wide.tst", DataType32Bit, 4, 0.75, {7, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    TestCodecs::FrameSpec frame;
    frame.width = 10;
    frame.height = 8;
    frame.dataType = c.type;
    frame.bitsPerPixel = 8 * c.bytesPerPixel;
    frame.dataModelType = c.type == DataType8Bit ? DataModelTypeGray : DataModelTypeRgb;
    frame.rows = TestCodecs::RowKind::Plain;
    codec.addFile(c.file, {IdentifyResultThisFormat, {frame}});
    FileReadDescriptor descriptor(TestCodecs::pathOf(c.file), &codec);
    FileReadDescriptorRep& rep = *getHandleImp(descriptor);
    // The unscaled rows are read through the same descriptor and serve as the source of the
    // expected picture, so the test depends on the scaling alone and not on what the codec puts
    // into a frame.
    std::unique_ptr<RowProviderInterface> whole(rep.createRowProvider());
    const Rows stored = pullRows(*whole);
    std::unique_ptr<RowProviderInterface> scaled(rep.createScaledRowProvider(c.scale, 0));
    ASSERT_NE(scaled, nullptr);
    // Without an orientation the provider is the Scale itself, with no turning step around it.
    EXPECT_NE(dynamic_cast<Scale*>(scaled.get()), nullptr);
    Size size{};
    EXPECT_EQ(scaled->getSize(size), c.target);
    const std::size_t bytes = static_cast<std::size_t>(c.target.width * c.bytesPerPixel);
    EXPECT_EQ(unpadded(pullRows(*scaled), bytes),
              pick(stored, Size{10, 8}, c.target, c.bytesPerPixel));
  }
}

// The upright image of rows laid out with the code: input pixel (c, r)
// lands where an oriented read with the code delivers (c, r).
Rows upright(const Rows& rows, Size in, int code, int bytesPerPixel) {
  // The size may have its sides swapped by the code, so the image is allocated from the turned
  // size and filled by position, not row by row.
  const Size out = orientedSize(code, in);
  Rows image(static_cast<std::size_t>(out.height),
             std::vector<std::uint8_t>(static_cast<std::size_t>(out.width * bytesPerPixel)));
  for (int r = 0; r < in.height; ++r)
    for (int c = 0; c < in.width; ++c) {
      const Offset p = orientedPixel(code, out, Offset{0, 0}, c, r);
      for (int b = 0; b < bytesPerPixel; ++b)
        image[static_cast<std::size_t>(p.y)][static_cast<std::size_t>(p.x * bytesPerPixel + b)] =
            rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c * bytesPerPixel + b)];
    }
  return image;
}

// Turns are built in temporary images of the session's page volume.
class TurnedScaledReads : public SessionTest {};

// A frame with an orientation is scaled in its own layout, then turned upright.
TEST_F(TurnedScaledReads, OrientedFramesAreScaledThenTurned) {
  // Code 0 means no orientation and is covered by the tests without a turn.
  for (int code = 1; code <= 7; ++code) {
    SCOPED_TRACE(code);
    TestCodecs::TestCodec codec;
    TestCodecs::FrameSpec frame;
    frame.width = 6;
    frame.height = 4;
    frame.orientation = code;
    frame.rows = TestCodecs::RowKind::Plain;
    codec.addFile(u"turned.tst", {IdentifyResultThisFormat, {frame}});
    FileReadDescriptor descriptor(TestCodecs::pathOf(u"turned.tst"), &codec);
    FileReadDescriptorRep& rep = *getHandleImp(descriptor);
    std::unique_ptr<RowProviderInterface> whole(rep.createRowProvider());
    const Rows stored = pullRows(*whole);
    // The frame leaves its data type at the default, so the pixel size is taken from the model the
    // descriptor reports. A pixel smaller than a byte would give 0 here, which the next check
    // stops.
    const int bytesPerPixel = bitsPerPixelForDataType(rep.getDataModel()->getDataType()) / 8;
    ASSERT_GE(bytesPerPixel, 1);
    // Half of 6 x 4 in the stored layout. The turn comes afterwards, so codes that swap the sides
    // deliver 2 x 3.
    const Size target{3, 2};
    // Pixels are picked first and turned second, in the order the descriptor has to follow.
    // Rounding in the nearest-neighbour rule is not symmetric, so turning first could pick other
    // pixels.
    const Rows expected =
        upright(pick(stored, Size{6, 4}, target, bytesPerPixel), target, code, bytesPerPixel);
    std::unique_ptr<RowProviderInterface> scaled(rep.createScaledRowProvider(0.5, 0));
    ASSERT_NE(scaled, nullptr);
    Size size{};
    EXPECT_EQ(scaled->getSize(size), orientedSize(code, target));
    EXPECT_EQ(unpadded(pullRows(*scaled), expected[0].size()), expected);
  }
}

// A turn is built in a temporary image: one larger than the bound is refused.
TEST_F(TurnedScaledReads, HugeTurnedTargetsAreRefused) {
  TestCodecs::TestCodec codec;
  TestCodecs::FrameSpec frame;
  frame.width = 3;
  frame.height = 2;
  // An orientation is needed here, because it is the turn that calls for a temporary image. With
  // the factor 1e300 the target is far beyond any int size, and the answer must be null.
  frame.orientation = 5;
  frame.rows = TestCodecs::RowKind::Plain;
  codec.addFile(u"turned.tst", {IdentifyResultThisFormat, {frame}});
  FileReadDescriptor descriptor(TestCodecs::pathOf(u"turned.tst"), &codec);
  std::unique_ptr<RowProviderInterface> huge(
      getHandleImp(descriptor)->createScaledRowProvider(1e300, 0));
  EXPECT_EQ(huge, nullptr);
}

TEST(ScaledReads, BmpFramesScaleByNearestNeighbour) {
  BmpFormatCodec codec;
  const std::string files[] = {"im_rgb565_w13", "im_pal4_w13", "im_rgba32_w3"};
  for (const std::string& stem : files) {
    for (double scale : {0.5, 1.7, 3.0}) {
      SCOPED_TRACE(stem + " " + std::to_string(scale));
      FileReadDescriptor descriptor(BmpTest::pathOf(BmpTest::fixtureDir() + "/" + stem + ".bmp"),
                                    &codec);
      FileReadDescriptorRep& rep = *getHandleImp(descriptor);
      // The expected rows are picked without a turn, so a file with an orientation would not fit
      // this test.
      ASSERT_EQ(rep.getOrientation(), 0);
      Size stored{};
      rep.getFrameSize(stored);
      const int bytesPerPixel = bitsPerPixelForDataType(rep.getDataModel()->getDataType()) / 8;
      ASSERT_GE(bytesPerPixel, 1);
      std::unique_ptr<RowProviderInterface> whole(rep.createRowProvider());
      const Rows rows = pullRows(*whole);
      // The product is cut to an int but kept at 1 or more: a side of 3 at 0.5 gives 1, and a side
      // of 1 would otherwise give 0.
      const Size target{std::max(1, static_cast<int>(scale * stored.width)),
                        std::max(1, static_cast<int>(scale * stored.height))};
      std::unique_ptr<RowProviderInterface> scaled(rep.createScaledRowProvider(scale, 0));
      ASSERT_NE(scaled, nullptr);
      Size size{};
      EXPECT_EQ(scaled->getSize(size), target);
      EXPECT_EQ(unpadded(pullRows(*scaled), static_cast<std::size_t>(target.width * bytesPerPixel)),
                pick(rows, stored, target, bytesPerPixel));
    }
  }
}

TEST_F(TurnedScaledReads, TopDownBmpRowsComeOutUpright) {
  BmpFormatCodec codec;
  // A top-down file reports an orientation: its scaled rows come out upright,
  // as the reference the writing tool decoded.
  const std::string stem = "own_topdown_rgb24_w7";
  FileReadDescriptor topDown(BmpTest::pathOf(BmpTest::fixtureDir() + "/" + stem + ".bmp"), &codec);
  FileReadDescriptorRep& rep = *getHandleImp(topDown);
  // Makes sure the file really takes the turning path, since an orientation of 0 would leave the
  // turn untested.
  ASSERT_NE(rep.getOrientation(), 0);
  const BmpTest::RgbImage want = BmpTest::readPnm(BmpTest::fixtureDir() + "/" + stem + ".ppm");
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    std::unique_ptr<RowProviderInterface> turned(rep.createScaledRowProvider(scale, 0));
    ASSERT_NE(turned, nullptr);
    // Both factors are whole, so each source pixel becomes an n x n block, and dividing an output
    // position by n leads back to its source pixel.
    const int n = static_cast<int>(scale);
    Size size{};
    ASSERT_EQ(turned->getSize(size), (Size{want.width * n, want.height * n}));
    const Rows rows = pullRows(*turned);
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x) {
        // The reference takes the row before the column.
        const BmpTest::Rgb px = want.at(y / n, x / n);
        // Delivered pixels are 4 bytes wide. The reference has three channels, so the fourth byte
        // is not compared.
        const std::uint8_t* got = rows[static_cast<std::size_t>(y)].data() + 4 * x;
        EXPECT_EQ((BmpTest::Rgb{got[0], got[1], got[2]}), px) << x << "," << y;
      }
  }
}

}  // namespace
