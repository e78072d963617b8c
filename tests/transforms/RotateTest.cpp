#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/image/Orient.h"
#include "core/session/SessionFixture.h"
#include "oxel/ColorModels.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/Image.h"
#include "platform/OutsideTools.h"
#include "transforms/Rotate.h"
#include "transforms/RotateTestHook.h"
#include "transforms/ShearTestImages.h"
#include "transforms/TransformPlanner.h"

namespace {

using namespace Oxel;
using namespace ShearTest;

constexpr double kPi = 3.141592653589793;

class RotateTest : public SessionTest {
 protected:
  void TearDown() override {
    RotateTestHook::resetTiledThreshold();
    SessionTest::TearDown();
  }
};

double degrees(double d) { return d * kPi / 180; }

// Pixel (x, y) = (red x, green y, blue 255, alpha 255); the fill has blue 0.
Rows coordinateImage(int w, int h) {
  return rgbRows(w, h, [](int x, int y) {
    return static_cast<std::uint32_t>(x) | static_cast<std::uint32_t>(y) << 8 | 0xFF000000u | 0xFF0000u;
  });
}

struct Mark {
  int x, y;        // source coordinate
  int col, row;    // where it was found
};

std::vector<Mark> marksOf(const Rows& rows) {
  std::vector<Mark> marks;
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c * 4 < rows[r].size(); ++c) {
      const std::uint8_t* p = &rows[r][c * 4];
      if (p[2] == 255) marks.push_back(Mark{p[0], p[1], static_cast<int>(c), static_cast<int>(r)});
    }
  return marks;
}

// Every mark lies within 2 px on each axis of the exact turn of its source
// coordinate, (x cos A - y sin A, x sin A + y cos A), placed where
// mapOffset puts the origin.
void expectExactTurn(const Rotate& rotation, const std::vector<Mark>& marks, double angle,
                     std::size_t sourcePixels) {
  Offset origin{0, 0};
  rotation.mapOffset(origin);
  const double c = std::cos(angle), s = std::sin(angle);
  double worst = 0;
  for (const Mark& m : marks) {
    const double ex = m.x * c - m.y * s + origin.x;
    const double ey = m.x * s + m.y * c + origin.y;
    worst = std::max({worst, std::fabs(ex - m.col), std::fabs(ey - m.row)});
  }
  EXPECT_LE(worst, 2.0);
  // Nearly every source pixel survives the three rounded passes.
  EXPECT_GE(marks.size(), sourcePixels * 9 / 10);
}

TEST_F(RotateTest, AngleZeroIsTheIdentity) {
  const double zero = 0.0;
  const Rows gray = grayRows(6, 4, [](int x, int y) { return 1 + x + 16 * y; });
  const Rows rgb = coordinateImage(5, 3);
  for (bool rounded : {true, false}) {
    Rotate g(provider(RgbGrayModel(), 6, gray), &zero, grayValue(0), rounded, false);
    ASSERT_TRUE(g.isValid());
    Size size{};
    EXPECT_EQ(g.getSize(size), (Size{6, 4}));
    EXPECT_EQ(pullAll(g, 1), gray);
    Offset o{0, 0};
    g.mapOffset(o);
    EXPECT_EQ(o, (Offset{0, 0}));
    Offset p{5, 3};
    g.mapOffset(p);
    EXPECT_EQ(p, (Offset{5, 3}));
    Rotate c(provider(RgbModel(32), 5, rgb), &zero, rgbValue(0), rounded, false);
    ASSERT_TRUE(c.isValid());
    EXPECT_EQ(pullAll(c, 4), rgb);
  }
}

// numpy's rot90 of the gray levels, k quarter turns counter-clockwise as
// displayed; empty when numpy is not there.
Rows numpyRot90(const Rows& in, int k) {
  std::ostringstream values;
  for (const auto& row : in)
    for (std::uint8_t v : row) values << int(v) << ',';
  const std::string script = "import numpy as np; a = np.array([" + values.str() + "], dtype=np.uint8).reshape(" +
                             std::to_string(in.size()) + ", " + std::to_string(in[0].size()) +
                             "); b = np.rot90(a, " + std::to_string(k) +
                             "); print(b.shape[0], b.shape[1]); print(' '.join(str(v) for v in b.flatten()))";
  std::istringstream out(OutsideTools::run("/usr/bin/python3 -c \"" + script + "\""));
  int rows = 0, cols = 0;
  if (!(out >> rows >> cols)) return {};
  Rows turned(static_cast<std::size_t>(rows), Bytes(static_cast<std::size_t>(cols)));
  for (auto& row : turned)
    for (auto& v : row) {
      int level = 0;
      out >> level;
      v = static_cast<std::uint8_t>(level);
    }
  return turned;
}

// Rows count downwards, so +pi/2 turns the picture clockwise as displayed:
// numpy's rot90 by -1; -pi/2 is rot90 by 1. The crop of the turned corners
// is about h x w: the exact quarter turn lies inside it, and the rest of it
// is fill.
TEST_F(RotateTest, RoundedQuarterTurnIsExact) {
  const int w = 7, h = 4;
  const Rows in = grayRows(w, h, [](int x, int y) { return 1 + x + 16 * y; });
  for (auto [angle, k] : {std::pair{kPi / 2, -1}, std::pair{-kPi / 2, 1}}) {
    SCOPED_TRACE(angle);
    const Rows expected = numpyRot90(in, k);
    if (expected.empty()) GTEST_SKIP() << "numpy (python3-numpy) is not installed";
    Rotate rotation(provider(RgbGrayModel(), w, in), &angle, grayValue(0), true, false);
    ASSERT_TRUE(rotation.isValid());
    Size size{};
    rotation.getSize(size);
    EXPECT_GE(size.width, h);
    EXPECT_LE(size.width, h + 1);
    EXPECT_GE(size.height, w);
    EXPECT_LE(size.height, w + 1);
    const Rows out = pullAll(rotation, 1);
    bool found = false;
    for (int dy = 0; dy <= size.height - w && !found; ++dy)
      for (int dx = 0; dx <= size.width - h && !found; ++dx) {
        bool match = true;
        for (int r = 0; r < size.height && match; ++r)
          for (int c = 0; c < size.width && match; ++c) {
            const bool inside = r >= dy && r < dy + w && c >= dx && c < dx + h;
            const int want = inside ? expected[static_cast<std::size_t>(r - dy)][static_cast<std::size_t>(c - dx)] : 0;
            match = out[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == want;
          }
        found = match;
      }
    EXPECT_TRUE(found) << "no exact quarter turn inside the crop";
  }
}

TEST_F(RotateTest, RoundedTurnsFollowTheExactRotation) {
  const int w = 60, h = 40;
  const Rows in = coordinateImage(w, h);
  for (double d : {5.0, -5.0, 30.0, -30.0, 44.0, -44.0}) {
    SCOPED_TRACE(d);
    const double angle = degrees(d);
    Rotate rotation(provider(RgbModel(32), w, in), &angle, rgbValue(0), true, false);
    ASSERT_TRUE(rotation.isValid());
    EXPECT_FALSE(rotation.isTiled());
    expectExactTurn(rotation, marksOf(pullAll(rotation, 4)), angle, w * h);
  }
}

TEST_F(RotateTest, InterpolatedTurnKeepsAFlatImageFlat) {
  const int w = 50, h = 40;
  for (double d : {30.0, -17.0}) {
    SCOPED_TRACE(d);
    const double angle = degrees(d);
    Rotate rotation(provider(RgbGrayModel(), w, grayRows(w, h, [](int, int) { return 200; })), &angle,
                    grayValue(0), false, false);
    ASSERT_TRUE(rotation.isValid());
    Offset origin{0, 0};
    rotation.mapOffset(origin);
    const Rows rows = pullAll(rotation, 1);
    const double c = std::cos(angle), s = std::sin(angle);
    int inside = 0;
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (std::size_t col = 0; col < rows[r].size(); ++col) {
        // Back to the source by the exact inverse turn.
        const double dx = static_cast<double>(col) - origin.x, dy = static_cast<double>(r) - origin.y;
        const double x = dx * c + dy * s, y = -dx * s + dy * c;
        if (x < 3 || y < 3 || x > w - 4 || y > h - 4) continue;
        ++inside;
        EXPECT_EQ(rows[r][col], 200) << "at " << col << "," << r;
      }
    EXPECT_GT(inside, (w - 6) * (h - 6) * 9 / 10);
  }
}

TEST_F(RotateTest, TiledYPassAgreesWithTheWindowedPass) {
  const int w = 60, h = 40;
  const Rows in = coordinateImage(w, h);
  for (double d : {30.0, -30.0, 12.0}) {
    SCOPED_TRACE(d);
    const double angle = degrees(d);
    RotateTestHook::resetTiledThreshold();
    Rotate windowed(provider(RgbModel(32), w, in), &angle, rgbValue(0), true, false);
    RotateTestHook::setTiledThreshold(0);
    Rotate tiled(provider(RgbModel(32), w, in), &angle, rgbValue(0), true, false);
    ASSERT_TRUE(windowed.isValid() && tiled.isValid());
    EXPECT_FALSE(windowed.isTiled());
    ASSERT_TRUE(tiled.isTiled());
    // The tiled result is the whole last pass, not cropped.
    EXPECT_EQ(tiled.getCropBox().min, (Offset{0, 0}));
    const auto tiledMarks = marksOf(pullAll(tiled, 4));
    expectExactTurn(tiled, tiledMarks, angle, w * h);

    std::map<std::pair<int, int>, std::pair<int, int>> where;
    Offset wo{0, 0};
    windowed.mapOffset(wo);
    for (const Mark& m : marksOf(pullAll(windowed, 4))) where[{m.x, m.y}] = {m.col - wo.x, m.row - wo.y};
    Offset to{0, 0};
    tiled.mapOffset(to);
    int compared = 0;
    for (const Mark& m : tiledMarks) {
      const auto it = where.find({m.x, m.y});
      if (it == where.end()) continue;
      ++compared;
      EXPECT_LE(std::abs(m.col - to.x - it->second.first), 2);
      EXPECT_LE(std::abs(m.row - to.y - it->second.second), 2);
    }
    EXPECT_GE(compared, w * h * 8 / 10);
  }
}

// The Y pass is tiled when the first pass's row bytes times the window rows,
// ceil(|sin A| (width - 1)) + 1, exceed the threshold. A 60 x 40 RGB image
// at 30 degrees: the first pass is 60 + round(tan(15 deg) 39) = 70 wide, so
// 280 bytes times 36 rows.
TEST_F(RotateTest, WindowEstimatePicksTheTiledPass) {
  const Rows in = coordinateImage(60, 40);
  const double angle = degrees(30);
  for (auto [threshold, tiled] : {std::pair{10080, false}, std::pair{10079, true}}) {
    SCOPED_TRACE(threshold);
    RotateTestHook::setTiledThreshold(threshold);
    Rotate rotation(provider(RgbModel(32), 60, in), &angle, rgbValue(0), true, false);
    ASSERT_TRUE(rotation.isValid());
    EXPECT_EQ(rotation.getFirstShearSize(), (Size{70, 40}));
    EXPECT_EQ(rotation.isTiled(), tiled);
  }
}

TEST_F(RotateTest, ConvertModelPicksTheRotationModel) {
  RgbGrayModel clearLevel;
  clearLevel.setTransparent(3);
  RgbGrayModel halfLevel;
  halfLevel.setAlpha(3, 128);
  const RgbaColor entries[2] = {RgbaColor(1, 2, 3, 255), RgbaColor(4, 5, 6, 255)};
  struct Case {
    const char* name;
    std::shared_ptr<DataModel> model;
    bool alphaAware;
    DataModelType kind;
    DataType type;
  };
  const Case cases[] = {
      {"bitonal", std::make_shared<BitonalModel>(), false, DataModelTypeGray, DataType8Bit},
      {"gray", std::make_shared<RgbGrayModel>(), true, DataModelTypeGray, DataType8Bit},
      {"gray alpha 0 aware", std::shared_ptr<DataModel>(clearLevel.clone()), true, DataModelTypeRgb, DataType32Bit},
      {"gray alpha 0 unaware", std::shared_ptr<DataModel>(clearLevel.clone()), false, DataModelTypeGray, DataType8Bit},
      {"gray alpha 128 aware", std::shared_ptr<DataModel>(halfLevel.clone()), true, DataModelTypeGray, DataType8Bit},
      {"palette", std::make_shared<RgbPaletteModel>(2, entries), false, DataModelTypeRgb, DataType32Bit},
      {"rgb24", std::make_shared<RgbModel>(24), false, DataModelTypeRgb, DataType32Bit},
      {"rgb32", std::make_shared<RgbModel>(32), false, DataModelTypeRgb, DataType32Bit},
      {"plain 16", std::make_shared<DataModel>(SampleFormatUnsigned, DataType16Bit, 16), false, DataModelTypePlain,
       DataType16Bit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConvertModel converted(provider(*c.model, 3, Rows(2, Bytes(16, 1))), c.alphaAware);
    ASSERT_TRUE(converted.isValid());
    const DataModel* model = converted.getDataModel();
    EXPECT_EQ(model->getDataModelType(), c.kind);
    EXPECT_EQ(model->getDataType(), c.type);
    Size size{};
    EXPECT_EQ(converted.getSize(size), (Size{3, 2}));
    EXPECT_EQ(pullAll(converted, 1).size(), 2u);
  }
  // A gray level with alpha 0 converts before the orientation as well.
  const double zero = 0.0;
  OrientedRotate turned(provider(clearLevel, 3, Rows(2, Bytes(3, 3))), 4, &zero, grayValue(3), true, true);
  ASSERT_TRUE(turned.isValid());
  EXPECT_EQ(turned.getDataModel()->getDataModelType(), DataModelTypeRgb);
}

TEST_F(RotateTest, OrientedRotateAtZeroEqualsOrient) {
  const int w = 5, h = 3;
  const Rows in = grayRows(w, h, [](int x, int y) { return 1 + x + 16 * y; });
  const double zero = 0.0;
  for (int code = 0; code <= 7; ++code) {
    SCOPED_TRACE(code);
    OrientedRotate turned(provider(RgbGrayModel(), w, in), code, &zero, grayValue(0), true, false);
    ASSERT_TRUE(turned.isValid());
    Orient reference(provider(RgbGrayModel(), w, in), code);
    ASSERT_TRUE(reference.isValid());
    Size a{}, b{};
    EXPECT_EQ(turned.getSize(a), reference.getSize(b));
    EXPECT_EQ(pullAll(turned, 1), pullAll(reference, 1));
  }
}

TEST_F(RotateTest, AnglesAndCodesOutsideTheRangeAreNotValid) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  const double past = kPi / 2 + 1e-3;
  const double pastNegative = -kPi / 2 - 1e-3;
  for (const double* angle : {static_cast<const double*>(nullptr), &nan, &inf, &past, &pastNegative}) {
    int deletions = 0;
    Rotate rotation(provider(RgbGrayModel(), 3, Rows(3, Bytes(3)), &deletions), angle, grayValue(0), true, false);
    EXPECT_FALSE(rotation.isValid());
    EXPECT_EQ(rotation.getRowsRemaining(), 0);
    EXPECT_EQ(deletions, 1);
  }
  const double angle = 0.3;
  for (int code : {-1, 8}) {
    int deletions = 0;
    OrientedRotate turned(provider(RgbGrayModel(), 3, Rows(3, Bytes(3)), &deletions), code, &angle, grayValue(0),
                          true, false);
    EXPECT_FALSE(turned.isValid());
    EXPECT_EQ(deletions, 1);
  }
  // Sheared sizes past int32 are refused before any row is read.
  int deletions = 0;
  auto* huge = new ClaimedSizeProvider(RgbModel(32), Size{1 << 30, 1 << 30}, &deletions);
  Rotate tooWide(huge, &angle, rgbValue(0), true, false);
  EXPECT_FALSE(tooWide.isValid());
  EXPECT_EQ(deletions, 1);
  deletions = 0;
  // A model no shear serves.
  Rotate packed(provider(RgbModel5b(PixelTypeBgr, PackedLayout555), 3, Rows(3, Bytes(8))), &angle,
                PixelValue(PixelTypeBgr), true, false);
  EXPECT_FALSE(packed.isValid());
  // A fill of the wrong type raises the first shear's error, the input deleted once.
  try {
    Rotate wrong(provider(RgbGrayModel(), 3, Rows(3, Bytes(3)), &deletions), &angle, rgbValue(0), true, false);
    ADD_FAILURE() << "no exception";
  } catch (ImageFilterException* e) {
    CaughtException owned(e);
    EXPECT_EQ(std::string(static_cast<const char*>(e->getMessage().getData())), "GrayXShear");
    EXPECT_EQ(e->getCode(), 2);
  }
  EXPECT_EQ(deletions, 1);
}

// ---- through the planner ----------------------------------------------------------------

// A frame that turns a W x H image by the angle about its top-left corner,
// which is placed at (ox, oy) of the target.
void setTurnedFrame(TransformPlanner& planner, int W, int H, double angle, double ox, double oy) {
  const double c = std::cos(angle), s = std::sin(angle);
  planner.setFrame(Point2d(ox, oy), Vector2d(W * c, W * s), Vector2d(-H * s, H * c));
}

// The target pixel centre (X + 0.5, Y + 0.5) in the image's pixel units,
// through the inverse of the turned frame.
Point2d sourceOf(int X, int Y, double angle, double ox, double oy) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double dx = X + 0.5 - ox, dy = Y + 0.5 - oy;
  return Point2d(dx * c + dy * s, -dx * s + dy * c);
}

// Every target pixel that shows the image lies within 2 px of where the
// frame puts the source pixel it shows: the rounded shears and the integer
// box offset that mapOffset carries through the turn stay below that. The
// frames beyond 45 degrees take an orientation first (OrientedRotate).
TEST_F(RotateTest, PlannerTurnsFramesByTheRotation) {
  const int W = 60, H = 40;
  Image image(provider(RgbModel(32), W, coordinateImage(W, H)), kAutomaticTileSize);
  const int target[2] = {160, 160};
  for (double d : {30.0, -30.0, 120.0, -150.0, 210.0}) {
    SCOPED_TRACE(d);
    const double angle = degrees(d);
    const double ox = 80, oy = 80;
    TransformPlanner planner(&image, target);
    setTurnedFrame(planner, W, H, angle, ox, oy);
    planner.setBackground(rgbValue(0));
    std::unique_ptr<RowProviderInterface> rows(planner.build(ResampleKernelNone, false, true));
    ASSERT_NE(rows, nullptr);
    Size size{};
    EXPECT_EQ(rows->getSize(size), (Size{160, 160}));
    const auto marks = marksOf(pullAll(*rows, 4));
    double worst = 0;
    for (const Mark& m : marks) {
      const Point2d p = sourceOf(m.col, m.row, angle, ox, oy);
      worst = std::max({worst, std::fabs(p.x - (m.x + 0.5)), std::fabs(p.y - (m.y + 0.5))});
    }
    EXPECT_LE(worst, 2.0);
    EXPECT_GE(marks.size(), static_cast<std::size_t>(W * H * 9 / 10));
  }
}

// The rotation's uncovered triangles take the nearest palette colour of the
// background; the box around the turned image takes the background itself.
TEST_F(RotateTest, PlannerFillsAPaletteTurnWithTheNearestEntry) {
  const int W = 40, H = 30;
  const RgbaColor entries[4] = {RgbaColor(250, 0, 0, 255), RgbaColor(0, 250, 0, 255), RgbaColor(0, 0, 250, 255),
                                RgbaColor(200, 200, 200, 255)};
  const RgbPaletteModel palette(4, entries);
  Image image(provider(palette, W, grayRows(W, H, [](int, int) { return 0; })), kAutomaticTileSize);
  const int target[2] = {90, 80};
  const double angle = degrees(30);
  const double ox = 30, oy = 10;
  const RgbaColor background(190, 190, 205, 255);
  TransformPlanner planner(&image, target);
  setTurnedFrame(planner, W, H, angle, ox, oy);
  planner.setBackground(rgbValue(background.value));
  std::unique_ptr<RowProviderInterface> rows(planner.build(ResampleKernelNone, false, true));
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->getDataModel()->getDataModelType(), DataModelTypeRgb);
  const Rows out = pullAll(*rows, 4);
  // The turned image's bounding box in the target.
  const double c = std::cos(angle), s = std::sin(angle);
  const double xs[4] = {ox, ox + W * c, ox + W * c - H * s, ox - H * s};
  const double ys[4] = {oy, oy + W * s, oy + W * s + H * c, oy + H * c};
  const double left = *std::min_element(xs, xs + 4), right = *std::max_element(xs, xs + 4);
  const double top = *std::min_element(ys, ys + 4), bottom = *std::max_element(ys, ys + 4);
  int image_ = 0, triangles = 0, outside = 0;
  for (int Y = 0; Y < target[1]; ++Y)
    for (int X = 0; X < target[0]; ++X) {
      std::uint32_t word;
      std::memcpy(&word, &out[static_cast<std::size_t>(Y)][static_cast<std::size_t>(X) * 4], 4);
      const RgbaColor got(word);
      const Point2d p = sourceOf(X, Y, angle, ox, oy);
      const double cx = X + 0.5, cy = Y + 0.5;
      const bool inImage = p.x > 2 && p.y > 2 && p.x < W - 2 && p.y < H - 2;
      const bool offImage = p.x < -2 || p.y < -2 || p.x > W + 2 || p.y > H + 2;
      const bool inBox = cx > left + 2 && cx < right - 2 && cy > top + 2 && cy < bottom - 2;
      const bool offBox = cx < left - 2 || cx > right + 2 || cy < top - 2 || cy > bottom + 2;
      if (inImage) {
        ++image_;
        EXPECT_EQ(got.value & 0xFFFFFF, entries[0].value & 0xFFFFFF) << X << "," << Y;
      } else if (offImage && inBox) {
        ++triangles;
        EXPECT_EQ(got.value & 0xFFFFFF, entries[3].value & 0xFFFFFF) << X << "," << Y;
      } else if (offBox) {
        ++outside;
        EXPECT_EQ(got.value & 0xFFFFFF, background.value & 0xFFFFFF) << X << "," << Y;
      }
    }
  EXPECT_GT(image_, W * H / 2);
  EXPECT_GT(triangles, 100);
  EXPECT_GT(outside, 100);
}

}  // namespace
