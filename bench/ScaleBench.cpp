// Rows per second of the nearest-neighbour Scale: 8-bit and 32-bit rows of
// 4096 pixels shrunk (index table) and enlarged x3 (runs), 1-bit rows
// enlarged x4 through runs beside a per-pixel bit lookup, and bitonal
// height shrinking by OR (every row ORed against every OR-step-th row).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "oxel/BitonalModel.h"
#include "oxel/ColorModels.h"
#include "oxel/DataBuffer.h"
#include "transforms/Scale.h"
#include "RepeatedRows.h"

namespace {

using namespace Oxel;
using BenchRows::RepeatedRows;

constexpr int kWidth = 4096;
constexpr int kRows = 1 << 20;

// state.range(0): output width in percent of the input's.
template <int Bits>
void ScaleColumns(benchmark::State& state) {
  const int out = static_cast<int>(kWidth * state.range(0) / 100);
  std::unique_ptr<DataModel> model;
  if (Bits == 1) model = std::make_unique<BitonalModel>();
  else if (Bits == 8) model = std::make_unique<RgbGrayModel>();
  else model = std::make_unique<RgbModel>(32);
  Scale scale(new RepeatedRows(*model, kWidth, kRows), Size{out, kRows});
  DataBuffer row(scale.getRowBytes());
  for (auto _ : state) {
    scale.getNextRow(row);
    benchmark::DoNotOptimize(row.getData()[0]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ScaleColumns<1>)->Arg(40)->Arg(70)->Arg(400);
BENCHMARK(ScaleColumns<8>)->Arg(50)->Arg(300);
BENCHMARK(ScaleColumns<32>)->Arg(50)->Arg(300);

// The same 1-bit enlargement x4 of the same row, looked up pixel by pixel.
void NaiveOneBitEnlarge(benchmark::State& state) {
  const int out = kWidth * 4;
  std::unique_ptr<std::uint8_t[]> src(new std::uint8_t[kWidth / 8]);
  for (int i = 0; i < kWidth / 8; ++i) src[i] = static_cast<std::uint8_t>(i * 7 + 3);  // the rows RepeatedRows delivers
  std::unique_ptr<std::uint8_t[]> dst(new std::uint8_t[out / 8]);
  const double ratio = static_cast<double>(kWidth) / out;
  for (auto _ : state) {
    std::memset(dst.get(), 0, out / 8);
    for (int i = 0; i < out; ++i) {
      const int s = static_cast<int>(i * ratio + 0.5) < kWidth ? static_cast<int>(i * ratio + 0.5)
                                                                 : kWidth - 1;
      if (src[s >> 3] >> (7 - (s & 7)) & 1) dst[i >> 3] |= static_cast<std::uint8_t>(0x80 >> (i & 7));
    }
    benchmark::DoNotOptimize(dst[0]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(NaiveOneBitEnlarge);

// Output rows per second of a bitonal height shrink by state.range(0).
void BitonalOrShrink(benchmark::State& state) {
  const int factor = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Scale scale(new RepeatedRows(BitonalModel(), kWidth, 100 * factor), Size{kWidth, 100});
    DataBuffer row(scale.getRowBytes());
    state.ResumeTiming();
    while (scale.getRowsRemaining() > 0) scale.getNextRow(row);
    benchmark::DoNotOptimize(row.getData()[0]);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BitonalOrShrink)->Arg(2)->Arg(25)->Arg(100);

}  // namespace
