// The X and Y resamplers against the reference computation of
// tests/data/resample/make_reference.py, exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "core/filters/RowListProvider.h"
#include "data/resample/ResampleReference.inc"
#include "oxel/ColorModels.h"
#include "transforms/ResampleFilters.h"

namespace {

using namespace Oxel;
using OxelTest::pullRows;
using OxelTest::RowListProvider;
using Bytes = std::vector<std::uint8_t>;
namespace Ref = ResampleReference;

// bits is the number of used bits in each 16-bit sample and sets the upper clamp: 12 gives 4095,
// although the storage could hold 65535.
DataModel data16(int bits) { return DataModel(SampleFormatUnsigned, DataType16Bit, bits); }
DataModel float32() { return DataModel(SampleFormatFloat, DataType32Bit, 32); }

// Samples of a given byte size as the bytes of one row, or of one pixel per row.
template <class T>
Bytes asBytes(const std::vector<T>& samples) {
  Bytes out(samples.size() * sizeof(T));
  std::memcpy(out.data(), samples.data(), out.size());
  return out;
}

// Converts element by element, since the integer reference tables hold plain ints. The values must
// fit T, because an unsigned T would wrap silently.
template <class T, class From>
std::vector<T> cast(const std::vector<From>& in) {
  return std::vector<T>(in.begin(), in.end());
}

// Cuts the bytes into rows of one pixel each, so that the same line can be fed to a Y resampler.
// The length must be a multiple of pixelBytes, or the last slice would run past the end.
std::vector<Bytes> column(const Bytes& bytes, int pixelBytes) {
  std::vector<Bytes> rows;
  for (std::size_t i = 0; i < bytes.size(); i += static_cast<std::size_t>(pixelBytes))
    rows.emplace_back(bytes.begin() + static_cast<long>(i),
                      bytes.begin() + static_cast<long>(i) + pixelBytes);
  return rows;
}

// The samples of one resampled line, along X (one row) or Y (one column).
template <class T>
std::vector<T> resampleLine(bool vertical, const DataModel& model, const Bytes& line, int out,
                            const std::function<ImageFilter*(RowProviderInterface*, int)>& make) {
  // One T stands for one whole pixel, so a 32-bit colour pixel travels as a single uint32_t and
  // the sample count equals the pixel count.
  const int pixelBytes = static_cast<int>(sizeof(T));
  const int count = static_cast<int>(line.size()) / pixelBytes;
  RowProviderInterface* input = vertical ? new RowListProvider(model, 1, column(line, pixelBytes))
                                         : new RowListProvider(model, count, {line});
  // make receives the raw input pointer and only the filter is held here, so releasing the input
  // is left to the filter.
  std::unique_ptr<ImageFilter> filter(make(input, out));
  EXPECT_TRUE(filter->isValid());
  std::vector<T> samples;
  for (const Bytes& row : pullRows(*filter)) {
    // Along X there is one row of out samples, along Y there are out rows of one sample. Both end
    // up as the same flat list, so one expected vector can serve both directions. Copying exactly
    // n samples ignores any bytes a row carries beyond its pixels, and memcpy avoids reading a T
    // from a byte buffer that may not be aligned for it.
    const int n = vertical ? 1 : out;
    std::vector<T> part(static_cast<std::size_t>(n));
    std::memcpy(part.data(), row.data(), part.size() * sizeof(T));
    samples.insert(samples.end(), part.begin(), part.end());
  }
  return samples;
}

// Runs each line through the X filter, then stands it up as a column for the Y filter. Both must
// give the same bytes, which ties the two implementations to each other as well as to the
// reference.
TEST(ResampleFilters, GrayLinesMatchTheReference) {
  struct Case {
    const char* name;
    const std::vector<int>& input;
    int kernel;
    const std::vector<int>& expected;
  };
  const Case cases[] = {
      {"ramp, Triangle, to 7", Ref::kRamp, ResampleKernelTriangle, Ref::kRampTriangleTo7},
      {"ramp, Triangle, to 40", Ref::kRamp, ResampleKernelTriangle, Ref::kRampTriangleTo40},
      {"ramp, Mitchell, to 7", Ref::kRamp, ResampleKernelMitchell, Ref::kRampMitchellTo7},
      {"ramp, Mitchell, to 40", Ref::kRamp, ResampleKernelMitchell, Ref::kRampMitchellTo40},
      {"ramp, Lanczos3, to 7", Ref::kRamp, ResampleKernelLanczos3, Ref::kRampLanczos3To7},
      {"ramp, Lanczos3, to 40", Ref::kRamp, ResampleKernelLanczos3, Ref::kRampLanczos3To40},
      {"spikes, Triangle, to 7", Ref::kSpikes, ResampleKernelTriangle, Ref::kSpikesTriangleTo7},
      {"spikes, Triangle, to 40", Ref::kSpikes, ResampleKernelTriangle, Ref::kSpikesTriangleTo40},
      {"spikes, Mitchell, to 7", Ref::kSpikes, ResampleKernelMitchell, Ref::kSpikesMitchellTo7},
      {"spikes, Mitchell, to 40", Ref::kSpikes, ResampleKernelMitchell, Ref::kSpikesMitchellTo40},
      {"spikes, Lanczos3, to 7", Ref::kSpikes, ResampleKernelLanczos3, Ref::kSpikesLanczos3To7},
      {"spikes, Lanczos3, to 40", Ref::kSpikes, ResampleKernelLanczos3, Ref::kSpikesLanczos3To40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes line = asBytes(cast<std::uint8_t>(c.input));
    // The target length comes from the expected table, so the sizes in the case names are labels
    // only and have no effect on the run.
    const int out = static_cast<int>(c.expected.size());
    // A local copy lets the [=] lambdas capture just an int instead of a copy of the whole case.
    const int kernel = c.kernel;
    const auto expected = cast<std::uint8_t>(c.expected);
    EXPECT_EQ(resampleLine<std::uint8_t>(false, RgbGrayModel(), line, out,
                                         [=](auto* in, int n) {
                                           return new GrayXResampler(in, n, kernel);
                                         }),
              expected);
    EXPECT_EQ(resampleLine<std::uint8_t>(true, RgbGrayModel(), line, out,
                                         [=](auto* in, int n) {
                                           return new GrayYResampler(in, n, kernel);
                                         }),
              expected);
    // Plain 8-bit data resamples as gray levels.
    EXPECT_EQ(resampleLine<std::uint8_t>(
                  false, DataModel(SampleFormatUnsigned, DataType8Bit, 8), line, out,
                  [=](auto* in, int n) { return new GrayXResampler(in, n, kernel); }),
              expected);
  }
}

// The clamp has to follow the model's bit count, not the storage type: with 12 bits an overshoot
// must stop at 4095, where a plain 16-bit clamp would let it through.
TEST(ResampleFilters, SixteenBitLinesClampToTheModelsRange) {
  struct Case {
    const char* name;
    int bits;
    const std::vector<int>& input;
    const std::vector<int>& expected;
  };
  const Case cases[] = {
      {"12 bits", 12, Ref::kData12, Ref::kData12Lanczos3To20},
      {"16 bits", 16, Ref::kData16, Ref::kData16Lanczos3To20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes line = asBytes(cast<std::uint16_t>(c.input));
    const auto expected = cast<std::uint16_t>(c.expected);
    const int out = static_cast<int>(expected.size());
    // Lanczos3 rings beyond both ends of the range here.
    bool low = false, high = false;
    // Guards the test data itself. Unless the expected line touches both 0 and the top value, 4095
    // or 65535, a filter with a missing clamp could still pass.
    for (std::uint16_t v : expected) {
      low = low || v == 0;
      high = high || v == (1 << c.bits) - 1;
    }
    EXPECT_TRUE(low && high);
    EXPECT_EQ(resampleLine<std::uint16_t>(false, data16(c.bits), line, out,
                                          [](auto* in, int n) {
                                            return new Data16XResampler(in, n,
                                                                        ResampleKernelLanczos3);
                                          }),
              expected);
    EXPECT_EQ(resampleLine<std::uint16_t>(true, data16(c.bits), line, out,
                                          [](auto* in, int n) {
                                            return new Data16YResampler(in, n,
                                                                        ResampleKernelLanczos3);
                                          }),
              expected);
  }
}

// X and Y have separate expected tables here, unlike the integer tests, so a result from one
// direction must not be checked against the other. Values are compared with ==, with no tolerance.
TEST(ResampleFilters, FloatLinesFollowTheNoDataRules) {
  struct Case {
    const char* name;
    int kernel;
    const std::vector<float>& x;
    const std::vector<float>& y;
  };
  const Case cases[] = {
      {"Triangle to 7", ResampleKernelTriangle, Ref::kFloatsTriangleTo7X, Ref::kFloatsTriangleTo7Y},
      {"Triangle to 37", ResampleKernelTriangle, Ref::kFloatsTriangleTo37X,
       Ref::kFloatsTriangleTo37Y},
      {"Lanczos3 to 7", ResampleKernelLanczos3, Ref::kFloatsLanczos3To7X, Ref::kFloatsLanczos3To7Y},
      {"Lanczos3 to 37", ResampleKernelLanczos3, Ref::kFloatsLanczos3To37X,
       Ref::kFloatsLanczos3To37Y},
  };
  const Bytes line = asBytes(Ref::kFloats);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int kernel = c.kernel;
    // Taken from the X table and used for both directions, so the Y table of a case must have the
    // same length.
    const int out = static_cast<int>(c.x.size());
    EXPECT_EQ(resampleLine<float>(false, float32(), line, out,
                                  [=](auto* in, int n) {
                                    return new Float32XResampler(in, n, kernel, 0.0f);
                                  }),
              c.x);
    EXPECT_EQ(resampleLine<float>(true, float32(), line, out,
                                  [=](auto* in, int n) {
                                    return new Float32YResampler(in, n, kernel, 0.0f);
                                  }),
              c.y);
  }
}

// Checks only that both filters are valid and deliver all 19 samples. The values are not compared:
// mixing inf and -inf gives NaN, NaN equals nothing, and weighted sums around the largest float
// may overflow.
TEST(ResampleFilters, FloatLinesWithNanAndInfinitiesStayDefined) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float max = std::numeric_limits<float>::max();
  const Bytes line = asBytes(std::vector<float>{nan, 1.0f, inf, -inf, max, -max, 0.0f, 2.0f});
  const auto across = resampleLine<float>(false, float32(), line, 19, [](auto* in, int n) {
    return new Float32XResampler(in, n, ResampleKernelLanczos3, 0.0f);
  });
  const auto down = resampleLine<float>(true, float32(), line, 19, [](auto* in, int n) {
    return new Float32YResampler(in, n, ResampleKernelLanczos3, 0.0f);
  });
  EXPECT_EQ(across.size(), 19u);
  EXPECT_EQ(down.size(), 19u);
}

// The final true asks for alpha handling. Each pixel is compared as one 32-bit word, so an error
// in a single channel, alpha included, fails the whole pixel.
TEST(ResampleFilters, RgbaLinesLendTransparentWeight) {
  struct Case {
    const char* name;
    int kernel;
    const std::vector<int>& expected;
  };
  const Case cases[] = {
      {"Mitchell to 5", ResampleKernelMitchell, Ref::kRgbaMitchellTo5},
      {"Mitchell to 29", ResampleKernelMitchell, Ref::kRgbaMitchellTo29},
      {"Triangle to 5", ResampleKernelTriangle, Ref::kRgbaTriangleTo5},
      {"Triangle to 29", ResampleKernelTriangle, Ref::kRgbaTriangleTo29},
  };
  const Bytes line = asBytes(cast<std::uint8_t>(Ref::kRgba));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int kernel = c.kernel;
    const Bytes bytes = asBytes(cast<std::uint8_t>(c.expected));
    // The reference lists single channel bytes, four to a pixel, so 5 output pixels take 20
    // entries. Copying them into words gives the same byte order in memory as the filter's rows.
    std::vector<std::uint32_t> expected(bytes.size() / 4);
    std::memcpy(expected.data(), bytes.data(), bytes.size());
    const int out = static_cast<int>(expected.size());
    EXPECT_EQ(resampleLine<std::uint32_t>(false, RgbModel(32), line, out,
                                          [=](auto* in, int n) {
                                            return new RgbXResampler(in, n, kernel, true);
                                          }),
              expected);
    EXPECT_EQ(resampleLine<std::uint32_t>(true, RgbModel(32), line, out,
                                          [=](auto* in, int n) {
                                            return new RgbYResampler(in, n, kernel, true);
                                          }),
              expected);
  }
}

TEST(ResampleFilters, RgbWithoutAlphaHandlingSumsEveryByte) {
  // Pixels (0, 0, 0, 0) and (200, 100, 50, 255): alpha is an ordinary channel.
  const Bytes line = {0, 0, 0, 0, 200, 100, 50, 255};
  const auto words = resampleLine<std::uint32_t>(false, RgbModel(32), line, 3, [](auto* in, int n) {
    return new RgbXResampler(in, n, ResampleKernelTriangle, false);
  });
  ASSERT_EQ(words.size(), 3u);
  // Output 1 of 3 lies at source position 1 * 2 / 3, so the Triangle weighs the pixels 1/3 and
  // 2/3. Two thirds of (200, 100, 50, 255) round to (133, 67, 33, 170); alpha is scaled like the
  // colours, and the colours are not divided by it.
  EXPECT_EQ(RgbaColor(words[1]), RgbaColor(133, 67, 33, 170));
  RgbXResampler rgb24(new RowListProvider(RgbModel(24), 2, {line}), 3, ResampleKernelTriangle,
                      true);
  EXPECT_FALSE(rgb24.hasAlphaHandling());  // alpha handling needs 32 bits per pixel
}

// Packs bits (0 or 1 each) most significant first.
Bytes packBits(const std::vector<int>& bits) {
  // Rounds up to whole bytes and leaves the unused low bits of the last one at 0. Ten bits take
  // two bytes, and bit 9 sets 0x80 >> 1 = 0x40 in the second.
  Bytes out((bits.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) out[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
  return out;
}

// The input has one bit per pixel and the output one byte, so the filter has to report a gray
// model in place of its input's. Only the first out bytes of the row are pixels to compare.
TEST(ResampleFilters, BitonalRowsBecomeGrayLevels) {
  struct Case {
    const char* name;
    int kernel;
    const std::vector<int>& expected;
  };
  const Case cases[] = {
      {"Mitchell to 13", ResampleKernelMitchell, Ref::kBitsMitchellTo13},
      {"Mitchell to 57", ResampleKernelMitchell, Ref::kBitsMitchellTo57},
      {"Lanczos3 to 13", ResampleKernelLanczos3, Ref::kBitsLanczos3To13},
      {"Lanczos3 to 57", ResampleKernelLanczos3, Ref::kBitsLanczos3To57},
  };
  const int width = static_cast<int>(Ref::kBits.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int out = static_cast<int>(c.expected.size());
    // The reference sums every tap; the filter skips runs of 0 bits.
    BitonalXResampler filter(new RowListProvider(BitonalModel(), width, {packBits(Ref::kBits)}),
                             out, c.kernel);
    ASSERT_TRUE(filter.isValid());
    EXPECT_EQ(filter.getDataModel()->getDataModelType(), DataModelTypeGray);
    const auto rows = pullRows(filter);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Bytes(rows[0].begin(), rows[0].begin() + out), cast<std::uint8_t>(c.expected));
  }
}

// Recomputes every output from the filter's own tap table, so this covers the skipping of 0 bits
// and not the weights themselves, which the reference tables check.
TEST(ResampleFilters, BitonalRunShortcutEqualsThePlainSum) {
  // A fixed seed makes all 200 trials the same on every run, so a failure can be repeated. The
  // multiplication relies on unsigned wraparound, and the shift drops the low bits, which vary
  // least in such a generator.
  std::uint32_t seed = 12345;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int trial = 0; trial < 200; ++trial) {
    const int width = 1 + static_cast<int>(next() % 150);
    const int out = 1 + static_cast<int>(next() % 200);
    // Covers 1 to 6, the kernel numbers the filters accept; HostileSizes checks that 0 and 7 are
    // refused.
    const int kernel = 1 + static_cast<int>(next() % 6);
    // Long runs of 0 bits with a few set ones.
    std::vector<int> bits(static_cast<std::size_t>(width));
    // About one bit in nine is set, which leaves runs of 0 bits of many lengths, some of them
    // crossing byte boundaries.
    for (int& b : bits) b = next() % 9 == 0 ? 1 : 0;
    BitonalXResampler filter(new RowListProvider(BitonalModel(), width, {packBits(bits)}), out,
                             kernel);
    ASSERT_TRUE(filter.isValid());
    const auto rows = pullRows(filter);
    ASSERT_EQ(rows.size(), 1u);
    for (int i = 0; i < out; ++i) {
      const ResampleEntry& entry = filter.getEntries()[i];
      double sum = 0.0;
      for (int k = 0; k < entry.count; ++k)
        if (bits[static_cast<std::size_t>(entry.taps[k].index)]) sum += entry.taps[k].weight;
      // Rounds by adding 0.5 and truncating, then clamps: a sum of 127.6 gives 128, 300 gives 255
      // and -3 gives 0. The weights are added without a further factor, so they are already in
      // gray levels.
      const double level = std::min(255.0, std::max(0.0, std::trunc(0.5 + sum)));
      // Stops at the first mismatch and prints the sizes and the kernel, since the trial's random
      // parameters appear nowhere else.
      ASSERT_EQ(rows[0][static_cast<std::size_t>(i)], static_cast<int>(level))
          << "width " << width << " to " << out << ", kernel " << kernel << ", output " << i;
    }
  }
}

// If bit value 0 is transparent, only gray level 0 becomes transparent. Level 1 is already opaque,
// so blends of set and clear bits stay visible.
TEST(ResampleFilters, BitonalTransparencyAndPixelValues) {
  BitonalModel clearZero;
  clearZero.setAlpha(0, 0);
  BitonalXResampler filter(new RowListProvider(clearZero, 8, {{0xF0}}), 4, ResampleKernelTriangle);
  ASSERT_TRUE(filter.isValid());
  const auto* gray = dynamic_cast<const RgbGrayModel*>(filter.getDataModel());
  ASSERT_NE(gray, nullptr);
  EXPECT_EQ(gray->getAlpha(0), 0);
  EXPECT_EQ(gray->getAlpha(1), 255);
  EXPECT_EQ(gray->getAlpha(255), 255);

  // Conversion changes the tag but not the number: bitonal 1 becomes gray level 1, not 255.
  PixelValue value(PixelTypeBitonal);
  value.value[0] = 1;
  filter.convertPixelValue(value);
  EXPECT_EQ(value.tag, PixelTypeGray);
  EXPECT_EQ(value.value[0], 1);

  BitonalXResampler opaque(new RowListProvider(BitonalModel(), 8, {{0xF0}}), 4,
                           ResampleKernelTriangle);
  EXPECT_EQ(dynamic_cast<const RgbGrayModel*>(opaque.getDataModel())->getAlpha(0), 255);
}

// A row source that is also an X resampler: counts its rows read and skipped.
class CountingXInput : public RowListProvider, public XResampler {
 public:
  using RowListProvider::RowListProvider;
  // A skipped row must still be consumed, or the next read would return the wrong one. The
  // qualified call goes straight to the base class, so a skip is not counted as a read too.
  void skipInputRow() override {
    ++skips;
    DataBuffer scratch(getRowBytes());
    RowListProvider::getNextRow(scratch);
  }
  void getNextRow(DataBuffer& out) override {
    ++reads;
    RowListProvider::getNextRow(out);
  }
  int skips = 0;
  int reads = 0;
};

// Neighbouring rows differ by 7 modulo 256 and the pattern repeats only after 256 rows, so being
// off by a row changes the samples a filter sees.
std::vector<Bytes> grayColumn(int rows) {
  std::vector<Bytes> out;
  for (int i = 0; i < rows; ++i) out.push_back({static_cast<std::uint8_t>(i * 7)});
  return out;
}

TEST(YResamplerRing, SkipsTheRowsNoTapUsesOnlyOnXInputs) {
  // 32000 rows to 4 with the Triangle: weights fall below epsilon except
  // within 1600 rows of each centre, so rows between the windows go unused.
  auto* counting = new CountingXInput(RgbGrayModel(), 1, grayColumn(32000));
  GrayYResampler skipping(counting, 4, ResampleKernelTriangle);
  GrayYResampler reading(new RowListProvider(RgbGrayModel(), 1, grayColumn(32000)), 4,
                         ResampleKernelTriangle);
  ASSERT_TRUE(skipping.isValid());
  // Pulling has to come before the counter checks, as it drives the reads and skips. Equal output
  // shows that the skipped rows carried no weight.
  EXPECT_EQ(pullRows(skipping), pullRows(reading));
  EXPECT_GT(counting->skips, 0);
  // One output row spans 8000 input rows, so row 3 is centred at 24000 and its last tap is row
  // 25599. The remaining 6400 rows are neither read nor skipped.
  EXPECT_EQ(counting->reads + counting->skips, 25600);  // up to the last tap of row 3
}

// Mitchell reaches past both ends of so short a column, so taps beyond the last row must reuse it
// from memory. Three reads have to serve all ten output rows.
TEST(YResamplerRing, ShortInputsRepeatTheirLastRowAndAreNeverOverread) {
  int reads = 0;
  auto* input = new RowListProvider(
      RgbGrayModel(), 1, column(asBytes(cast<std::uint8_t>(Ref::kShortColumn)), 1), &reads);
  GrayYResampler filter(input, 10, ResampleKernelMitchell);
  Bytes samples;
  for (const Bytes& row : pullRows(filter)) samples.push_back(row[0]);
  EXPECT_EQ(samples, cast<std::uint8_t>(Ref::kShortColumnMitchellTo10));
  EXPECT_EQ(reads, 3);
}

TEST(YResamplerRing, RowsWithoutTapsAreZeroAndReadNothing) {
  int reads = 0;
  // 100000 rows to 3 with Lanczos3: every weight is at most 3e-5, below epsilon.
  std::vector<Bytes> rows(100000, Bytes{200});
  GrayYResampler filter(new RowListProvider(RgbGrayModel(), 1, std::move(rows), &reads), 3,
                        ResampleKernelLanczos3);
  ASSERT_TRUE(filter.isValid());
  // Construction may read rows, so the count is taken here and the final check covers only the
  // pulling. The input is 200 throughout, so an output of 0 cannot come from an input row.
  const int afterConstruction = reads;
  const auto out = pullRows(filter);
  ASSERT_EQ(out.size(), 3u);
  for (const Bytes& row : out) EXPECT_EQ(row[0], 0);
  EXPECT_EQ(reads, afterConstruction);
}

// Extreme sizes, kernel numbers, null inputs and mismatched models must give either a working
// filter or one that reports itself invalid, without throwing from the constructor.
TEST(ResampleFilters, HostileSizes) {
  struct Case {
    const char* name;
    // Held as a function so that each filter is built, drained and freed in its own turn of the
    // loop. The large cases are then not all in memory together.
    std::function<ImageFilter*()> make;
    bool valid;
  };
  const auto grayRow = [](int width, std::uint8_t v) {
    return new RowListProvider(RgbGrayModel(), width, {Bytes(static_cast<std::size_t>(width), v)});
  };
  const auto grayColumnOf = [](int height, std::uint8_t v) {
    return new RowListProvider(RgbGrayModel(), 1,
                               std::vector<Bytes>(static_cast<std::size_t>(height), Bytes{v}));
  };
  const std::vector<Case> cases = {
      {"X 100000 to 1", [&] { return new GrayXResampler(grayRow(100000, 9), 1, 5); }, true},
      {"X 1 to 100000", [&] { return new GrayXResampler(grayRow(1, 9), 100000, 5); }, true},
      {"Y 100000 to 1", [&] { return new GrayYResampler(grayColumnOf(100000, 9), 1, 1); }, true},
      {"Y 1 to 100000", [&] { return new GrayYResampler(grayColumnOf(1, 9), 100000, 5); }, true},
      {"X Lanczos3 on 2 samples", [&] { return new GrayXResampler(grayRow(2, 9), 50, 5); }, true},
      {"Y Lanczos3 on 2 rows", [&] { return new GrayYResampler(grayColumnOf(2, 9), 50, 5); }, true},
      {"X strong shrink of 4 samples", [&] { return new GrayXResampler(grayRow(4, 9), 1, 6); }, true},
      {"X to width 0", [&] { return new GrayXResampler(grayRow(4, 9), 0, 6); }, false},
      {"Y to height -1", [&] { return new GrayYResampler(grayColumnOf(4, 9), -1, 6); }, false},
      {"X kernel 0", [&] { return new GrayXResampler(grayRow(4, 9), 8, 0); }, false},
      {"Y kernel 7", [&] { return new GrayYResampler(grayColumnOf(4, 9), 8, 7); }, false},
      {"X tap table beyond the int32 range",
       [&] { return new GrayXResampler(grayRow(4, 9), 0x7FFFFFF0, 5); }, false},
      {"Y ring beyond the int32 range",
       [&] {
         // A row is 100000 bytes, so 30000 of them come to 3,000,000,000 bytes, above the int32
         // limit of 2,147,483,647. The rows are left empty because the loop pulls nothing from a
         // filter expected to be invalid.
         return new GrayYResampler(
             new RowListProvider(RgbGrayModel(), 100000, std::vector<Bytes>(30000)), 1, 1);
       },
       false},
      {"X null input", [] { return new GrayXResampler(nullptr, 4, 1); }, false},
      {"Y null input", [] { return new RgbYResampler(nullptr, 4, 1, true); }, false},
      {"16-bit X of gray", [&] { return new Data16XResampler(grayRow(4, 9), 8, 1); }, false},
      {"float Y of gray", [&] { return new Float32YResampler(grayColumnOf(4, 9), 8, 1, 0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ImageFilter> filter(c.make());
    EXPECT_EQ(filter->isValid(), c.valid);
    // An invalid filter is still an object that can be queried and destroyed. It must report no
    // rows left, so that a caller looping on that count does nothing.
    if (!c.valid) {
      EXPECT_EQ(filter->getRowsRemaining(), 0);
      continue;
    }
    // A flat input of 9 stays near 9 (the weights are not normalised, and
    // a strong shrink may leave a sample without taps, at 0).
    for (const Bytes& row : pullRows(*filter)) {
      // The width limits the check to real pixels, leaving out any padding at the end of the row.
      // Only an upper bound is tested, so a sample of 0 passes.
      Size size{};
      filter->getSize(size);
      for (int x = 0; x < size.width; ++x) ASSERT_LE(row[static_cast<std::size_t>(x)], 12);
    }
  }
}

}  // namespace
