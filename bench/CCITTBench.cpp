// Fax coding speed: a 1728-pixel page of text-like rows (short black runs
// on white), T.6 and T.4 one-dimensional, decoded and encoded.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "codecs/common/CCITTDecoder.h"
#include "codecs/common/CCITTEncoder.h"

namespace {

constexpr int kWidth = 1728;
constexpr int kRows = 256;
// 1728 is a multiple of 8, so a row is exactly 216 bytes with no padding bits.
constexpr int kRowBytes = kWidth / 8;

// The fixed seed gives the same page on every call. Bands of 16 rows with marks alternate with 8
// empty ones. Marks are 7 pixels wide, repeat every 35 and move 7 to the left every 3 rows; about
// a quarter of their pixels are dropped. The leftmost pixel is the high bit: x = 9 sets 0x40 in
// byte 1.
std::vector<std::uint8_t> page() {
  std::mt19937 random(3);
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(kRowBytes) * kRows, 0);
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kWidth; ++x)
      if ((y % 24) < 16 && (x / 7 + y / 3) % 5 == 0 && random() % 4 != 0)
        rows[static_cast<std::size_t>(y) * kRowBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  return rows;
}

std::vector<std::uint8_t> encoded(int mode, const std::vector<std::uint8_t>& rows) {
  std::unique_ptr<CCITTEncoder> encoder(createCCITTEncoder());
  encoder->init(mode, 1, 0, kWidth);
  // Room for twice the raw page plus 1024 bytes, 111616 here; the buffer is cut to the written
  // length afterwards.
  std::vector<std::uint8_t> out(rows.size() * 2 + 1024);
  int written = 0;
  encoder->encode(rows.data(), static_cast<int>(rows.size()), out.data(), static_cast<int>(out.size()),
                  &written);
  out.resize(static_cast<std::size_t>(written));
  return out;
}

void decode(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const std::vector<std::uint8_t> rows = page();
  const std::vector<std::uint8_t> coded = encoded(mode, rows);
  std::vector<std::uint8_t> out(rows.size());
  std::unique_ptr<CCITTDecoder> decoder(createCCITTDecoder());
  // Initialised once, while the same coded page is decoded again in each iteration.
  decoder->init(mode, 1, 0, kWidth);
  for (auto _ : state) {
    decoder->decodeBlock(coded.data(), static_cast<int>(coded.size()), out.data(),
                         static_cast<int>(out.size()));
    benchmark::DoNotOptimize(out.data());
  }
  // Items are rows, 256 for each iteration.
  state.SetItemsProcessed(state.iterations() * kRows);
}

void encode(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const std::vector<std::uint8_t> rows = page();
  // The time includes creating the encoder and allocating its output, since encoded() does both on
  // each call.
  for (auto _ : state) benchmark::DoNotOptimize(encoded(mode, rows));
  state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

BENCHMARK(decode)->Arg(1)->Arg(3)->ArgName("mode");
BENCHMARK(encode)->Arg(1)->Arg(3)->ArgName("mode");
