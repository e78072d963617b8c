// Frames the row chain does not express, and targets that show at most 2 x 2
// source pixels: point-sampled images and blank sources, through image
// contexts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/codec/TestCodec.h"
#include "core/filters/RowListProvider.h"
#include "core/session/SessionFixture.h"
#include "oxel/ColorModels.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/Image.h"
#include "oxel/RowProviderInterface.h"
#include "transforms/BlankSource.h"
#include "transforms/TransformPlanner.h"
#include "transforms/WarpImage.h"

namespace {

using namespace Oxel;
using Rows = std::vector<std::vector<std::uint8_t>>;

// An image over its own buffer: width x height pixels of the model, stored
// pixel bytes made by the pattern.
class Picture {
 public:
  Picture(const DataModel& model, int width, int height) : size_{width, height} {
    stride_ = rowBytesForDataType(width, model.getDataType());
    pixels_.resize(static_cast<std::size_t>(stride_) * height);
    for (std::size_t i = 0; i < pixels_.size(); ++i)
      pixels_[i] = static_cast<std::uint8_t>(i * 37 + 11);
    image_ = std::make_unique<Image>(pixels_.data(), static_cast<int>(pixels_.size()), stride_,
                                     size_, model);
    bits_ = bitsPerPixelForDataType(model.getDataType());
  }
  Image* image() { return image_.get(); }
  Size size() const { return size_; }
  int bits() const { return bits_; }
  // The stored bytes of pixel (x, y) (for 1-bit pixels: 0 or 1).
  std::vector<std::uint8_t> pixel(int x, int y) const {
    const std::uint8_t* row = pixels_.data() + static_cast<std::size_t>(y) * stride_;
    if (bits_ == 1) return {static_cast<std::uint8_t>(row[x / 8] >> (7 - x % 8) & 1)};
    const int bytes = bits_ / 8;
    return std::vector<std::uint8_t>(row + x * bytes, row + (x + 1) * bytes);
  }

 private:
  Size size_;
  int stride_ = 0;
  int bits_ = 8;
  std::vector<std::uint8_t> pixels_;
  std::unique_ptr<Image> image_;
};

struct Frame {
  Point2d origin;
  Vector2d x;
  Vector2d y;
};

// The pixels delivered, each as its bytes (1-bit pixels as 0 or 1), row by row.
std::vector<std::vector<std::uint8_t>> pixelsOf(RowProviderInterface& rows, int bits) {
  Size size{};
  rows.getSize(size);
  std::vector<std::vector<std::uint8_t>> out;
  for (const auto& row : OxelTest::pullRows(rows))
    for (int x = 0; x < size.width; ++x) {
      if (bits == 1)
        out.push_back({static_cast<std::uint8_t>(row[static_cast<std::size_t>(x / 8)] >> (7 - x % 8) & 1)});
      else
        out.emplace_back(row.begin() + x * bits / 8, row.begin() + (x + 1) * bits / 8);
    }
  return out;
}

// Target pixel (i, j) shows the source pixel nearest to where the frame maps
// the point (i, j): the frame inverted, q + 0.5 truncated toward zero.
using Pixels = std::vector<std::vector<std::uint8_t>>;
using PixelAt = std::function<std::vector<std::uint8_t>(int x, int y)>;

Pixels pointSampled(Size image, const PixelAt& pixel, const Frame& f, Size target,
                    const std::vector<std::uint8_t>& outside) {
  const double det = f.x.x * f.y.y - f.x.y * f.y.x;
  Pixels out;
  for (int j = 0; j < target.height; ++j)
    for (int i = 0; i < target.width; ++i) {
      const double px = i - f.origin.x, py = j - f.origin.y;
      const double u = (px * f.y.y - py * f.y.x) / det;
      const double v = (f.x.x * py - f.x.y * px) / det;
      const int sx = static_cast<int>(std::trunc(u * image.width + 0.5));
      const int sy = static_cast<int>(std::trunc(v * image.height + 0.5));
      const bool inside = sx >= 0 && sx < image.width && sy >= 0 && sy < image.height;
      out.push_back(inside ? pixel(sx, sy) : outside);
    }
  return out;
}

Pixels pointSampled(const Picture& picture, const Frame& f, Size target,
                    const std::vector<std::uint8_t>& outside) {
  return pointSampled(picture.size(), [&](int x, int y) { return picture.pixel(x, y); }, f,
                      target, outside);
}

std::unique_ptr<RowProviderInterface> plan(Image* image, Size target, const Frame& f) {
  const int size[2] = {target.width, target.height};
  TransformPlanner planner(image, size);
  planner.setFrame(f.origin, f.x, f.y);
  return std::unique_ptr<RowProviderInterface>(planner.build(ResampleKernelNone, false, false));
}

class PointSampledPlanTest : public SessionTest {};

// Thin targets and skewed axes are point-sampled.
TEST_F(PointSampledPlanTest, FramesTheChainCannotExpress) {
  struct Case {
    const char* name;
    Size target;
    Frame frame;
  };
  const Case cases[] = {
      {"two columns", {2, 9}, {{0.0, 0.0}, {7, 0}, {0, 6}}},
      {"two rows, mirrored", {9, 2}, {{8.0, 0.0}, {-7, 0}, {0, 6}}},
      {"skewed axes", {12, 10}, {{1.0, 1.0}, {10, 0}, {3, 8}}},
  };
  const RgbGrayModel gray;
  Picture picture(gray, 7, 6);
  PixelValue clear(PixelTypeGray);
  clear.value[0] = 250;
  picture.image()->setClearColor(clear);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::unique_ptr<RowProviderInterface> chain(plan(picture.image(), k.target, k.frame));
    ASSERT_NE(chain, nullptr);
    Size size{};
    EXPECT_EQ(chain->getSize(size), k.target);
    EXPECT_EQ(pixelsOf(*chain, 8), pointSampled(picture, k.frame, k.target, {250}));
  }
}

// Each model is carried pixel by pixel; 16-bit RGB comes out as 32-bit RGB
// over transparent black.
TEST_F(PointSampledPlanTest, EveryModelIsCarried) {
  const Frame f{{1.0, 2.0}, {8, 3}, {-2, 9}};  // skewed, partly outside
  const Size target{10, 9};
  struct Case {
    const char* name;
    std::unique_ptr<DataModel> model;
  };
  Case cases[] = {
      {"bitonal", std::make_unique<BitonalModel>()},
      {"gray", std::make_unique<RgbGrayModel>()},
      {"palette", std::make_unique<RgbPaletteModel>(256)},
      {"rgb", std::make_unique<RgbModel>(32)},
      {"16-bit data", std::make_unique<DataModel>(SampleFormatUnsigned, DataType16Bit, 16)},
      {"16-bit rgb", std::make_unique<RgbModel5b>(PixelTypeRgb, PackedLayout565)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture picture(*c.model, 6, 5);
    const PixelValue& clear = getHandleImp(*picture.image())->getClearColor();
    const bool packed = c.model->getDataModelType() == DataModelTypeRgb5b;
    std::vector<std::vector<std::uint8_t>> want;
    if (packed) {
      for (const auto& p : pointSampled(picture, f, target, {clear.value[0], clear.value[1]})) {
        RgbaColor color;
        decodeRgb5bPixel(static_cast<std::uint16_t>(p[0] | p[1] << 8), PixelTypeRgb,
                         PackedLayout565, &color);
        want.push_back({static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
                        static_cast<std::uint8_t>(color.blue()), static_cast<std::uint8_t>(color.alpha())});
      }
    } else {
      const int bytes = std::max(picture.bits() / 8, 1);
      want = pointSampled(picture, f, target, std::vector<std::uint8_t>(clear.value, clear.value + bytes));
    }
    const int size[2] = {target.width, target.height};
    std::unique_ptr<RowProviderInterface> rows(warpImage(picture.image(), size, f.origin, f.x, f.y));
    ASSERT_NE(rows, nullptr);
    const DataModel* model = rows->getDataModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->getDataModelType(), packed ? DataModelTypeRgb : c.model->getDataModelType());
    EXPECT_EQ(pixelsOf(*rows, packed ? 32 : picture.bits()), want);
  }
}

// A long thin target turned off its axis over a file that is cheap to read
// again is point-sampled from the file's image.
TEST_F(PointSampledPlanTest, TurnedLongThinTargetOverACheapFile) {
  TestCodecs::TestCodec codec;
  TestCodecs::FrameSpec frame;
  frame.width = 1100;  // large enough to be read tile by tile on demand
  frame.height = 1000;
  frame.cheapRereads = true;
  codec.addFile(u"large.tst", {IdentifyResultThisFormat, {frame}});
  FileReadDescriptor descriptor(TestCodecs::pathOf(u"large.tst"), &codec);
  Image image(descriptor, kAutomaticTileSize);
  const double a = 0.1, c = std::cos(a), s = std::sin(a);
  const Frame f{{2.0, 0.0}, {110 * c, -110 * s}, {100 * s, 100 * c}};
  const Size target{13, 200};
  std::unique_ptr<RowProviderInterface> chain(plan(&image, target, f));
  ASSERT_NE(chain, nullptr);
  const PixelAt pattern = [](int x, int y) {
    return std::vector<std::uint8_t>{TestCodecs::patternByte(y, x)};
  };
  EXPECT_EQ(pixelsOf(*chain, 8), pointSampled(Size{1100, 1000}, pattern, f, target, {0}));
}

TEST_F(PointSampledPlanTest, NothingToSample) {
  const RgbGrayModel gray;
  Picture picture(gray, 4, 4);
  const int size[2] = {5, 5}, empty[2] = {0, 5};
  const Point2d origin(0.0, 0.0);
  const Vector2d x(4, 0), y(0, 4);
  EXPECT_EQ(warpImage(nullptr, size, origin, x, y), nullptr);
  EXPECT_EQ(warpImage(picture.image(), empty, origin, x, y), nullptr);
}

// ---- blank sources -----------------------------------------------------------------

// A target that shows at most 2 x 2 source pixels is one colour: that of the
// top-left stored pixel of what it shows, over the whole target.
TEST_F(PointSampledPlanTest, TargetsShowingTwoByTwoPixelsAreBlank) {
  const RgbGrayModel gray;
  struct Case {
    const char* name;
    Size image;
    Size target;
    Frame frame;
    Offset shown;  // the stored pixel whose colour fills the target
  };
  const Case cases[] = {
      {"1 x 1 image at its own size", {1, 1}, {5, 4}, {{0.0, 0.0}, {1, 0}, {0, 1}}, {0, 0}},
      {"1 x 1 image enlarged", {1, 1}, {5, 4}, {{-3.0, -2.0}, {40, 0}, {0, 30}}, {0, 0}},
      {"1 x 1 image far outside", {1, 1}, {5, 4}, {{100.0, 100.0}, {1, 0}, {0, 1}}, {0, 0}},
      {"2 x 2 pixels inside", {5, 4}, {50, 40}, {{-170.0, -120.0}, {500, 0}, {0, 400}}, {1, 1}},
      {"image covering part of the target", {5, 4}, {200, 40}, {{-350.0, -120.0}, {500, 0}, {0, 400}}, {3, 1}},
      {"mirrored", {5, 4}, {50, 40}, {{330.0, -120.0}, {-500, 0}, {0, 400}}, {2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture picture(gray, c.image.width, c.image.height);
    std::unique_ptr<RowProviderInterface> chain(plan(picture.image(), c.target, c.frame));
    ASSERT_NE(chain, nullptr);
    EXPECT_NE(dynamic_cast<BlankSource*>(chain.get()), nullptr);
    const std::vector<std::vector<std::uint8_t>> want(
        static_cast<std::size_t>(c.target.width * c.target.height), picture.pixel(c.shown.x, c.shown.y));
    EXPECT_EQ(pixelsOf(*chain, 8), want);
  }
}

}  // namespace
