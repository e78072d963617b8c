// Rows per second of the X shears (gray and RGB, rounded and interpolated,
// 16-bit unsigned interpolated) and of the windowed Y shears (4096 wide,
// s = 0.27 and 1.0), beside a naive loop that shears every pixel with its
// own floating-point weights; and a 30 degree Rotate of a 2048 x 2048 RGB
// image. bench/shear_convert_timing.sh times ImageMagick's single-threaded
// -rotate 30 of the same RGBA image for context.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "oxel/ColorModels.h"
#include "oxel/DataBuffer.h"
#include "oxel/RowProviderInterface.h"
#include "transforms/Rotate.h"
#include "transforms/Shears.h"
#include "RepeatedRows.h"

namespace {

using namespace Oxel;
using BenchRows::RepeatedRows;

constexpr int kWidth = 4096;
constexpr int kHeight = 4096;
constexpr double kPi = 3.141592653589793;

enum Model { Gray, Rgb, Data16 };

std::unique_ptr<DataModel> modelOf(Model m) {
  switch (m) {
    case Gray: return std::make_unique<RgbGrayModel>();
    case Rgb: return std::make_unique<RgbModel>(32);
    default: return std::make_unique<DataModel>(SampleFormatUnsigned, DataType16Bit, 16);
  }
}

PixelValue fillOf(Model m) {
  PixelValue v(m == Gray ? PixelTypeGray : m == Rgb ? PixelTypeRgb : PixelTypeData16);
  v.clear();
  return v;
}

// Pulls rows of a shear, building a new one (untimed) when it runs out.
template <class Make>
void pullRows(benchmark::State& state, Make make) {
  std::unique_ptr<RowProviderInterface> shear(make());
  DataBuffer row(shear->getRowBytes());
  for (auto _ : state) {
    if (shear->getRowsRemaining() == 0) {
      state.PauseTiming();
      shear.reset(make());
      state.ResumeTiming();
    }
    shear->getNextRow(row);
    benchmark::DoNotOptimize(row.getData());
  }
  state.SetItemsProcessed(state.iterations());
}

// range(0): 1 rounded, 0 interpolated.
template <Model M>
void XShearRows(benchmark::State& state) {
  const bool rounded = state.range(0) != 0;
  const double s = 0.27;
  pullRows(state, [&] {
    return createXShear(new RepeatedRows(*modelOf(M), kWidth, kHeight), &s, fillOf(M), rounded, false);
  });
}

// range(0): 1 rounded, 0 interpolated; range(1): s in hundredths.
template <Model M>
void YShearRows(benchmark::State& state) {
  const bool rounded = state.range(0) != 0;
  const double s = state.range(1) / 100.0;
  pullRows(state, [&] {
    return createYShear(new RepeatedRows(*modelOf(M), kWidth, kHeight), &s, fillOf(M), rounded, false);
  });
}

// The obvious interpolated X shear: every output pixel finds its two source
// pixels and blends them with double weights.
void NaiveGrayXShearRows(benchmark::State& state) {
  const double s = 0.27;
  const int outWidth = kWidth + static_cast<int>(std::lround(s * (kHeight - 1)));
  std::vector<std::uint8_t> in(kWidth), out(static_cast<std::size_t>(outWidth));
  for (int i = 0; i < kWidth; ++i) in[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7 + 3);
  int y = 0;
  for (auto _ : state) {
    const double shift = s * y;
    for (int x = 0; x < outWidth; ++x) {
      const double source = x - shift;
      const int left = static_cast<int>(std::floor(source));
      const double t = source - left;
      const double a = left >= 0 && left < kWidth ? in[static_cast<std::size_t>(left)] : 0.0;
      const double b = left + 1 >= 0 && left + 1 < kWidth ? in[static_cast<std::size_t>(left + 1)] : 0.0;
      out[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(a + (b - a) * t + 0.5);
    }
    benchmark::DoNotOptimize(out.data());
    y = (y + 1) % kHeight;
  }
  state.SetItemsProcessed(state.iterations());
}

// One whole turn per iteration; items are output rows.
void Rotate30Rgb2048(benchmark::State& state) {
  const bool rounded = state.range(0) != 0;
  const double angle = 30 * kPi / 180;
  std::int64_t rows = 0;
  for (auto _ : state) {
    Rotate rotation(new RepeatedRows(RgbModel(32), 2048, 2048), &angle, fillOf(Rgb), rounded, false);
    DataBuffer row(rotation.getRowBytes());
    while (rotation.getRowsRemaining() > 0) {
      rotation.getNextRow(row);
      benchmark::DoNotOptimize(row.getData());
      ++rows;
    }
  }
  state.SetItemsProcessed(rows);
}

BENCHMARK_TEMPLATE(XShearRows, Gray)->Arg(1)->Arg(0);
BENCHMARK_TEMPLATE(XShearRows, Rgb)->Arg(1)->Arg(0);
BENCHMARK_TEMPLATE(XShearRows, Data16)->Arg(0);
BENCHMARK(NaiveGrayXShearRows);
BENCHMARK_TEMPLATE(YShearRows, Gray)->Args({1, 27})->Args({0, 27})->Args({1, 100})->Args({0, 100});
BENCHMARK_TEMPLATE(YShearRows, Rgb)->Args({1, 27})->Args({0, 27})->Args({1, 100})->Args({0, 100});
BENCHMARK(Rotate30Rgb2048)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
