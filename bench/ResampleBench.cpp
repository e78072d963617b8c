// Rows per second of each X and Y resampler (gray, RGB, 16-bit, float;
// Mitchell and Lanczos3; 4096 wide; x0.5, x0.3, x2), beside a naive X loop
// that evaluates the kernel for every tap of every row, and the fast
// thumbnail shrink of a 4000 x 3000 RGB image to 400 x 300.
// bench/resample_convert_timing.sh times ImageMagick on the same sizes for
// context (its centre and normalised weights differ).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "oxel/ColorModels.h"
#include "oxel/DataBuffer.h"
#include "oxel/RowProviderInterface.h"
#include "transforms/CreateResampler.h"
#include "transforms/ResampleFilters.h"
#include "transforms/Resampler.h"
#include "RepeatedRows.h"

namespace {

using namespace Oxel;
using BenchRows::RepeatedRows;

constexpr int kWidth = 4096;
// 1048576 rows, a tall source for loops that pull one row in each iteration; once it is used up,
// RepeatedRows leaves the buffer unchanged.
constexpr int kRows = 1 << 20;

enum Model { Gray, Rgb, Data16, Float32 };

// Callers can dereference the result in the same expression and let it go, since RepeatedRows
// keeps a clone.
std::unique_ptr<DataModel> modelOf(Model m) {
  switch (m) {
    case Gray: return std::make_unique<RgbGrayModel>();
    case Rgb: return std::make_unique<RgbModel>(32);
    case Data16: return std::make_unique<DataModel>(SampleFormatUnsigned, DataType16Bit, 16);
    default: return std::make_unique<DataModel>(SampleFormatFloat, DataType32Bit, 32);
  }
}

// state.range(0): kernel; range(1): scale in percent.
template <Model M>
void XPass(benchmark::State& state) {
  const int kernel = static_cast<int>(state.range(0));
  // Integer division truncates: 30 percent of 4096 is 1228.
  const int out = static_cast<int>(kWidth * state.range(1) / 100);
  auto* input = new RepeatedRows(*modelOf(M), kWidth, kRows);
  std::unique_ptr<ImageFilter> filter;
  // M is a template argument, so each instance has one fixed case. The resampler must match the
  // sample layout that modelOf(M) gives the input.
  switch (M) {
    case Gray: filter.reset(new GrayXResampler(input, out, kernel)); break;
    case Rgb: filter.reset(new RgbXResampler(input, out, kernel, false)); break;
    case Data16: filter.reset(new Data16XResampler(input, out, kernel)); break;
    default: filter.reset(new Float32XResampler(input, out, kernel, 0.0f)); break;
  }
  DataBuffer row(filter->getRowBytes());
  for (auto _ : state) {
    // One output row for each iteration, which is why the items are simply the iterations. The
    // filter and the row buffer are set up before timing.
    filter->getNextRow(row);
    benchmark::DoNotOptimize(row.getData());
  }
  state.SetItemsProcessed(state.iterations());
}

template <Model M>
void YPass(benchmark::State& state) {
  const int kernel = static_cast<int>(state.range(0));
  // The height is scaled here and the width stays 4096: 30 percent of 1048576 rows is 314572.
  const int out = static_cast<int>(static_cast<long long>(kRows) * state.range(1) / 100);
  auto* input = new RepeatedRows(*modelOf(M), kWidth, kRows);
  std::unique_ptr<ImageFilter> filter;
  switch (M) {
    case Gray: filter.reset(new GrayYResampler(input, out, kernel)); break;
    case Rgb: filter.reset(new RgbYResampler(input, out, kernel, false)); break;
    case Data16: filter.reset(new Data16YResampler(input, out, kernel)); break;
    default: filter.reset(new Float32YResampler(input, out, kernel, 0.0f)); break;
  }
  DataBuffer row(filter->getRowBytes());
  for (auto _ : state) {
    // The cost depends on the scale: at 50 percent the filter goes through about two input rows
    // for each row it returns, at 200 percent about half a row.
    filter->getNextRow(row);
    benchmark::DoNotOptimize(row.getData());
  }
  state.SetItemsProcessed(state.iterations());
}

// The gray X pass without tables: every row evaluates the kernel for every tap.
void NaiveGrayX(benchmark::State& state) {
  const int kernel = static_cast<int>(state.range(0));
  const int out = static_cast<int>(kWidth * state.range(1) / 100);
  // Taken from the truncated width, so 30 percent becomes 1228 / 4096, about 0.2998, and the taps
  // fit the real output size.
  const double scale = static_cast<double>(out) / kWidth;
  std::unique_ptr<Resampler> k(createResampleKernel(kernel, 0.0001));
  std::vector<std::uint8_t> in(kWidth);
  for (int i = 0; i < kWidth; ++i) in[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7 + 3);
  std::vector<std::uint8_t> dst(static_cast<std::size_t>(out));
  // Sized once from the kernel's support and the scale, so the timed loop does no allocation of
  // its own for taps.
  std::vector<ResampleTap> taps(static_cast<std::size_t>(resampleTapCapacity(k->getSupport(), scale)));
  for (auto _ : state) {
    for (int i = 0; i < out; ++i) {
      // Rebuilding the taps for each pixel of each row is the work that this benchmark exists to
      // show; n is the number of taps filled in.
      const int n = k->buildTaps(scale, kWidth, i, static_cast<int>(taps.size()), taps.data());
      double sum = 0.0;
      for (int t = 0; t < n; ++t) sum += static_cast<double>(taps[t].weight) * in[static_cast<std::size_t>(taps[t].index)];
      // Adding 0.5 makes the cast round: 99.6 becomes 100.1 and is stored as 100. The clamp comes
      // before the cast because kernels with negative weights can leave the byte range, and
      // converting such a double would be undefined: -3.2 ends as 0 and 260 as 255.
      const double v = sum + 0.5;
      dst[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations());
}

// The fast Mitchell shrink of thumbnails: 4000 x 3000 RGB to 400 x 300, per image.
void FastThumbnailShrink(benchmark::State& state) {
  // The chain can be read once, so it is built anew in each iteration, and its setup is part of
  // the time for each image.
  for (auto _ : state) {
    const int size[2] = {400, 300};
    std::unique_ptr<RowProviderInterface> chain(createResampler(
        new RepeatedRows(RgbModel(32), 4000, 3000), size, ResampleKernelMitchell, true, false));
    DataBuffer row(chain->getRowBytes());
    while (chain->getRowsRemaining() > 0) chain->getNextRow(row);
    benchmark::DoNotOptimize(row.getData());
  }
  // Items are whole images here, not rows as in the passes above.
  state.SetItemsProcessed(state.iterations());
}

// Six runs for each benchmark, two kernels by three scales. The order matters: the kernel is read
// as range(0) and the percentage as range(1).
void passArgs(benchmark::internal::Benchmark* b) {
  for (int kernel : {ResampleKernelMitchell, ResampleKernelLanczos3})
    for (int percent : {50, 30, 200}) b->Args({kernel, percent});
}

BENCHMARK(XPass<Gray>)->Apply(passArgs);
BENCHMARK(XPass<Rgb>)->Apply(passArgs);
BENCHMARK(XPass<Data16>)->Apply(passArgs);
BENCHMARK(XPass<Float32>)->Apply(passArgs);
BENCHMARK(YPass<Gray>)->Apply(passArgs);
BENCHMARK(YPass<Rgb>)->Apply(passArgs);
BENCHMARK(YPass<Data16>)->Apply(passArgs);
BENCHMARK(YPass<Float32>)->Apply(passArgs);
BENCHMARK(NaiveGrayX)->Apply(passArgs);
BENCHMARK(FastThumbnailShrink)->Unit(benchmark::kMillisecond);

}  // namespace
