// Pixels of a 2048 x 2048 8-bit tiled image (256-pixel tiles) through an
// image context: single-pixel reads and writes scanning the image row by row
// with a cache of one tile row, and whole rows read a row at a time.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/image/ImageContextImp.h"
#include "core/image/TiledImage.h"
#include "oxel/DataModel.h"
#include "oxel/OXELSession.h"
#include "platform/PosixFile.h"
#include "../tests/platform/TestPaths.h"

namespace {

constexpr int kSide = 2048;
// 2048 / 256 = 8 tiles. With a cache of that many, a scan by rows can stay on the same 8 tiles for
// 256 rows before it needs the next tile row.
constexpr int kTilesAcross = kSide / 256;

// The image is created after the session and released before it; the paging file is removed last.
struct Fixture {
  Fixture() {
    name = Platform::createUniqueTemporaryFile(Platform::temporaryFolder(), "IMG");
    Oxel::OXELSession::create(widePath(name), 0, 0);
    image = std::make_unique<Oxel::TiledImage>();
    // Every pixel starts as 0x80, so the reading benchmarks need no earlier write.
    PixelValue clear(PixelTypeData8);
    clear.value[0] = 0x80;
    image->construct(Size{kSide, kSide}, Oxel::DataModel(SampleFormatUnsigned, DataType8Bit, 8),
                     clear, TileSize256);
  }
  ~Fixture() {
    image.reset();
    Oxel::OXELSession::destroyForTesting();
    std::remove(name.c_str());
  }
  // The caller owns the context and must drop it before the fixture's image goes. The benchmarks
  // hold it in a local variable, which ends long before the static fixture does. The readers pass
  // mode 0, the writer mode 1.
  std::unique_ptr<Oxel::ImageContextRep> context(int mode) {
    return std::unique_ptr<Oxel::ImageContextRep>(
        image->createContext(mode, Size{kSide, kSide}, Offset{0, 0}, kTilesAcross));
  }
  std::string name;
  std::unique_ptr<Oxel::TiledImage> image;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void getPixels(benchmark::State& state) {
  auto context = fixture().context(0);
  for (auto _ : state) {
    // The sum cannot wrap: 2048 * 2048 * 255 is 1069547520, which fits 32 bits.
    unsigned sum = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) sum += context->getPixel8(x, y);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void putPixels(benchmark::State& state) {
  auto context = fixture().context(1);
  for (auto _ : state) {
    // The cast keeps the low byte of x ^ y: x = 300 and y = 5 give 297, stored as 41.
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) context->putPixel8(x, y, static_cast<std::uint8_t>(x ^ y));
    // Flushed inside the timed loop, so that its cost counts in every iteration.
    context->flush();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void readRows(benchmark::State& state) {
  auto context = fixture().context(0);
  // One byte for each pixel, reused for all rows.
  std::vector<std::uint8_t> row(kSide);
  for (auto _ : state) {
    for (int y = 0; y < kSide; ++y) context->readRow(y, 0, kSide, row.data());
    benchmark::DoNotOptimize(row.data());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

}  // namespace

BENCHMARK(getPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(putPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(readRows)->Unit(benchmark::kMillisecond);
