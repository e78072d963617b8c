// Reading a 10000 x 10000 32-bit RGB tiled image row by row through row
// composers, in orientation 0 and transposed (4), beside memcpy of the same
// bytes. The tiles live in the session's paging file in the temporary folder
// (TMPDIR, else /tmp).

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/image/TiledImage.h"
#include "oxel/DataBuffer.h"
#include "oxel/FileSpecifier.h"
#include "oxel/OXELSession.h"
#include "oxel/RgbModel.h"
#include "oxel/RowProviderInterface.h"
#include "platform/PosixFile.h"
#include "platform/Utf16.h"

namespace {

constexpr int kSide = 10000;
// One image is 400,000,000 bytes. The first factor is widened so that the whole product is
// computed in 64 bits.
constexpr std::int64_t kBytes = std::int64_t(kSide) * kSide * 4;

Oxel::FileSpecifier widePath(const std::string& utf8) {
  const std::u16string wide = Platform::toUtf16(utf8);
  // The length is in bytes and includes the terminating zero: 10 UTF-16 units give 22.
  return Oxel::FileSpecifier(
      Oxel::StringBuffer(static_cast<int>(2 * wide.size() + 2), wide.c_str(), StringEncodingUtf16),
      FileSpecifierPath);
}

// Rows of one grey value.
class FlatRows : public Oxel::RowProviderInterface {
 public:
  // Fills the whole buffer, whatever its size, so all four bytes of a pixel are 0x80. The row
  // count is what ends the image, through getRowsRemaining.
  void getNextRow(Oxel::DataBuffer& out) override {
    std::memset(out.getData(), 0x80, static_cast<std::size_t>(out.getSize()));
    ++row_;
  }
  int getRowsRemaining() const override { return kSide - row_; }
  Size& getSize(Size& out) const override { return out = Size{kSide, kSide}; }
  const Oxel::DataModel* getDataModel() const override { return &model_; }
  bool hasRuns() const override { return false; }
  // Reports the full row as one run on every call, in line with getRunCount; there is no run
  // position to reset.
  bool getNextRun(int& start, int& length) override {
    start = 0;
    length = kSide;
    return true;
  }
  void resetRuns() override {}
  int getRunCount() const override { return 1; }
  int getRowBytes() const override { return kSide * 4; }
  bool isValid() const override { return true; }

 private:
  Oxel::RgbModel model_;
  int row_ = 0;
};

// The session has to exist before the image, whose tiles live in its paging file. Teardown goes
// the other way: image, session, then the file itself.
struct Fixture {
  Fixture() {
    name = Platform::createUniqueTemporaryFile(Platform::temporaryFolder(), "IMG");
    Oxel::OXELSession::create(widePath(name), 0, 0);
    image = std::make_unique<Oxel::TiledImage>();
    image->construct(new FlatRows, 0, TileSize256);
  }
  ~Fixture() {
    image.reset();
    Oxel::OXELSession::destroyForTesting();
    std::remove(name.c_str());
  }
  std::string name;
  std::unique_ptr<Oxel::TiledImage> image;
};

// Built on the first call and shared by later runs, so the cost of filling the tiles falls outside
// the timed loop, which starts after this call.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void readImage(benchmark::State& state) {
  const int code = static_cast<int>(state.range(0));
  Oxel::TiledImage& image = *fixture().image;
  for (auto _ : state) {
    // A row provider is used up by one pass, so each iteration asks for a new one and its creation
    // is timed too. The image is square, so the same size and row count serve both orientations.
    std::unique_ptr<Oxel::RowProviderInterface> rows(
        image.readOriented(Size{kSide, kSide}, Offset{0, 0}, code));
    Oxel::DataBuffer row(rows->getRowBytes());
    while (rows->getRowsRemaining() > 0) rows->getNextRow(row);
    benchmark::DoNotOptimize(row.getData());
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void copyBytes(benchmark::State& state) {
  // The two buffers together take 800,000,000 bytes.
  std::vector<unsigned char> from(static_cast<std::size_t>(kBytes), 0x80), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

}  // namespace

// A fixed count of 2 replaces the library's own search for an iteration count, which would be slow
// with passes this large.
BENCHMARK(readImage)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(copyBytes)->Unit(benchmark::kMillisecond)->Iterations(2);
