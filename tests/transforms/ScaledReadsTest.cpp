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
#include "oxel/DataModel.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/FileReadDescriptorRep.h"
#include "oxel/Geometry.h"
#include "oxel/RowProviderInterface.h"
#include "transforms/NearestReference.h"
#include "transforms/Scale.h"

namespace {

using namespace Oxel;
using OxelTest::pullRows;
using Rows = std::vector<std::vector<std::uint8_t>>;

// Rows of whole bytesPerPixel pixels picked by the nearest-neighbour rules.
Rows pick(const Rows& rows, Size in, Size out, int bytesPerPixel) {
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
    std::unique_ptr<RowProviderInterface> whole(rep.createRowProvider());
    const Rows stored = pullRows(*whole);
    std::unique_ptr<RowProviderInterface> scaled(rep.createScaledRowProvider(c.scale, 0));
    ASSERT_NE(scaled, nullptr);
    EXPECT_NE(dynamic_cast<Scale*>(scaled.get()), nullptr);
    Size size{};
    EXPECT_EQ(scaled->getSize(size), c.target);
    const std::size_t bytes = static_cast<std::size_t>(c.target.width * c.bytesPerPixel);
    EXPECT_EQ(unpadded(pullRows(*scaled), bytes),
              pick(stored, Size{10, 8}, c.target, c.bytesPerPixel));
  }
}

// Until rows can be reoriented, a frame with an orientation gets no scaled rows.
TEST(ScaledReads, OrientedFramesAreRefused) {
  TestCodecs::TestCodec codec;
  TestCodecs::FrameSpec frame;
  frame.width = 6;
  frame.height = 4;
  frame.orientation = 5;
  frame.rows = TestCodecs::RowKind::Plain;
  codec.addFile(u"turned.tst", {IdentifyResultThisFormat, {frame}});
  FileReadDescriptor descriptor(TestCodecs::pathOf(u"turned.tst"), &codec);
  std::unique_ptr<RowProviderInterface> scaled(
      getHandleImp(descriptor)->createScaledRowProvider(0.5, 0));
  EXPECT_EQ(scaled, nullptr);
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
      ASSERT_EQ(rep.getOrientation(), 0);
      Size stored{};
      rep.getFrameSize(stored);
      const int bytesPerPixel = bitsPerPixelForDataType(rep.getDataModel()->getDataType()) / 8;
      ASSERT_GE(bytesPerPixel, 1);
      std::unique_ptr<RowProviderInterface> whole(rep.createRowProvider());
      const Rows rows = pullRows(*whole);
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
  // A top-down file reports an orientation: refused until rows can be reoriented.
  FileReadDescriptor topDown(BmpTest::pathOf(BmpTest::fixtureDir() + "/own_topdown_rgb24_w7.bmp"),
                             &codec);
  ASSERT_NE(getHandleImp(topDown)->getOrientation(), 0);
  std::unique_ptr<RowProviderInterface> refused(getHandleImp(topDown)->createScaledRowProvider(0.5, 0));
  EXPECT_EQ(refused, nullptr);
}

}  // namespace
