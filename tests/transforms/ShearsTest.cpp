/*
 * Checks the horizontal and vertical shear filters against slow recomputations of their formulas.
 * Rows made in memory are wrapped by a provider, a factory puts an X or Y shear on top, and
 * pullAll drains it for comparison. The X references share xShiftOf, which splits the move of a
 * row into whole pixels and a fraction; the Y reference does the same per column. Further tests
 * cover which class a factory picks, skipped rows, point mappings and refused sizes. Deletion
 * counters follow the input throughout, because the shears take it over even when a factory
 * returns null or a constructor throws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/session/SessionFixture.h"
#include "oxel/ColorModels.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "transforms/ShearTestImages.h"
#include "transforms/Shears.h"

namespace {

using namespace Oxel;
using namespace ShearTest;

class ShearsTest : public SessionTest {};

// The message bytes are read as a zero-terminated string.
std::string messageOf(const OXELException& e) {
  return static_cast<const char*>(e.getMessage().getData());
}

// ---- reference computations of the shear formulas ----------------------------------------

// The whole shift and the fraction of X-shear row y.
void xShiftOf(double s, int w, int h, int y, int& c, double& f) {
  // A negative slope is measured from the last row, so the move is never to the left: with s = -1
  // and 10 rows, row 0 has k = -9 and moves by 9, and row 9 stays in place.
  const double k = s >= 0 ? y : y - (h - 1.0);
  const double a = k * s;
  Size out{};
  shearedSize(out, w, h, &s);
  // The clamp keeps all w pixels inside the output row, whatever the rounding of the shift and of
  // the width gives.
  c = std::clamp(roundToInt(a), 0, out.width - w);
  // The fraction is the whole shift minus the exact one. A move of 0.6 gives c = 1 and f = 0.4; a
  // move of 2.3 gives c = 2 and f = -0.3, so it can be negative.
  f = c - a;
}

// Gray (stride 1) or RGBA (stride 4) X shear of one row of w pixels.
Bytes xShearBytesReference(const Bytes& in, int w, int outWidth, int stride, double s, int h,
                           int y, const Bytes& fill, bool interpolated) {
  // Starts from a row of fill and then either copies the input at the whole shift or blends it.
  // Fill stays wherever no input pixel lands.
  int c;
  double f;
  xShiftOf(s, w, h, y, c, f);
  Bytes out(static_cast<std::size_t>(outWidth) * stride);
  for (int i = 0; i < outWidth; ++i)
    std::memcpy(&out[static_cast<std::size_t>(i) * stride], fill.data(), static_cast<std::size_t>(stride));
  // Below 1/255 the fraction could not move even a full level of 255 by one, so the row is copied.
  // The same test catches negative fractions, which is why bytes are never extrapolated.
  if (!interpolated || f * 255 < 1) {
    std::memcpy(&out[static_cast<std::size_t>(c) * stride], in.data(), static_cast<std::size_t>(w) * stride);
    return out;
  }
  // There is one carry per channel, and the walk goes from right to left. Each pixel gives the
  // share v * f to its left neighbour and keeps the rest. With f in 0 to 1 the sum cannot pass
  // 255. The share of the leftmost pixel is dropped, so no output appears at c - 1.
  int carry[4] = {};
  for (int i = w * stride - 1; i >= 0; --i) {
    const int v = in[static_cast<std::size_t>(i)];
    const int share = static_cast<int>(v * f);
    out[static_cast<std::size_t>(c) * stride + i] = static_cast<std::uint8_t>(v - share + carry[i % stride]);
    carry[i % stride] = share;
  }
  return out;
}

// Data X shear of one row (interpolated), integer results clamped.
template <class T>
std::vector<T> xShearDataReference(const std::vector<T>& in, int outWidth, double s, int h, int y,
                                   T fill) {
  // Differs from the byte version in two ways: there is no shortcut for small or negative
  // fractions, and pixels equal to the fill are kept out of the blend.
  const int w = static_cast<int>(in.size());
  int c;
  double f;
  xShiftOf(s, w, h, y, c, f);
  std::vector<T> out(static_cast<std::size_t>(outWidth), fill);
  double carry = 0;
  for (int i = w - 1; i >= 0; --i) {
    const T v = in[static_cast<std::size_t>(i)];
    // A fill pixel marks missing data. It is copied as it is, and the carry is cleared so that its
    // left neighbour takes nothing from it. The comparison is by bits, so for floats it does not
    // depend on the rules for NaN or signed zero.
    if (std::memcmp(&v, &fill, sizeof v) == 0) {
      out[static_cast<std::size_t>(i + c)] = v;
      carry = 0;
      continue;
    }
    if constexpr (std::is_floating_point_v<T>) {
      // Floating samples keep the whole share, while integer samples cut it towards zero.
      const double share = f * v;
      out[static_cast<std::size_t>(i + c)] = static_cast<T>(v - share + carry);
      carry = share;
    } else {
      const double share = std::trunc(f * static_cast<double>(v));
      const double r = static_cast<double>(v) - share + carry;
      // A negative fraction can push the result outside the sample type, and converting such a
      // double to an integer is undefined, so it is clamped first. A double holds all 32-bit
      // integers exactly.
      out[static_cast<std::size_t>(i + c)] = static_cast<T>(std::clamp(
          r, static_cast<double>(std::numeric_limits<T>::min()),
          static_cast<double>(std::numeric_limits<T>::max())));
      carry = share;
    }
  }
  return out;
}

// Y shear of a whole image of bytes (stride 1 or 4), column by column:
// output row r, column x is input row r - (R - 1) + offset[x], blended with
// the row above by the column's fraction.
Rows yShearReference(const Rows& in, int w, int stride, double s, const Bytes& fill,
                     bool interpolated, bool blendAlpha) {
  const int h = static_cast<int>(in.size());
  // The number of rows the image grows by. An output row reaches over R input rows, from the least
  // to the most shifted column: s = 0.8 and w = 5 give a rise of 4 and R = 5.
  const int rise = static_cast<int>(std::ceil(std::fabs(s) * (w - 1)));
  const int R = rise + 1;
  Rows out(static_cast<std::size_t>(h + rise), Bytes(static_cast<std::size_t>(w) * stride));
  for (int x = 0; x < w; ++x) {
    // For a negative slope the columns are counted from the right edge, so k * s and with it the
    // offset are not negative.
    const double k = s >= 0 ? x : x + 1.0 - w;
    // Blending rounds the offset up, which keeps d from 0 to below 1: for k * s = 0.8 the offset
    // is 1 and d is 0.2. The rounded variant takes the nearest offset and leaves d unused.
    const int offset = interpolated ? ceilToInt(k * s) : roundToInt(k * s);
    const double d = offset - k * s;
    for (int b = 0; b < stride; ++b) {
      // The fourth byte of an RGBA pixel is blended on request and otherwise moved whole by the
      // same offset as the colours.
      const bool blend = interpolated && (b < 3 || blendAlpha || stride == 1);
      // The row above the first output row counts as fill, so the carry starts with its share.
      int carry = static_cast<int>(d * fill[static_cast<std::size_t>(b)]);
      for (int r = 0; r < h + rise; ++r) {
        // Rows outside the input read as fill. With s = 1 and 10 columns, column 0 has offset 0
        // and j = r - 9, so its input begins at output row 9.
        const int j = r - (R - 1) + offset;
        const int v = j >= 0 && j < h ? in[static_cast<std::size_t>(j)][static_cast<std::size_t>(x) * stride + b]
                                      : fill[static_cast<std::size_t>(b)];
        const int share = static_cast<int>(d * v);
        out[static_cast<std::size_t>(r)][static_cast<std::size_t>(x) * stride + b] =
            static_cast<std::uint8_t>(blend ? v - share + carry : v);
        // The share goes to the next row down. It is taken from v and not from the blended result,
        // so each output mixes exactly two input rows.
        carry = share;
      }
    }
  }
  return out;
}

// 8-bit gray for stride 1, 32-bit RGB for stride 4.
std::unique_ptr<DataModel> modelFor(int stride) {
  if (stride == 1) return std::make_unique<RgbGrayModel>();
  return std::make_unique<RgbModel>(32);
}

// The seed is fixed and the generator is defined by the standard, so a failure can be repeated
// with the same bytes.
Rows randomBytes(int width, int height, int stride, unsigned seed) {
  std::mt19937 random(seed);
  return makeRows(width, height, stride, [&](int, int, std::uint8_t* p) {
    for (int b = 0; b < stride; ++b) p[b] = static_cast<std::uint8_t>(random() & 0xFF);
  });
}

// ---- sizes, shifts, whole or blended moves ----------------------------------------------

TEST_F(ShearsTest, XShearSizesAndShifts) {
  struct Case {
    int w, h;
    double s;
    int width;
    std::vector<std::pair<int, int>> rowShifts;
  };
  // The width grows by the rounded move of the farthest row: 0.6 over one row step adds 1, and a
  // slope of 1 or -1 over 10 rows adds 9.
  const Case cases[] = {
      {4, 3, 0.0, 4, {{0, 0}, {1, 0}, {2, 0}}},
      {3, 10, 1.0, 12, {{0, 0}, {4, 4}, {9, 9}}},
      {3, 10, -1.0, 12, {{0, 9}, {4, 5}, {9, 0}}},
      {3, 2, 0.6, 4, {{0, 0}, {1, 1}}},
  };
  for (const Case& c : cases) {
    for (bool rounded : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "s " << c.s << " rounded " << rounded);
      Size out{};
      shearedSize(out, c.w, c.h, &c.s);
      EXPECT_EQ(out, (Size{c.width, c.h}));
      std::unique_ptr<XShear> shear(createXShear(
          provider(RgbGrayModel(), c.w, grayRows(c.w, c.h, [](int x, int) { return 10 + x; })),
          &c.s, grayValue(0), rounded, false));
      ASSERT_NE(shear, nullptr);
      Size size{};
      EXPECT_EQ(shear->getSize(size), (Size{c.width, c.h}));
      const Rows rows = pullAll(*shear, 1);
      ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.h));
      for (auto [y, shift] : c.rowShifts) {
        const Bytes& row = rows[static_cast<std::size_t>(y)];
        // All input pixels are 10 or more and the fill is 0, so the first non-zero byte marks the
        // shift.
        const auto first = std::find_if(row.begin(), row.end(), [](std::uint8_t v) { return v != 0; });
        ASSERT_NE(first, row.end());
        EXPECT_EQ(first - row.begin(), shift) << "row " << y;
        // In the blended variant the first pixel gives up a share and gains one from its right
        // neighbour, so its level is checked for whole moves alone.
        if (rounded) {
          EXPECT_EQ(*first, 10) << "row " << y;
        }
      }
    }
  }
}

TEST_F(ShearsTest, YShearSizesAndShifts) {
  // s = 1 over 10 columns: column x shows input row 0 at output row 9 - x;
  // s = -1: at row x.
  for (double s : {1.0, -1.0}) {
    SCOPED_TRACE(s);
    std::unique_ptr<YShear> shear(createYShear(
        provider(RgbGrayModel(), 10, grayRows(10, 3, [](int, int y) { return 50 + y; })), &s,
        grayValue(0), true, false));
    ASSERT_NE(shear, nullptr);
    Size size{};
    EXPECT_EQ(shear->getSize(size), (Size{10, 12}));
    // The rise is 9 for 10 columns, so an output row draws on 10 input rows. The same rise takes
    // the height from 3 to 12.
    EXPECT_EQ(shear->getWindowRows(), 10);
    const Rows rows = pullAll(*shear, 1);
    for (int x = 0; x < 10; ++x) {
      const int top = s > 0 ? 9 - x : x;
      for (int r = 0; r < 12; ++r) {
        // Each column shows its three input rows in order, 50 to 52, with fill above and below
        // them.
        const int expected = r >= top && r < top + 3 ? 50 + r - top : 0;
        EXPECT_EQ(rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(x)], expected)
            << "column " << x << " row " << r;
      }
    }
  }
  // s = 0: one window row, the input unchanged.
  const double zero = 0.0;
  // All twelve levels differ and none equals the fill, so any moved or missing pixel would show.
  const Rows flat = grayRows(4, 3, [](int x, int y) { return 1 + x + 4 * y; });
  std::unique_ptr<YShear> none(
      createYShear(provider(RgbGrayModel(), 4, flat), &zero, grayValue(0), false, false));
  ASSERT_NE(none, nullptr);
  // Asked for in the blended variant: with slope 0 each fraction is 0, so blending must leave the
  // levels alone.
  EXPECT_EQ(none->getWindowRows(), 1);
  EXPECT_EQ(pullAll(*none, 1), flat);
}

// |s| (w - 1) = 3.2: R = 5 and the height grows by 4. The first row shows
// the fill in every column whose offset is below 4: all five when rounded
// (offsets 0, 1, 2, 2, 3), and all but the last when interpolated (offsets
// 0, 1, 2, 3, 4), whose input row 0 is blended with the fill above it.
TEST_F(ShearsTest, YShearWindowOfFiveRows) {
  const double s = 0.8;
  for (bool rounded : {true, false}) {
    SCOPED_TRACE(rounded);
    std::unique_ptr<YShear> shear(createYShear(
        provider(RgbGrayModel(), 5, grayRows(5, 3, [](int, int) { return 100; })), &s,
        grayValue(0), rounded, false));
    ASSERT_NE(shear, nullptr);
    EXPECT_EQ(shear->getWindowRows(), 5);
    Size size{};
    EXPECT_EQ(shear->getSize(size), (Size{5, 7}));
    const Rows rows = pullAll(*shear, 1);
    // Interpolated: d = 4 - 3.2 (0.8 but for rounding), so 100 - trunc(100 d)
    // with no carry yet.
    const int blended = 100 - static_cast<int>((4 - 4 * s) * 100);
    // In doubles 4 * 0.8 is slightly above 3.2, so the fraction falls just short of 0.8, the share
    // is cut to 79 and the result is 21. The tolerance accepts that as well as an exact 20.
    EXPECT_NEAR(blended, 20, 1);
    const Bytes first = rounded ? Bytes{0, 0, 0, 0, 0} : Bytes{0, 0, 0, 0, static_cast<std::uint8_t>(blended)};
    EXPECT_EQ(rows[0], first);
  }
}

TEST_F(ShearsTest, WholePixelOrBlendedMove) {
  // Row 0 does not move at a positive slope, so the whole test rests on row 1.
  const Rows in = {{9, 9, 9, 9}, {50, 100, 150, 200}};
  const Bytes fill = {7};
  struct Case {
    double s;
    bool blended;
  };
  // Row 1 moves by s: c = 1 and f = 1 - s.
  for (const Case& c : {Case{0.998, false}, Case{0.99, true}, Case{0.6, true}}) {
    SCOPED_TRACE(c.s);
    std::unique_ptr<XShear> shear(
        createXShear(provider(RgbGrayModel(), 4, in), &c.s, grayValue(7), false, false));
    ASSERT_NE(shear, nullptr);
    const Rows rows = pullAll(*shear, 1);
    // For s = 0.6 the fraction is 0.4 and the shares from the right are 80, 60, 40 and 20. The row
    // becomes 7, 70, 120, 170, 120: for example 150 - 60 + 80 = 170.
    const Bytes expected = xShearBytesReference(in[1], 4, 5, 1, c.s, 2, 1, fill, true);
    EXPECT_EQ(rows[1], expected);
    // The listed row is the plain copy. With s = 0.998 the fraction times 255 is about 0.51, below
    // the limit of 1, so the copy is expected; with 0.99 it is about 2.55 and the row must differ.
    EXPECT_EQ(rows[1] != Bytes({7, 50, 100, 150, 200}), c.blended);
  }
}

// a = 2.3 gives c = 2 and f = -0.3: gray and RGB move whole pixels, the
// data classes blend (an extrapolation, clamped to the sample range).
TEST_F(ShearsTest, NegativeFraction) {
  const double s = 2.3;
  {
    std::unique_ptr<XShear> gray(createXShear(
        provider(RgbGrayModel(), 3, {{1, 2, 3}, {10, 20, 30}}), &s, grayValue(0), false, false));
    ASSERT_NE(gray, nullptr);
    EXPECT_EQ(pullAll(*gray, 1)[1], (Bytes{0, 0, 10, 20, 30}));
  }
  {
    // The product is unsigned and wraps: pixel 1 becomes 0x00804020 plus the row number, so the
    // two pixels differ in all four bytes.
    const Rows in = rgbRows(2, 2, [](int x, int y) { return 0x80402010u * (x + 1) + y; });
    std::unique_ptr<XShear> rgb(
        createXShear(provider(RgbModel(32), 2, in), &s, rgbValue(0), false, false));
    ASSERT_NE(rgb, nullptr);
    Bytes expected(4 * 4, 0);
    // The two pixels land unblended after two pixels of fill, at byte 2 * 4 = 8.
    std::memcpy(&expected[8], in[1].data(), 8);
    EXPECT_EQ(pullAll(*rgb, 4)[1], expected);
  }
  {
    const std::vector<std::uint16_t> row = {1000, 2000, 3000, 65000};
    // Row 0 is all zero and does not move. The samples under test are in row 1, which moves by
    // exactly s.
    Rows in(2, Bytes(8));
    std::memcpy(in[1].data(), row.data(), 8);
    PixelValue fill(PixelTypeData16);
    fill.setWord16(7);
    std::unique_ptr<XShear> data(createXShear(
        provider(DataModel(SampleFormatUnsigned, DataType16Bit, 16), 4, in), &s, fill, false, false));
    ASSERT_NE(data, nullptr);
    const Rows rows = pullAll(*data, 2);
    // The 4 samples plus a growth of 2. In doubles 2 - 2.3 falls just short of -0.3, so the shares
    // may be cut to 19499, 899, 599 and 299; the sums still agree, as in 2000 + 599 - 899 = 1700.
    std::vector<std::uint16_t> got(6);
    std::memcpy(got.data(), rows[1].data(), 12);
    // From the right: 65000 + 19500 -> 65535; 3000 + 900 - 19500 -> 0;
    // 2000 + 600 - 900 = 1700; 1000 + 300 - 600 = 700.
    EXPECT_EQ(got, (std::vector<std::uint16_t>{7, 7, 700, 1700, 0, 65535}));
  }
}

// ---- blended rows against the reference --------------------------------------------------

TEST_F(ShearsTest, BlendedGrayAndRgbRowsMatchTheReference) {
  const int w = 9, h = 6;
  for (int stride : {1, 4}) {
    const Rows in = randomBytes(w, h, stride, 7u + stride);
    // The same fill is needed twice: as bytes in memory order for the reference, and as a
    // PixelValue for the filter. The word 0x04030201 holds bytes 1, 2, 3, 4 on a little-endian
    // machine.
    const Bytes fill = stride == 1 ? Bytes{33} : Bytes{1, 2, 3, 4};
    // Slopes of both signs are used, and -1.3 moves neighbouring rows by more than one pixel.
    for (double s : {0.37, -0.37, 0.81, -1.3}) {
      for (bool rounded : {true, false}) {
        SCOPED_TRACE(::testing::Message() << "stride " << stride << " s " << s << " rounded " << rounded);
        const PixelValue value = stride == 1 ? grayValue(33) : rgbValue(0x04030201u);
        std::unique_ptr<XShear> shear(createXShear(
            provider(*modelFor(stride), w, in),
            &s, value, rounded, false));
        ASSERT_NE(shear, nullptr);
        Size size{};
        shear->getSize(size);
        const Rows rows = pullAll(*shear, stride);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y)
          EXPECT_EQ(rows[static_cast<std::size_t>(y)],
                    xShearBytesReference(in[static_cast<std::size_t>(y)], w, size.width, stride, s, h, y,
                                         fill, !rounded))
              << "row " << y;
      }
    }
  }
}

// Packs typed samples into byte rows, runs the blended X shear on them and compares typed results.
// The input needs at least one row, since the first one gives the width.
template <class T>
void checkDataShear(const DataModel& model, PixelType tag, T fillValue, std::vector<std::vector<T>> in,
                    double s) {
  const int w = static_cast<int>(in[0].size());
  const int h = static_cast<int>(in.size());
  Rows bytes;
  for (const auto& row : in) {
    Bytes b(row.size() * sizeof(T));
    std::memcpy(b.data(), row.data(), b.size());
    bytes.push_back(b);
  }
  PixelValue fill(tag);
  // The fill is copied bit by bit into the pixel value, in the same layout as the samples, because
  // the filter has to recognise equal pixels in the data.
  std::memcpy(fill.value, &fillValue, sizeof(T));
  std::unique_ptr<XShear> shear(createXShear(provider(model, w, bytes), &s, fill, false, false));
  ASSERT_NE(shear, nullptr);
  Size size{};
  shear->getSize(size);
  const Rows rows = pullAll(*shear, sizeof(T));
  for (int y = 0; y < h; ++y) {
    std::vector<T> got(static_cast<std::size_t>(size.width));
    std::memcpy(got.data(), rows[static_cast<std::size_t>(y)].data(), got.size() * sizeof(T));
    const auto expected = xShearDataReference(in[static_cast<std::size_t>(y)], size.width, s, h, y, fillValue);
    // The comparison is by bits, so float results have to agree to the last digit, and the
    // reference must keep the filter's order of arithmetic.
    EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(T)), 0) << "row " << y;
    // A fill-valued input pixel lands unchanged at i + c.
    int c;
    double f;
    xShiftOf(s, w, h, y, c, f);
    // This second check does not rely on the reference's treatment of fill: it takes the positions
    // from the input and asks that each fill sample comes out intact.
    for (int i = 0; i < w; ++i)
      if (std::memcmp(&in[static_cast<std::size_t>(y)][static_cast<std::size_t>(i)], &fillValue, sizeof(T)) == 0) {
        EXPECT_EQ(std::memcmp(&got[static_cast<std::size_t>(i + c)], &fillValue, sizeof(T)), 0)
            << "row " << y << " pixel " << i;
      }
  }
}

TEST_F(ShearsTest, DataRowsMatchTheReferenceAndKeepFillPixels) {
  // All tables draw from this one generator through references, so adding, removing or reordering
  // a check changes the data of those after it.
  std::mt19937 random(11);
  const int w = 8, h = 5;
  // Builds a table of the fill's own type with about one sample in five equal to the fill. That
  // gives fill pixels inside a row, next to others and at its ends, where the carry has to be
  // cleared.
  const auto table = [&](auto fill, auto draw) {
    using T = decltype(fill);
    std::vector<std::vector<T>> rows(h, std::vector<T>(w));
    for (auto& row : rows)
      for (auto& v : row) v = (random() % 5 == 0) ? fill : static_cast<T>(draw());
    return rows;
  };
  for (double s : {0.37, -0.45, 1.7}) {
    SCOPED_TRACE(s);
    checkDataShear<std::uint16_t>(DataModel(SampleFormatUnsigned, DataType16Bit, 16), PixelTypeData16, 12345,
                                  table(std::uint16_t{12345}, [&] { return random() & 0xFFFF; }), s);
    // Subtracting 32768 spreads the draws over the whole signed 16-bit range, so the clamp at both
    // ends can come into play.
    checkDataShear<std::int16_t>(DataModel(SampleFormatSigned, DataType16Bit, 16), PixelTypeData16, -300,
                                 table(std::int16_t{-300}, [&] { return static_cast<int>(random() & 0xFFFF) - 32768; }), s);
    checkDataShear<std::uint32_t>(DataModel(SampleFormatUnsigned, DataType32Bit, 32), PixelTypeData32, 7,
                                  table(std::uint32_t{7}, [&] { return random(); }), s);
    checkDataShear<std::int32_t>(DataModel(SampleFormatSigned, DataType32Bit, 32), PixelTypeData32, -1,
                                 table(std::int32_t{-1}, [&] { return static_cast<std::int32_t>(random()); }), s);
    // The draws lie between -1000 and about 1857, so a fill of -9999 occurs just where the table
    // places it.
    checkDataShear<float>(DataModel(SampleFormatFloat, DataType32Bit, 32), PixelTypeData32, -9999.0f,
                          table(-9999.0f, [&] { return static_cast<float>(random() % 20001) / 7.0f - 1000.0f; }), s);
  }
}

TEST_F(ShearsTest, YShearRowsMatchTheReference) {
  const int w = 11, h = 7;
  for (int stride : {1, 4}) {
    const Rows in = randomBytes(w, h, stride, 3u + stride);
    const Bytes fill = stride == 1 ? Bytes{201} : Bytes{10, 20, 30, 40};
    // The slope -1.0 gives whole offsets, so all its fractions are 0 and both variants must agree
    // with a plain move.
    for (double s : {0.29, -0.29, 0.8, -1.0}) {
      for (bool rounded : {true, false}) {
        for (bool alpha : {false, true}) {
          // The alpha flag concerns the fourth byte of a pixel. The reference blends one-byte
          // pixels whatever the flag says, so a second run would add nothing.
          if (stride == 1 && alpha) continue;
          SCOPED_TRACE(::testing::Message() << "stride " << stride << " s " << s << " rounded " << rounded
                                            << " alpha " << alpha);
          // The word is 10, 20, 30, 40 in memory order, the same bytes as the fill given to the
          // reference.
          const PixelValue value = stride == 1 ? grayValue(201) : rgbValue(0x281E140Au);
          std::unique_ptr<YShear> shear(createYShear(
              provider(*modelFor(stride), w, in),
              &s, value, rounded, alpha));
          ASSERT_NE(shear, nullptr);
          EXPECT_EQ(pullAll(*shear, stride), yShearReference(in, w, stride, s, fill, !rounded, alpha));
        }
      }
    }
  }
}

// ---- errors and routing -----------------------------------------------------------------

TEST_F(ShearsTest, FillOfTheWrongTypeRaisesTheClassMessage) {
  using Make = std::function<void(RowProviderInterface*)>;
  const double s = 0.5;
  struct Case {
    const char* name;
    bool rgbInput;
    Make make;
    const char* message;
  };
  // Each value is right for one family of classes and wrong for the other, so the cases pair RGB
  // input with the gray value and gray input with the RGB value.
  const PixelValue gray = grayValue(1);
  const PixelValue rgb = rgbValue(1);
  // The message is not always the name of the class: both gray X shears report GrayXShear, and
  // both gray Y shears report GrayYShearInterpolated. The last two cases show that the factories
  // let the exception of the chosen class through.
  const Case cases[] = {
      {"GrayXShearRounded", false, [&](RowProviderInterface* in) { GrayXShearRounded(in, &s, rgb); }, "GrayXShear"},
      {"GrayXShearInterpolated", false, [&](RowProviderInterface* in) { GrayXShearInterpolated(in, &s, rgb); }, "GrayXShear"},
      {"RgbXShearRounded", true, [&](RowProviderInterface* in) { RgbXShearRounded(in, &s, gray); }, "RgbXShearRounded"},
      {"RgbXShearInterpolated", true, [&](RowProviderInterface* in) { RgbXShearInterpolated(in, &s, gray); }, "RgbXShearInterpolated"},
      {"GrayYShearRounded", false, [&](RowProviderInterface* in) { GrayYShearRounded(in, &s, rgb); }, "GrayYShearInterpolated"},
      {"GrayYShearInterpolated", false, [&](RowProviderInterface* in) { GrayYShearInterpolated(in, &s, rgb); }, "GrayYShearInterpolated"},
      {"RgbYShearRounded", true, [&](RowProviderInterface* in) { RgbYShearRounded(in, &s, gray); }, "RgbYShearRounded"},
      {"RgbYShearInterpolated", true, [&](RowProviderInterface* in) { RgbYShearInterpolated(in, &s, gray, false); }, "RgbYShearInterpolated"},
      {"createXShear", false, [&](RowProviderInterface* in) { delete createXShear(in, &s, rgb, true, false); }, "GrayXShear"},
      {"createYShear", true, [&](RowProviderInterface* in) { delete createYShear(in, &s, gray, false, false); }, "RgbYShearInterpolated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int deletions = 0;
    RowProviderInterface* in =
        c.rgbInput ? provider(RgbModel(32), 3, rgbRows(3, 2, [](int, int) { return 0u; }), &deletions)
                   : provider(RgbGrayModel(), 3, grayRows(3, 2, [](int, int) { return 0; }), &deletions);
    try {
      c.make(in);
      ADD_FAILURE() << "no exception";
    } catch (ImageFilterException* e) {
      // The exception is thrown as a pointer, so it is handed to an owner before its message and
      // code are checked.
      CaughtException owned(e);
      EXPECT_EQ(messageOf(*e), c.message);
      EXPECT_EQ(e->getCode(), 2);
    }
    // A constructor that throws leaves no object whose destructor could delete the input, so the
    // input has to be released on the way out, and exactly once.
    EXPECT_EQ(deletions, 1);
  }
}

TEST_F(ShearsTest, FactoriesRouteByModel) {
  enum Kind { Null, Gray, Rgb, D16u, D16s, D32u, D32s, D32f };
  // Reduces the rounded and the blended class, and the X and Y shears, to one kind, so a single
  // expected value serves both variants. A null pointer gives Null.
  const auto kindOf = [](const RowProviderInterface* p) {
    if (!p) return Null;
    if (dynamic_cast<const GrayXShearRounded*>(p) || dynamic_cast<const GrayXShearInterpolated*>(p) ||
        dynamic_cast<const GrayYShearRounded*>(p) || dynamic_cast<const GrayYShearInterpolated*>(p))
      return Gray;
    if (dynamic_cast<const RgbXShearRounded*>(p) || dynamic_cast<const RgbXShearInterpolated*>(p) ||
        dynamic_cast<const RgbYShearRounded*>(p) || dynamic_cast<const RgbYShearInterpolated*>(p))
      return Rgb;
    if (dynamic_cast<const Data16uXShearRounded*>(p) || dynamic_cast<const Data16uXShearInterpolated*>(p)) return D16u;
    if (dynamic_cast<const Data16sXShearRounded*>(p) || dynamic_cast<const Data16sXShearInterpolated*>(p)) return D16s;
    if (dynamic_cast<const Data32uXShearRounded*>(p) || dynamic_cast<const Data32uXShearInterpolated*>(p)) return D32u;
    if (dynamic_cast<const Data32sXShearRounded*>(p) || dynamic_cast<const Data32sXShearInterpolated*>(p)) return D32s;
    if (dynamic_cast<const Data32fXShearRounded*>(p) || dynamic_cast<const Data32fXShearInterpolated*>(p)) return D32f;
    return Null;
  };
  // Two gray models that carry alpha: level 0 fully transparent, and level 5 half transparent. A
  // gray shear has no room for alpha, so an alpha-aware call has to go to the RGB classes, while
  // an unaware call stays gray.
  RgbGrayModel transparentGray;
  transparentGray.setTransparent(0);
  RgbGrayModel halfGray;
  halfGray.setAlpha(5, 128);
  const RgbaColor entries[2] = {RgbaColor(1, 2, 3, 255), RgbaColor(4, 5, 6, 255)};
  struct Case {
    const char* name;
    std::shared_ptr<DataModel> model;
    PixelType fill;
    bool alphaAware;
    Kind x, y;
  };
  // The fill has the image's own pixel type in each case, even where the route leads to an RGB
  // class, as for palettes. The 16-bit and 32-bit data models have X shears but no Y shear, and
  // the last two models have neither.
  const Case cases[] = {
      {"bitonal", std::make_shared<BitonalModel>(), PixelTypeBitonal, false, Gray, Gray},
      {"gray", std::make_shared<RgbGrayModel>(), PixelTypeGray, true, Gray, Gray},
      {"gray alpha 0 aware", std::shared_ptr<DataModel>(transparentGray.clone()), PixelTypeGray, true, Rgb, Rgb},
      {"gray alpha 0 unaware", std::shared_ptr<DataModel>(transparentGray.clone()), PixelTypeGray, false, Gray, Gray},
      {"gray alpha 128 aware", std::shared_ptr<DataModel>(halfGray.clone()), PixelTypeGray, true, Rgb, Rgb},
      {"palette", std::make_shared<RgbPaletteModel>(2, entries), PixelTypePalette, false, Rgb, Rgb},
      {"rgb32", std::make_shared<RgbModel>(32), PixelTypeRgb, false, Rgb, Rgb},
      {"rgb24", std::make_shared<RgbModel>(24), PixelTypeRgb, false, Rgb, Rgb},
      {"plain 8", std::make_shared<DataModel>(SampleFormatUnsigned, DataType8Bit, 8), PixelTypeData8, false, Gray, Gray},
      {"plain 16u", std::make_shared<DataModel>(SampleFormatUnsigned, DataType16Bit, 16), PixelTypeData16, false, D16u, Null},
      {"plain 16s", std::make_shared<DataModel>(SampleFormatSigned, DataType16Bit, 16), PixelTypeData16, false, D16s, Null},
      {"plain 32u", std::make_shared<DataModel>(SampleFormatUnsigned, DataType32Bit, 32), PixelTypeData32, false, D32u, Null},
      {"plain 32s", std::make_shared<DataModel>(SampleFormatSigned, DataType32Bit, 32), PixelTypeData32, false, D32s, Null},
      {"plain 32f", std::make_shared<DataModel>(SampleFormatFloat, DataType32Bit, 32), PixelTypeData32, false, D32f, Null},
      {"plain 64", std::make_shared<DataModel>(SampleFormatFloat, DataType64Bit, 64), PixelTypeData64, false, Null, Null},
      {"rgb 5-bit", std::make_shared<RgbModel5b>(PixelTypeBgr, PackedLayout555), PixelTypeBgr, false, Null, Null},
  };
  const double s = 0.4;
  for (const Case& c : cases) {
    for (bool rounded : {true, false}) {
      SCOPED_TRACE(::testing::Message() << c.name << " rounded " << rounded);
      // 64 bytes are more than enough for 4 pixels of the widest model here, which takes 8 bytes
      // per pixel.
      const Rows rows(2, Bytes(64, 0));
      // Declared before the shears because their inputs write to it when they are destroyed, which
      // happens at the end of the loop body.
      int deletions = 0;
      PixelValue fill(c.fill);
      std::unique_ptr<XShear> x(createXShear(provider(*c.model, 4, rows, &deletions), &s, fill, rounded, c.alphaAware));
      EXPECT_EQ(kindOf(x.get()), c.x);
      // A null result means that the factory has already deleted the input, as the caller has
      // nothing left to delete it through.
      if (!x) {
        EXPECT_EQ(deletions, 1);
      }
      // Set back so that the next count belongs to the Y shear alone. The X shear and its input
      // are still alive here if one was made.
      deletions = 0;
      std::unique_ptr<YShear> y(createYShear(provider(*c.model, 4, rows, &deletions), &s, fill, rounded, c.alphaAware));
      EXPECT_EQ(kindOf(y.get()), c.y);
      if (!y) {
        EXPECT_EQ(deletions, 1);
      }
      EXPECT_TRUE(!x || x->isValid());
      EXPECT_TRUE(!y || y->isValid());
    }
  }
  // Nulls: no input, no factor, a factor that is not finite.
  EXPECT_EQ(createXShear(nullptr, &s, grayValue(0), true, false), nullptr);
  EXPECT_EQ(createYShear(nullptr, &s, grayValue(0), true, false), nullptr);
  // A NaN or an infinity gives no usable shift or size, so the factories must refuse it before
  // they compute either.
  for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()}) {
    int deletions = 0;
    EXPECT_EQ(createXShear(provider(RgbGrayModel(), 2, Rows(2, Bytes(2))), &bad, grayValue(0), true, false), nullptr);
    EXPECT_EQ(createYShear(provider(RgbGrayModel(), 2, Rows(2, Bytes(2)), &deletions), &bad, grayValue(0), false, false),
              nullptr);
    EXPECT_EQ(deletions, 1);
  }
  int deletions = 0;
  // Here the pointer to the slope is null, and the input must be deleted just as for a bad value.
  EXPECT_EQ(createXShear(provider(RgbGrayModel(), 2, Rows(2, Bytes(2)), &deletions), nullptr, grayValue(0), true, false),
            nullptr);
  EXPECT_EQ(deletions, 1);
}

// An RGB Y shear of a gray image with transparent levels blends alpha.
TEST_F(ShearsTest, GrayWithTransparencyShearedAsRgbBlendsAlpha) {
  RgbGrayModel gray;
  // Gives level 0 an alpha of its own, which together with the alpha-aware flag below selects the
  // RGB class.
  gray.setTransparent(0);
  const double s = 0.5;
  std::unique_ptr<YShear> shear(createYShear(
      provider(gray, 3, grayRows(3, 2, [](int x, int) { return x * 100; })), &s, grayValue(0), false, true));
  ASSERT_NE(shear, nullptr);
  auto* rgb = dynamic_cast<RgbYShearInterpolated*>(shear.get());
  ASSERT_NE(rgb, nullptr);
  EXPECT_TRUE(rgb->getAlphaFlag());
}

// ---- skipped rows and point mappings -----------------------------------------------------

TEST_F(ShearsTest, SkipRowsEqualsPullingAndDropping) {
  const int w = 13, h = 9;
  for (int stride : {1, 4}) {
    const Rows in = randomBytes(w, h, stride, 21u + stride);
    const auto model = [&] { return modelFor(stride); };
    const PixelValue fill = stride == 1 ? grayValue(90) : rgbValue(0x80706050u);
    for (double s : {0.45, -0.7}) {
      // With the slopes 0.45 and -0.7 over 13 columns the output has 15 and 18 rows. Skipping 11
      // thus goes past the 9 input rows while output is still left, and skipping 0 must change
      // nothing.
      for (int n : {0, 1, 4, 11}) {
        for (bool rounded : {true, false}) {
          SCOPED_TRACE(::testing::Message() << "stride " << stride << " s " << s << " n " << n << " rounded "
                                            << rounded);
          const double xs = 0.3;
          // The Y shear alone, then the pair the rotation uses.
          std::unique_ptr<YShear> skipped(createYShear(provider(*model(), w, in), &s, fill, rounded, false));
          std::unique_ptr<YShear> pulled(createYShear(provider(*model(), w, in), &s, fill, rounded, false));
          ASSERT_TRUE(skipped && pulled);
          // The skip comes before the first pull. The rows after it must be as if the skipped ones
          // had been computed, blending with the row above included.
          skipped->skipRows(n);
          Rows all = pullAll(*pulled, stride);
          all.erase(all.begin(), all.begin() + n);
          EXPECT_EQ(pullAll(*skipped, stride), all);

          // The X shear takes over y1, so the raw pointer is kept just to skip rows and is valid
          // while x1 lives. If no Y shear were made, x1 would be null too and the check below
          // would stop the test before y1 is used.
          YShear* y1 = createYShear(provider(*model(), w, in), &s, fill, rounded, false);
          std::unique_ptr<XShear> x1(createXShear(y1, &xs, fill, rounded, false));
          std::unique_ptr<XShear> x2(createXShear(
              createYShear(provider(*model(), w, in), &s, fill, rounded, false), &xs, fill, rounded, false));
          ASSERT_TRUE(x1 && x2);
          // Both shears have to be told. The result lacks n rows and not 2n, so the skip of the X
          // shear moves its own row number and does not pull from its input. Without the second
          // call the rows would arrive with the shifts of the first n rows.
          y1->skipRows(n);
          x1->skipRows(n);
          Rows chained = pullAll(*x2, stride);
          chained.erase(chained.begin(), chained.begin() + n);
          EXPECT_EQ(pullAll(*x1, stride), chained);
        }
      }
    }
  }
}

// Finds the one non-zero pixel.
bool findMark(const Rows& rows, int& x, int& y) {
  // Counts bytes as columns, so it suits one-byte pixels. Without a mark it returns false and
  // leaves x and y as they were.
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      if (rows[r][c]) {
        x = static_cast<int>(c);
        y = static_cast<int>(r);
        return true;
      }
  return false;
}

TEST_F(ShearsTest, PointMappingsPredictWhereAMarkLands) {
  const int w = 7, h = 6;
  const int size[2] = {w, h};
  for (double s : {0.7, -0.7, 1.0, -1.3, 0.25}) {
    // The four corners and one inner pixel, so that both the fixed and the farthest row and column
    // are tried for either sign of the slope.
    for (auto [mx, my] : {std::pair{0, 0}, std::pair{6, 5}, std::pair{3, 2}, std::pair{0, 5}, std::pair{6, 0}}) {
      SCOPED_TRACE(::testing::Message() << "s " << s << " mark " << mx << "," << my);
      const Rows in = grayRows(w, h, [&](int x, int y) { return x == mx && y == my ? 255 : 0; });
      // The rounded variant moves the mark as one whole pixel; blending would spread it over two.
      std::unique_ptr<XShear> xs(createXShear(provider(RgbGrayModel(), w, in), &s, grayValue(0), true, false));
      ASSERT_NE(xs, nullptr);
      int fx = -1, fy = -1;
      ASSERT_TRUE(findMark(pullAll(*xs, 1), fx, fy));
      Point2d p(mx, my);
      xShearPoint(size, &s, p);
      // The filter moves by whole pixels and the mapping by the exact amount, so they may differ
      // by half a pixel. For s = 0.7 and a mark in row 2 the exact move is 1.4 and the whole one
      // is 1. The tiny extra allows for rounding in the arithmetic.
      EXPECT_LE(std::fabs(fx - p.x), 0.5 + 1e-9);
      EXPECT_EQ(fy, my);

      // The windowed Y shear by s is what yShearPoint maps for -s.
      std::unique_ptr<YShear> ys(createYShear(provider(RgbGrayModel(), w, in), &s, grayValue(0), true, false));
      ASSERT_NE(ys, nullptr);
      ASSERT_TRUE(findMark(pullAll(*ys, 1), fx, fy));
      Point2d q(mx, my);
      const double negated = -s;
      yShearPoint(size, &negated, q);
      EXPECT_EQ(fx, mx);
      EXPECT_LE(std::fabs(fy - q.y), 0.5 + 1e-9);

      // The tiled Y shear by -s moves the mark to within a pixel of it.
      TiledYShear tiled(provider(RgbGrayModel(), w, in), &negated, grayValue(0), false);
      ASSERT_TRUE(tiled.isValid());
      int tx = -1, ty = -1;
      ASSERT_TRUE(findMark(pullAll(tiled, 1), tx, ty));
      EXPECT_EQ(tx, mx);
      EXPECT_LE(std::abs(ty - fy), 1);
    }
  }
}

TEST_F(ShearsTest, BlendTable) {
  std::uint8_t table[256];
  const double f = 0.3;
  buildBlendTable(table, &f);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[1], 0);
  EXPECT_EQ(table[10], 3);
  EXPECT_EQ(table[255], 76);
}

// ---- hostile sizes ----------------------------------------------------------------------

TEST_F(ShearsTest, SizesPastInt32AndHugeWindowsAreRefused) {
  struct Case {
    const char* name;
    bool y;
    Size size;
    double s;
  };
  // At 4 bytes per pixel each case passes a different limit. The growth is about 4.29 billion in
  // the first and third, and a row takes 2.4 billion bytes in the second. The fourth has a height
  // that fits an int but needs a window of about 100 million rows. In the last the row has 800
  // million bytes and the window just 2 rows, so the number of columns alone is too much.
  const Case cases[] = {
      {"x wider than int32", false, {10, 1 << 30}, 4.0},
      {"x rows too large", false, {600000000, 2}, 0.0},
      {"y higher than int32", true, {1 << 30, 10}, 4.0},
      {"y window too large", true, {100000, 1}, 1000.0},
      {"y columns beyond the budget", true, {200000000, 1}, 1e-9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int deletions = 0;
    auto* in = new ClaimedSizeProvider(RgbModel(32), c.size, &deletions);
    // The two factories return different types, and a conditional expression needs a common one,
    // hence the cast to the base class.
    RowProviderInterface* shear = c.y ? static_cast<RowProviderInterface*>(createYShear(in, &c.s, rgbValue(0), false, false))
                                      : createXShear(in, &c.s, rgbValue(0), false, false);
    EXPECT_EQ(shear, nullptr);
    EXPECT_EQ(deletions, 1);
  }
  int deletions = 0;
  const double bad = std::nan("");
  // A constructor cannot return null, so the refusal shows in isValid. The input is deleted by
  // then, as the count is read while the object still exists.
  TiledYShear tiled(new ClaimedSizeProvider(RgbModel(32), Size{4, 4}, &deletions), &bad, rgbValue(0), false);
  EXPECT_FALSE(tiled.isValid());
  EXPECT_EQ(deletions, 1);
}

}  // namespace
