/*
 * Checks the resampling kernels at three levels: the curve itself, the taps one output sample
 * reads, and the table of taps for a run of outputs. Kernel values are compared with ImageMagick
 * tables read from the fixture directory. The tap tests go through tapsOf, which sizes a buffer,
 * lets the kernel fill it and copies the used part into a comparable form. The last two tests
 * cover the table layout and the tap count, which decide how much memory a caller must provide.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/OutsideTools.h"
#include "transforms/Resampler.h"

namespace {

using namespace Oxel;

std::string dataDir() {
  return OutsideTools::fixtureDir("resample");
}

struct TablePoint {
  double x;
  double weight;
};

// The (x, weight) lines of one of ImageMagick's filter tables.
std::vector<TablePoint> readFilterTable(const std::string& file) {
  std::ifstream in(dataDir() + "/" + file);
  std::vector<TablePoint> points;
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines and '#' lines carry no data; a line that does not parse as two numbers is
    // dropped below.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    TablePoint p{};
    if (fields >> p.x >> p.weight) points.push_back(p);
  }
  return points;
}

TEST(ResampleKernels, AgreeWithImageMagicksFilterTables) {
  struct Case {
    int kernel;
    const char* file;
    double tolerance;
  };
  const Case cases[] = {
      {ResampleKernelTriangle, "filter_1_Triangle.txt", 1e-12},
      {ResampleKernelCubic, "filter_2_Hermite.txt", 1e-12},
      {ResampleKernelBell, "filter_3_Quadratic.txt", 1e-12},
      {ResampleKernelBSpline, "filter_4_Spline.txt", 1e-12},
      // ImageMagick's Lanczos goes through its fast sinc approximation.
      {ResampleKernelLanczos3, "filter_5_Lanczos.txt", 1e-6},
      {ResampleKernelMitchell, "filter_6_Mitchell.txt", 1e-12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::unique_ptr<Resampler> kernel(createResampleKernel(c.kernel, 0.0001));
    ASSERT_NE(kernel, nullptr);
    const std::vector<TablePoint> points = readFilterTable(c.file);
    // A table that cannot be opened comes back empty, and the loop below would then pass without
    // comparing anything.
    ASSERT_GE(points.size(), 100u);
    // ImageMagick steps x from 0 by the single-precision 0.01, summed in
    // double, and prints it rounded to two places; its last line is the
    // support itself.
    double x = 0.0;
    for (const TablePoint& p : points) {
      // When the step has run past the support, x is pulled back to it: for support 1, a last x of
      // about 1.01 would otherwise miss the printed 1.00 by more than the 0.0051 allowed.
      if (p.x == kernel->getSupport() && x > p.x) x = p.x;
      // Rounding to two places moves x by at most 0.005. A larger gap means the steps and the
      // table lines no longer match, so the test stops here.
      ASSERT_NEAR(x, p.x, 0.0051);
      EXPECT_NEAR(kernel->evaluate(x), p.weight, c.tolerance) << "x = " << x;
      EXPECT_EQ(kernel->evaluate(-x), kernel->evaluate(x));
      // The float suffix matters: 0.01f is about 2.2e-10 below 0.01, so after 100 steps a double
      // 0.01 would be off by about 2.2e-8, far more than the 1e-12 tolerance can hide on a sloping
      // curve.
      x += 0.01f;
    }
    // Strict comparisons: the kernel is 0 at its support.
    EXPECT_EQ(kernel->evaluate(kernel->getSupport()), 0.0);
    EXPECT_EQ(kernel->getSupport(), resampleSupport(c.kernel));
  }
  EXPECT_EQ(createResampleKernel(0, 0.0001), nullptr);
  EXPECT_EQ(createResampleKernel(7, 0.0001), nullptr);
}

struct Tap {
  int index;
  float weight;
  // Weights compare exactly, so expected values must round to the same float as the computed ones.
  bool operator==(const Tap&) const = default;
};

// Lets gtest print a tap as (index, weight) when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Tap& t) {
  return out << "(" << t.index << ", " << t.weight << ")";
}

// Returns the taps of one output sample in the order buildTaps wrote them. The scale is out / in,
// so 4 to 8 gives 2 and 8 to 4 gives 0.5. Only the n taps reported as written are copied; the rest
// of the buffer is ignored.
std::vector<Tap> tapsOf(int kernel, int in, int out, int position) {
  std::unique_ptr<Resampler> k(createResampleKernel(kernel, 0.0001));
  const double scale = static_cast<double>(out) / in;
  std::vector<ResampleTap> taps(static_cast<std::size_t>(resampleTapCapacity(k->getSupport(), scale)));
  const int n = k->buildTaps(scale, in, position, static_cast<int>(taps.size()), taps.data());
  std::vector<Tap> result;
  for (int i = 0; i < n; ++i) result.push_back({taps[i].index, taps[i].weight});
  return result;
}

TEST(ResampleTaps, EdgeCasesOfTheTapRule) {
  struct Case {
    const char* name;
    int kernel, in, out, position;
    std::vector<Tap> taps;
  };
  // Mitchell at distance 1 is (7 - 12 + 16/3) / 6 = 1/18, and at distance 0 it is (16/3) / 6 =
  // 16/18.
  const float eighteenth = static_cast<float>(1.0 / 18.0);
  const float eightNinths = static_cast<float>(16.0 / 18.0);
  // In the one-sample case the centre is 3 / 4 = 0.75, so the two taps lie 0.75 and 0.25 away and
  // both read input 0. In the last case the scale is 1e-5, which brings even the peak weight of 1
  // below the epsilon of 1e-4.
  const std::vector<Case> cases = {
      {"scale 1, Triangle: one tap", ResampleKernelTriangle, 5, 5, 2, {{2, 1.0f}}},
      {"scale 1, Cubic: one tap", ResampleKernelCubic, 5, 5, 3, {{3, 1.0f}}},
      {"scale 1, Bell", ResampleKernelBell, 5, 5, 2, {{1, 0.125f}, {2, 0.75f}, {3, 0.125f}}},
      {"scale 1, Bell at output 0 starts at trunc(-0.5) = 0", ResampleKernelBell, 5, 5, 0,
       {{0, 0.75f}, {1, 0.125f}}},
      {"scale 1, Mitchell", ResampleKernelMitchell, 5, 5, 2,
       {{1, eighteenth}, {2, eightNinths}, {3, eighteenth}}},
      {"scale 1, Mitchell at output 0 mirrors -1 to 1", ResampleKernelMitchell, 5, 5, 0,
       {{1, eighteenth}, {0, eightNinths}, {1, eighteenth}}},
      {"scale 1, Mitchell at the last output mirrors n to n - 1", ResampleKernelMitchell, 5, 5, 4,
       {{3, eighteenth}, {4, eightNinths}, {4, eighteenth}}},
      {"enlarging by 2, Triangle", ResampleKernelTriangle, 4, 8, 1, {{0, 0.5f}, {1, 0.5f}}},
      {"shrinking by 2, Triangle", ResampleKernelTriangle, 8, 4, 1,
       {{1, 0.25f}, {2, 0.5f}, {3, 0.25f}}},
      {"Lanczos3 at output 0: only the centre weighs", ResampleKernelLanczos3, 10, 20, 0,
       {{0, 1.0f}}},
      {"one-sample input: every tap mirrors inside", ResampleKernelMitchell, 1, 4, 3,
       {{0, static_cast<float>((7.0 * 0.75 * 0.75 * 0.75 - 12.0 * 0.5625 + 16.0 / 3.0) / 6.0)},
        {0, static_cast<float>((7.0 * 0.25 * 0.25 * 0.25 - 12.0 * 0.0625 + 16.0 / 3.0) / 6.0)}}},
      {"every weight at or below epsilon: no taps", ResampleKernelLanczos3, 100000, 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tapsOf(c.kernel, c.in, c.out, c.position), c.taps);
  }
  // Lanczos3 positions -1 .. 3 of output 1 at scale 2.5 read inputs 1, 0, 1, 2, 3.
  std::vector<int> indices;
  // Mirrored taps are not merged with the direct ones: input 1 appears twice, once for position -1
  // and once for itself.
  for (const Tap& t : tapsOf(ResampleKernelLanczos3, 10, 25, 1)) indices.push_back(t.index);
  EXPECT_EQ(indices, (std::vector<int>{1, 0, 1, 2, 3}));
}

TEST(ResampleTaps, WeightTableLaysEntriesAtTheCapacity) {
  TriangleResampler kernel(0.0001);
  const double scale = 0.5;
  const int capacity = resampleTapCapacity(kernel.getSupport(), scale);
  // The support of 1 stretches to 1 / 0.5 = 2 inputs on each side, plus the centre.
  ASSERT_EQ(capacity, 5);
  std::vector<ResampleEntry> entries(4);
  std::vector<ResampleTap> taps(static_cast<std::size_t>(capacity) * 4);
  kernel.buildWeightTable(&scale, 8, 4, entries.data(), taps.data());
  for (int i = 0; i < 4; ++i) {
    // Entries start a full capacity apart even when fewer taps are used, so output 2 starts at
    // slot 10.
    EXPECT_EQ(entries[i].taps, taps.data() + capacity * i);
    float sum = 0.0f;
    for (int k = 0; k < entries[i].count; ++k) sum += entries[i].taps[k].weight;
    EXPECT_FLOAT_EQ(sum, 1.0f) << "output " << i;
  }
  // Output 1 is centred on input 2 and keeps inputs 1, 2 and 3; inputs 0 and 4 lie at the support,
  // where the weight is 0.
  EXPECT_EQ(entries[1].count, 3);
}

TEST(ResampleTaps, TapCount) {
  struct Case {
    int in, out;
    // Held as an int so that a case can carry a code that names no kernel.
    int kernel;
    int count;
  };
  // Shrinking widens the reach: 20 to 1 with Lanczos3 covers 3 * 20 = 60 inputs on each side plus
  // the centre, 121. Enlarging does not narrow it: 10 to 20 still counts 3 + 3 + 1 = 7.
  const Case cases[] = {
      {10, 10, ResampleKernelTriangle, 3}, {10, 20, ResampleKernelLanczos3, 7},
      {10, 20, ResampleKernelBell, 3},     {20, 10, ResampleKernelTriangle, 5},
      {20, 1, ResampleKernelLanczos3, 121}, {100, 30, ResampleKernelMitchell, 14},
      {16, 7, 99, 14},  // an unknown code counts with the support 3
      {8, 4, ResampleKernelCubic, 5},      {3, 7, ResampleKernelBSpline, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(resampleTapCount(c.in, c.out, static_cast<ResampleKernel>(c.kernel)), c.count)
        << c.in << " to " << c.out << " with kernel " << c.kernel;
}

}  // namespace
