// The transform planner: frames of every orientation, zoom and placement
// planned into row chains over images in memory and over the test codec's
// files, checked byte for byte against reference computations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/codec/ImageRowsProvider.h"
#include "core/codec/TestCodec.h"
#include "core/codec/TweakedTestCodec.h"
#include "core/filters/RowListProvider.h"
#include "core/image/Orient.h"
#include "core/image/TiledImage.h"
#include "core/session/SessionFixture.h"
#include "oxel/ColorModels.h"
#include "oxel/Exceptions.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/Image.h"
#include "oxel/ImageFilter.h"
#include "oxel/RowProviderInterface.h"
#include "transforms/AlignToBox.h"
#include "transforms/NearestReference.h"
#include "transforms/Scale.h"
#include "transforms/TransformPlanner.h"

namespace {

using namespace Oxel;
using Rows = std::vector<std::vector<std::uint8_t>>;

constexpr std::uint8_t kBackground = 200;

// The gray level of stored pixel (x, y) in every test image: never 0 and
// never the background.
std::uint8_t level(int x, int y) { return static_cast<std::uint8_t>(1 + x + 16 * y); }

// A gray image over its own buffer.
class GrayPicture {
 public:
  GrayPicture(int width, int height) : size_{width, height} {
    stride_ = rowBytesForDataType(width, DataType8Bit);
    pixels_.resize(static_cast<std::size_t>(stride_) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels_[static_cast<std::size_t>(y * stride_ + x)] = level(x, y);
    image_ = std::make_unique<Image>(pixels_.data(), static_cast<int>(pixels_.size()), stride_,
                                     size_, RgbGrayModel());
  }
  Image* image() { return image_.get(); }
  Size size() const { return size_; }

 private:
  Size size_;
  int stride_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::unique_ptr<Image> image_;
};

PixelValue gray(int value) {
  PixelValue v(PixelTypeGray);
  v.value[0] = static_cast<std::uint8_t>(value);
  return v;
}

// A frame: origin and the two axes.
struct Frame {
  Point2d origin;
  Vector2d x;
  Vector2d y;
};

// The frame of orientation code with the image's width spanning bw target
// pixels and its height bh, the image's bounding box at (left, top).
Frame frameFor(int code, double bw, double bh, double left, double top) {
  Frame f;
  switch (code) {
    case 0: f.x = {bw, 0}; f.y = {0, bh}; break;
    case 1: f.x = {-bw, 0}; f.y = {0, bh}; break;
    case 2: f.x = {bw, 0}; f.y = {0, -bh}; break;
    case 3: f.x = {-bw, 0}; f.y = {0, -bh}; break;
    case 4: f.x = {0, bw}; f.y = {bh, 0}; break;
    case 5: f.x = {0, -bw}; f.y = {bh, 0}; break;
    case 6: f.x = {0, bw}; f.y = {-bh, 0}; break;
    default: f.x = {0, -bw}; f.y = {-bh, 0}; break;
  }
  f.origin = Point2d(left - std::min(0.0, f.x.x) - std::min(0.0, f.y.x),
                     top - std::min(0.0, f.x.y) - std::min(0.0, f.y.y));
  return f;
}

// What target pixel (i, j) shows when every pixel takes the source pixel
// under its centre: the frame inverted at (i + 0.5, j + 0.5).
Rows sampledAtCentres(const Frame& f, Size image, Size target) {
  Rows rows(static_cast<std::size_t>(target.height),
            std::vector<std::uint8_t>(static_cast<std::size_t>(target.width), kBackground));
  const double det = f.x.x * f.y.y - f.x.y * f.y.x;
  for (int j = 0; j < target.height; ++j)
    for (int i = 0; i < target.width; ++i) {
      const double px = i + 0.5 - f.origin.x, py = j + 0.5 - f.origin.y;
      const double u = (px * f.y.y - py * f.y.x) / det;
      const double v = (f.x.x * py - f.x.y * px) / det;
      const int sx = static_cast<int>(std::floor(u * image.width));
      const int sy = static_cast<int>(std::floor(v * image.height));
      if (sx >= 0 && sx < image.width && sy >= 0 && sy < image.height)
        rows[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = level(sx, sy);
    }
  return rows;
}

// The stored pixel that an oriented read of a w x h image delivers at
// (c, r), by the definition of the codes.
std::pair<int, int> storedPixel(int code, int w, int h, int c, int r) {
  switch (code) {
    case 1: return {w - 1 - c, r};
    case 2: return {c, h - 1 - r};
    case 3: return {w - 1 - c, h - 1 - r};
    case 4: return {r, c};
    case 5: return {w - 1 - r, c};
    case 6: return {r, h - 1 - c};
    case 7: return {w - 1 - r, h - 1 - c};
    default: return {c, r};
  }
}

Rows orient(const Rows& in, int code) {
  const int h = static_cast<int>(in.size()), w = static_cast<int>(in[0].size());
  const bool turned = code >= 4;
  const int ow = turned ? h : w, oh = turned ? w : h;
  Rows out(static_cast<std::size_t>(oh), std::vector<std::uint8_t>(static_cast<std::size_t>(ow)));
  for (int r = 0; r < oh; ++r)
    for (int c = 0; c < ow; ++c) {
      const auto [x, y] = storedPixel(code, w, h, c, r);
      out[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
          in[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    }
  return out;
}

// Nearest-neighbour resizing by the scaler's column and row rules.
Rows nearest(const Rows& in, Size out) {
  const int h = static_cast<int>(in.size()), w = static_cast<int>(in[0].size());
  Rows rows;
  for (int y : NearestReference::rows(h, out.height)) {
    std::vector<std::uint8_t> row;
    for (int x : NearestReference::columns(w, out.width))
      row.push_back(in[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
    rows.push_back(row);
  }
  return rows;
}

Rows place(const Rows& in, Size target, int left, int top) {
  Rows out(static_cast<std::size_t>(target.height),
           std::vector<std::uint8_t>(static_cast<std::size_t>(target.width), kBackground));
  for (std::size_t r = 0; r < in.size(); ++r)
    for (std::size_t c = 0; c < in[r].size(); ++c) {
      const long x = left + static_cast<long>(c), y = top + static_cast<long>(r);
      if (x >= 0 && x < target.width && y >= 0 && y < target.height)
        out[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = in[r][c];
    }
  return out;
}

Rows storedRows(Size size) {
  Rows rows(static_cast<std::size_t>(size.height), std::vector<std::uint8_t>(static_cast<std::size_t>(size.width)));
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x)
      rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = level(x, y);
  return rows;
}

// The rows delivered, cut to width * bytesPerPixel bytes; also checks that
// exactly the target's rows come.
Rows pull(RowProviderInterface& chain, Size target, int bytesPerPixel = 1) {
  Size size{};
  chain.getSize(size);
  EXPECT_EQ(size, target);
  EXPECT_EQ(chain.getRowsRemaining(), target.height);
  Rows rows = OxelTest::pullRows(chain);
  for (auto& row : rows) row.resize(static_cast<std::size_t>(target.width * bytesPerPixel));
  EXPECT_EQ(chain.getRowsRemaining(), 0);
  return rows;
}

// Whether a filter of type T stands anywhere along the chain's first inputs.
template <class T>
bool chainHas(RowProviderInterface* chain) {
  while (chain) {
    if (dynamic_cast<T*>(chain)) return true;
    auto* filter = dynamic_cast<ImageFilter*>(chain);
    if (!filter || filter->getInputCount() == 0) return false;
    chain = filter->getInput(0);
  }
  return false;
}

std::unique_ptr<RowProviderInterface> plan(Image* image, Size target, const Frame& f,
                                           const PixelValue* background = nullptr) {
  const int size[2] = {target.width, target.height};
  TransformPlanner planner(image, size);
  planner.setFrame(f.origin, f.x, f.y);
  if (background) planner.setBackground(*background);
  return std::unique_ptr<RowProviderInterface>(planner.build(ResampleKernelNone, false, false));
}

class TransformPlannerTest : public SessionTest {};

// ---- decomposeAxes -----------------------------------------------------------------

TEST(DecomposeAxes, GivesTheOrientationAndTheSignedResidualTurn) {
  struct Case {
    Vector2d x, y;
    int code;
    double angle;
  };
  const double small = std::atan(0.1);
  const Case cases[] = {
      {{10, 0}, {0, 8}, 0, 0.0},     {{-10, 0}, {0, 8}, 1, 0.0},
      {{10, 0}, {0, -8}, 2, 0.0},    {{-10, 0}, {0, -8}, 3, 0.0},
      {{0, 10}, {8, 0}, 4, 0.0},     {{0, -10}, {8, 0}, 5, 0.0},
      {{0, 10}, {-8, 0}, 6, 0.0},    {{0, -10}, {-8, 0}, 7, 0.0},
      {{10, 1}, {-0.8, 8}, 0, small}, {{10, -1}, {0.8, 8}, 0, -small},
      {{1, -10}, {10, 1}, 5, small},  {{-10, 1}, {-0.8, -8}, 3, -small},
      // Equal components go to the x axis.
      {{5, 5}, {-5, 5}, 0, std::atan(1.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x.x << "," << c.x.y << " / " << c.y.x << "," << c.y.y);
    OrientationCode code = -1;
    double angle = 99;
    decomposeAxes(c.x, c.y, code, angle);
    EXPECT_EQ(code, c.code);
    EXPECT_NEAR(angle, c.angle, 1e-9);
  }
}

// ---- requests that cannot be planned -----------------------------------------------

TEST_F(TransformPlannerTest, FramesThatCannotBeServedGiveNoChain) {
  GrayPicture picture(5, 4);
  const double nan = std::nan(""), inf = INFINITY;
  struct Case {
    const char* name;
    Size target;
    Frame frame;
  };
  const Case cases[] = {
      {"zero-length x axis", {8, 8}, {{0.0, 0.0}, {0, 0}, {0, 4}}},
      {"zero-length y axis", {8, 8}, {{0.0, 0.0}, {5, 0}, {0, 0}}},
      {"parallel axes", {8, 8}, {{0.0, 0.0}, {5, 0}, {-10, 0}}},
      {"NaN origin", {8, 8}, {{nan, 0.0}, {5, 0}, {0, 4}}},
      {"infinite axis", {8, 8}, {{0.0, 0.0}, {inf, 0}, {0, 4}}},
      {"NaN axis on a thin target", {2, 8}, {{0.0, 0.0}, {5, nan}, {0, 4}}},
      {"collinear axes on a thin target", {8, 1}, {{0.0, 0.0}, {5, 5}, {1, 1}}},
      {"target of no columns", {0, 8}, {{0.0, 0.0}, {5, 0}, {0, 4}}},
      {"target of negative rows", {8, -3}, {{0.0, 0.0}, {5, 0}, {0, 4}}},
      {"image right of the target", {8, 8}, {{9.0, 0.0}, {5, 0}, {0, 4}}},
      {"image above the target", {8, 8}, {{0.0, -6.0}, {5, 0}, {0, 4}}},
      {"mirrored image left of the target", {8, 8}, {{-1.0, 0.0}, {-5, 0}, {0, 4}}},
      {"vanishing image far away", {8, 8}, {{1e10, 0.0}, {1e-300, 0}, {0, 4}}},
      {"image too wide to scale", {8, 8}, {{0.0, 0.0}, {1e300, 0}, {0, 4}}},
      {"axes too long to measure", {8, 8}, {{0.0, 0.0}, {1e300, 1e300}, {-1e300, 1e300}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plan(picture.image(), c.target, c.frame), nullptr);
  }
  const int size[2] = {4, 4};
  EXPECT_EQ(TransformPlanner(nullptr, size).build(ResampleKernelNone, false, false), nullptr);
}

// ---- axis-aligned frames -----------------------------------------------------------

// The default frame at the image's own size is the image's rows as they are.
TEST_F(TransformPlannerTest, DefaultFrameDeliversTheImageUnchanged) {
  GrayPicture picture(5, 4);
  const int size[2] = {5, 4};
  TransformPlanner planner(picture.image(), size);
  std::unique_ptr<RowProviderInterface> chain(planner.build(ResampleKernelNone, false, false));
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(pull(*chain, Size{5, 4}), storedRows(Size{5, 4}));
  EXPECT_FALSE(chainHas<Scale>(chain.get()));
  EXPECT_FALSE(chainHas<AlignToBox>(chain.get()));
  EXPECT_FALSE(chainHas<Orient>(chain.get()));
}

// A frame mirrored in x is read oriented from the image: no Orient follows.
TEST_F(TransformPlannerTest, MirroredFrameIsReadOriented) {
  GrayPicture picture(5, 4);
  const Frame f = frameFor(1, 5, 4, 0, 0);
  std::unique_ptr<RowProviderInterface> chain(plan(picture.image(), Size{5, 4}, f));
  ASSERT_NE(chain, nullptr);
  EXPECT_FALSE(chainHas<Orient>(chain.get()));
  EXPECT_EQ(pull(*chain, Size{5, 4}), orient(storedRows(Size{5, 4}), 1));
}

// Enlargement by whole factors: every target pixel shows the source pixel
// under its centre, the background where the image is not.
TEST_F(TransformPlannerTest, EnlargedFramesOfEveryOrientation) {
  GrayPicture picture(5, 4);
  struct Window {
    const char* name;
    Size target;
    double zoom;
    double left, top;
  };
  const Window windows[] = {
      {"inside", {15, 13}, 2, 2, 3},
      {"overlapping the top left", {6, 5}, 2, -3, -2},
      {"inside the image", {7, 6}, 3, -4, -5},
      {"overlapping the bottom right", {9, 9}, 3, 4, 2},
  };
  const PixelValue background = gray(kBackground);
  for (const Window& w : windows)
    for (int code = 0; code < 8; ++code) {
      SCOPED_TRACE(testing::Message() << w.name << ", code " << code);
      const Frame f = frameFor(code, 5 * w.zoom, 4 * w.zoom, w.left, w.top);
      std::unique_ptr<RowProviderInterface> chain(plan(picture.image(), w.target, f, &background));
      ASSERT_NE(chain, nullptr);
      EXPECT_EQ(pull(*chain, w.target), sampledAtCentres(f, picture.size(), w.target));
    }
}

// Halving: non-transposed frames are read oriented and then scaled; the
// transposed ones, holding more than twice the pixels of the result, are
// scaled in the stored layout and turned afterwards.
TEST_F(TransformPlannerTest, ShrunkFramesOfEveryOrientation) {
  GrayPicture picture(12, 8);
  const Size target{9, 9};
  const PixelValue background = gray(kBackground);
  const Rows stored = storedRows(picture.size());
  for (int code = 0; code < 8; ++code) {
    SCOPED_TRACE(code);
    const Frame f = frameFor(code, 6, 4, 1, 2);
    const Rows result = code >= 4 ? orient(nearest(stored, Size{6, 4}), code)
                                  : nearest(orient(stored, code), Size{6, 4});
    std::unique_ptr<RowProviderInterface> chain(plan(picture.image(), target, f, &background));
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(pull(*chain, target), place(result, target, 1, 2));
  }
}

// A long thin target drops a turn that moves the end of its top row by less
// than 2 pixels, however far the bottom row would move.
TEST_F(TransformPlannerTest, LongThinTargetDropsASmallTurn) {
  GrayPicture picture(13, 15);
  const double a = 0.05;  // the 12-pixel top row moves 0.6 px, the bottom row 50 px
  const Frame f{{0.0, 0.0}, {13 * std::cos(a), -13 * std::sin(a)}, {1000 * std::sin(a), 1000 * std::cos(a)}};
  const Size target{13, 1000};
  std::unique_ptr<RowProviderInterface> chain(plan(picture.image(), target, f));
  ASSERT_NE(chain, nullptr);
  // The same axis lengths without the turn.
  const Frame upright{{0.0, 0.0}, {f.x.getLength(), 0}, {0, f.y.getLength()}};
  std::unique_ptr<RowProviderInterface> unturned(plan(picture.image(), target, upright));
  ASSERT_NE(unturned, nullptr);
  EXPECT_EQ(pull(*chain, target), pull(*unturned, target));
}

// A palette image placed over an RGB background comes out as 32-bit RGB:
// palette colours where the image is, the background colour elsewhere.
TEST_F(TransformPlannerTest, PaletteImageOverAnRgbBackground) {
  const RgbaColor entries[4] = {RgbaColor(10, 20, 30, 255), RgbaColor(40, 50, 60, 255),
                                RgbaColor(70, 80, 90, 255), RgbaColor(100, 110, 120, 255)};
  const RgbPaletteModel palette(4, entries);
  const Size size{4, 3};
  const int stride = rowBytesForDataType(size.width, DataType8Bit);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride * size.height));
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x)
      pixels[static_cast<std::size_t>(y * stride + x)] = static_cast<std::uint8_t>((x + y) % 4);
  Image image(pixels.data(), static_cast<int>(pixels.size()), stride, size, palette);
  PixelValue background(PixelTypeRgb);
  const RgbaColor backgroundColor(1, 2, 3, 255);
  background.setWord32(backgroundColor.value);

  const Size target{8, 6};
  std::unique_ptr<RowProviderInterface> chain(plan(&image, target, frameFor(0, 4, 3, 2, 1), &background));
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(chain->getDataModel()->getPixelType(), PixelTypeRgb);
  const Rows rows = pull(*chain, target, 4);
  for (int j = 0; j < target.height; ++j)
    for (int i = 0; i < target.width; ++i) {
      SCOPED_TRACE(testing::Message() << i << "," << j);
      const bool inside = i >= 2 && i < 6 && j >= 1 && j < 4;
      const RgbaColor want = inside ? entries[(i - 2 + j - 1) % 4] : backgroundColor;
      std::uint32_t got = 0;
      std::memcpy(&got, &rows[static_cast<std::size_t>(j)][static_cast<std::size_t>(i * 4)], 4);
      EXPECT_EQ(got, want.value);
    }
}

// ---- the sub-sampled road ----------------------------------------------------------

// Files of the test codec large enough to be read tile by tile on demand
// (an image built from a small file is a copy of its rows, changed by
// construction). The frame halves the image into an 8 x 6 target: the
// target shows a 15 x 11 region, to be delivered at 8 x 6. Sub-sampled rows
// of the test codec take region row floor(r * 11 / 6) and column
// floor(c * 15 / 8); the scaler takes floor((r + 0.5) * 11 / 6) and
// trunc(c * 15 / 8 + 0.5).
class SubSampledPlannerTest : public SessionTest {
 protected:
  static constexpr int kWidth = 1100, kHeight = 1000;
  static constexpr Size kTarget{8, 6};

  std::unique_ptr<Image> open(bool subSampling) {
    TestCodecs::FrameSpec frame;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.rows = subSampling ? TestCodecs::RowKind::SubSampling : TestCodecs::RowKind::SubRegion;
    frame.subSampling = subSampling;
    frame.cheapRereads = true;
    codec.addFile(u"frame.tst", {IdentifyResultThisFormat, {frame}});
    FileReadDescriptor descriptor(TestCodecs::pathOf(u"frame.tst"), &codec);
    return std::make_unique<Image>(descriptor, kAutomaticTileSize);
  }

  static std::unique_ptr<RowProviderInterface> halve(Image* image, int code) {
    return plan(image, kTarget, frameFor(code, kWidth / 2.0, kHeight / 2.0, 0, 0));
  }

  // The stored region the target shows in the layout of code (0, 1 or 2).
  static Rows region(int code) {
    const int x0 = code == 1 ? kWidth - 15 : 0, y0 = code == 2 ? kHeight - 11 : 0;
    Rows rows(11, std::vector<std::uint8_t>(15));
    for (int r = 0; r < 11; ++r)
      for (int c = 0; c < 15; ++c)
        rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
            TestCodecs::patternByte(y0 + r, x0 + c);
    return rows;
  }
  static Rows halvedByTheFile(int code) {
    const Rows stored = region(code);
    Rows sampled(6, std::vector<std::uint8_t>(8));
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 8; ++c)
        sampled[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
            stored[static_cast<std::size_t>(r * 11 / 6)][static_cast<std::size_t>(c * 15 / 8)];
    return orient(sampled, code);
  }
  static Rows halvedByTheScaler(int code) { return nearest(orient(region(code), code), kTarget); }

  TestCodecs::TestCodec codec;
};

TEST_F(SubSampledPlannerTest, FileDeliversTheScaledRegionItself) {
  std::unique_ptr<Image> image = open(true);
  struct Case {
    int code;
    bool orientFollows;
  };
  for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}}) {
    SCOPED_TRACE(c.code);
    std::unique_ptr<RowProviderInterface> chain(halve(image.get(), c.code));
    ASSERT_NE(chain, nullptr);
    // The file's rows come in the stored layout; the orientation follows.
    EXPECT_EQ(chainHas<Orient>(chain.get()), c.orientFollows);
    EXPECT_EQ(pull(*chain, kTarget), halvedByTheFile(c.code));
  }
}

TEST_F(SubSampledPlannerTest, GrayOpacitiesOfTheImageReachTheFileRows) {
  std::unique_ptr<Image> image = open(true);
  auto* model = dynamic_cast<RgbGrayModel*>(getHandleImp(*image)->getDataModel());
  ASSERT_NE(model, nullptr);
  const int hidden = TestCodecs::patternByte(1, 1);
  model->setAlpha(hidden, 0);
  std::unique_ptr<RowProviderInterface> chain(halve(image.get(), 0));
  ASSERT_NE(chain, nullptr);
  const auto* rowsModel = dynamic_cast<const RgbGrayModel*>(chain->getDataModel());
  ASSERT_NE(rowsModel, nullptr);
  EXPECT_EQ(rowsModel->getAlpha(hidden), 0);
  EXPECT_EQ(rowsModel->getAlpha(hidden + 1), 255);
}

// The file is not asked for sub-sampled rows when it cannot give them, when
// the image was changed, or when the image was detached from its file.
TEST_F(SubSampledPlannerTest, OtherImagesAreScaledFromTheirOwnRows) {
  {
    SCOPED_TRACE("cheap re-reads without sub-sampling");
    std::unique_ptr<Image> image = open(false);
    std::unique_ptr<RowProviderInterface> chain(halve(image.get(), 0));
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(pull(*chain, kTarget), halvedByTheScaler(0));
  }
  {
    SCOPED_TRACE("modified");
    std::unique_ptr<Image> image = open(true);
    const Rows stored = region(0);
    image->paste(new TestCodecs::ImageRowsProvider(RgbGrayModel(), 15, {stored[0]}), Offset{0, 0},
                 false);
    std::unique_ptr<RowProviderInterface> chain(halve(image.get(), 0));
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(pull(*chain, kTarget), halvedByTheScaler(0));
  }
  {
    SCOPED_TRACE("detached");
    std::unique_ptr<Image> image = open(true);
    auto* tiled = dynamic_cast<TiledImage*>(getHandleImp(*image));
    ASSERT_NE(tiled, nullptr);
    tiled->detachFromFile();
    ASSERT_TRUE(tiled->isDetachedFromFile());
    const int iteratorsBefore = codec.count("createRowIterator");
    std::unique_ptr<RowProviderInterface> chain(halve(image.get(), 0));
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(pull(*chain, kTarget), halvedByTheScaler(0));
    EXPECT_EQ(codec.count("createRowIterator"), iteratorsBefore);
  }
}

// A damaged file's error reaches the caller of build as it was raised.
TEST_F(SubSampledPlannerTest, ErrorsOfTheFilePassOut) {
  TestCodecs::TweakedTestCodec damaged(TestCodecs::Tweaks{.regionThrows = true});
  TestCodecs::FrameSpec frame;
  frame.width = kWidth;
  frame.height = kHeight;
  frame.cheapRereads = true;
  damaged.addFile(u"damaged.tst", {IdentifyResultThisFormat, {frame}});
  FileReadDescriptor descriptor(TestCodecs::pathOf(u"damaged.tst"), &damaged);
  Image image(descriptor, kAutomaticTileSize);
  try {
    std::unique_ptr<RowProviderInterface> chain(halve(&image, 0));
    ADD_FAILURE() << "no error";
  } catch (OXELException* e) {
    CaughtException owned(e);
    auto* codecError = dynamic_cast<FormatCodecException*>(e);
    ASSERT_NE(codecError, nullptr);
    EXPECT_EQ(codecError->getCode(), 8);
    EXPECT_EQ(e->getMessage(), AsciiStringBuffer("Corrupt image file"));
  }
}

}  // namespace
