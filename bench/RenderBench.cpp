// Renders of a 1024 x 768 window through an image pipe over a 4096 x 3072
// RGB image held in tiles: at the image's own scale (a window inside it), at
// 1/4 (the whole image) and at 1/16 (the whole image in a corner of the
// window), nearest neighbour and smooth, into B, G, R, A rows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "facade/OxelImagePipe.h"
#include "oxel/Image.h"
#include "oxel/OXELSession.h"
#include "oxel/RgbModel.h"
#include "platform/PosixFile.h"
#include "../tests/platform/TestPaths.h"
#include "RepeatedRows.h"

namespace {

constexpr int kImageWidth = 4096;
constexpr int kImageHeight = 3072;
constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 768;

struct Fixture {
  Fixture() {
    name = Platform::createUniqueTemporaryFile(Platform::temporaryFolder(), "IMG");
    Oxel::OXELSession::create(widePath(name), 0, 0);
    const Oxel::RgbModel rgb(32);
    auto* image = new Oxel::Image(new BenchRows::RepeatedRows(rgb, kImageWidth, kImageHeight),
                                  TileSize256);
    pipe = std::make_unique<OxelImagePipe>(std::u16string(), image, false);
    pixels.resize(static_cast<std::size_t>(4) * kWindowWidth * kWindowHeight);
  }
  ~Fixture() {
    pipe.reset();
    Oxel::OXELSession::destroyForTesting();
    std::remove(name.c_str());
  }
  std::string name;
  std::unique_ptr<OxelImagePipe> pipe;
  std::vector<unsigned char> pixels;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// state.range(0): the scale's divisor (1, 4, 16); state.range(1): quality.
void RenderWindow(benchmark::State& state) {
  Fixture& f = fixture();
  const int divisor = static_cast<int>(state.range(0));
  const int frame[2] = {kImageWidth / divisor, kImageHeight / divisor};
  void* bits = f.pixels.data();
  RenderParameters request;
  request.frameSize = frame;
  // At the image's own scale the window shows the middle of the image.
  request.originX = divisor == 1 ? -(kImageWidth - kWindowWidth) / 2 : 0;
  request.originY = divisor == 1 ? -(kImageHeight - kWindowHeight) / 2 : 0;
  request.width = kWindowWidth;
  request.height = kWindowHeight;
  request.quality = static_cast<int>(state.range(1));
  request.format = 4;
  request.bits = &bits;
  for (auto _ : state) {
    if (f.pipe->render(request) != S_OK) {
      state.SkipWithError("render failed");
      break;
    }
    benchmark::DoNotOptimize(f.pixels[0]);
  }
  state.SetItemsProcessed(state.iterations() * kWindowWidth * kWindowHeight);
}
BENCHMARK(RenderWindow)
    ->ArgsProduct({{1, 4, 16}, {0, 1}})
    ->ArgNames({"divisor", "quality"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
