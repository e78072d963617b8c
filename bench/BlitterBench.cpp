// Copiers, fastCopy and shearers over 8- and 32-bit rows of 64 to 4096
// pixels, beside memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/blit/BlitterFactory.h"
#include "runtime/blit/CpuFlags.h"
#include "runtime/blit/EightBitShearers.h"
#include "runtime/blit/FastCopy.h"
#include "runtime/blit/ThirtyTwoBitShearers.h"

namespace {

// The bytes climb by 7 from 3 and wrap at 256: 3, 10, 17, and at i = 37 the sum 262 is stored as
// 6. As 7 is odd, the sequence repeats after 256 bytes and not sooner.
std::vector<std::uint8_t> pattern(std::size_t bytes) {
  std::vector<std::uint8_t> b(bytes);
  for (std::size_t i = 0; i < bytes; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return b;
}

// Call this after the timed loop, when iterations() holds the final count. Each byte copied counts
// once, not once for the read and again for the write.
void report(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes));
}

template <int pixelBytes>
void Memcpy(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * pixelBytes;
  const auto src = pattern(bytes);
  std::vector<std::uint8_t> dst(bytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    // Letting the pointer escape and then clobbering memory makes the compiler assume that the
    // copied bytes are read. Without the pair it could drop the copy, as nothing else uses dst.
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  report(state, bytes);
}

template <int pixelBytes>
void Copier(benchmark::State& state) {
  // Runs before the copier is created and outside the timed loop.
  initCpuFlags();
  const int pixels = static_cast<int>(state.range(0));
  const std::size_t bytes = static_cast<std::size_t>(pixels) * pixelBytes;
  const auto src = pattern(bytes);
  std::vector<std::uint8_t> dst(bytes);
  std::unique_ptr<Oxel::PixelCopier> copier(
      createPixelCopier(pixelBytes == 1 ? DataType8Bit : DataType32Bit, false, nullptr));
  for (auto _ : state) {
    // The length goes in as pixels here, where memcpy and fastCopy are given bytes.
    copier->copy(dst.data(), 0, src.data(), 0, pixels);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  report(state, bytes);
}

template <int pixelBytes>
void FastCopy(benchmark::State& state) {
  initCpuFlags();
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * pixelBytes;
  const auto src = pattern(bytes);
  std::vector<std::uint8_t> dst(bytes);
  for (auto _ : state) {
    fastCopy(dst.data(), src.data(), static_cast<std::uint32_t>(bytes));
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  report(state, bytes);
}

// Each of fastCopy's loops over copies of 256 bytes to 256 MiB, beside
// memcpy (Plain) and fastCopy's own choice.
template <FastCopyPath path>
void CopyLoop(benchmark::State& state) {
  // The argument is already a byte count, so no pixel size is multiplied in.
  const std::size_t bytes = static_cast<std::size_t>(state.range(0));
  const auto src = pattern(bytes);
  std::vector<std::uint8_t> dst(bytes);
  for (auto _ : state) {
    // The largest size, 256 << 20 = 268435456, is below 2^32, so the cast to 32 bits loses
    // nothing.
    copyByPath(path, dst.data(), src.data(), static_cast<std::uint32_t>(bytes));
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  report(state, bytes);
}

void FastCopyChoice(benchmark::State& state) {
  initCpuFlags();
  const std::size_t bytes = static_cast<std::size_t>(state.range(0));
  const auto src = pattern(bytes);
  std::vector<std::uint8_t> dst(bytes);
  for (auto _ : state) {
    fastCopy(dst.data(), src.data(), static_cast<std::uint32_t>(bytes));
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  report(state, bytes);
}

// The in-place call of the horizontal shears, with the blend table of 0.3.
template <typename Shearer, int pixelBytes>
void Shear(benchmark::State& state) {
  // Width and shift are in bytes: 4096 pixels of 4 bytes give a width of 16384 and a shift of 12,
  // which keeps the shift on a pixel boundary.
  const int width = static_cast<int>(state.range(0)) * pixelBytes;
  const int shift = 3 * pixelBytes;
  std::uint8_t table[256];
  // The inner cast truncates: 255 * 0.3 is about 76.5 and is stored as 76.
  for (int v = 0; v < 256; ++v) table[v] = static_cast<std::uint8_t>(static_cast<int>(v * 0.3));
  // The extra shift bytes make room for the destination, which starts shift bytes into the row and
  // is as wide as the source.
  const auto original = pattern(static_cast<std::size_t>(width + shift));
  auto row = original;
  Shearer shearer(width);
  for (auto _ : state) {
    // The shear writes over its own source, so the source bytes are restored first; otherwise each
    // iteration would shear the result of the one before. This copy is part of the measured time.
    std::memcpy(row.data(), original.data(), static_cast<std::size_t>(width));
    shearer.shearRow(row.data() + shift, row.data(), table);
    benchmark::DoNotOptimize(row.data());
    benchmark::ClobberMemory();
  }
  report(state, static_cast<std::size_t>(width));
}

// Gives the sizes 64, 256, 1024 and 4096.
#define PIXELS RangeMultiplier(4)->Range(64, 4096)

BENCHMARK(Memcpy<1>)->PIXELS;
BENCHMARK(Copier<1>)->PIXELS;
BENCHMARK(FastCopy<1>)->PIXELS;
BENCHMARK(Memcpy<4>)->PIXELS;
BENCHMARK(Copier<4>)->PIXELS;
BENCHMARK(FastCopy<4>)->PIXELS;
// Doubles from 2^8 to 2^28 bytes, 21 sizes for each benchmark.
#define COPY_BYTES RangeMultiplier(2)->Range(256, 256 << 20)
BENCHMARK(CopyLoop<FastCopyPath::Plain>)->COPY_BYTES;
BENCHMARK(CopyLoop<FastCopyPath::Streaming>)->COPY_BYTES;
BENCHMARK(CopyLoop<FastCopyPath::Mmx>)->COPY_BYTES;
BENCHMARK(FastCopyChoice)->COPY_BYTES;
BENCHMARK(Shear<EightBitRowShearer, 1>)->PIXELS;
BENCHMARK(Shear<ThirtyTwoBitRowShearer, 4>)->PIXELS;
#if OXEL_BLIT_X86
// These shearers are registered just where OXEL_BLIT_X86 is nonzero; the two above run on every
// platform.
BENCHMARK(Shear<EightBitRowMMXShearer, 1>)->PIXELS;
BENCHMARK(Shear<EightBitRowSSE2Shearer, 1>)->PIXELS;
BENCHMARK(Shear<ThirtyTwoBitRowMMXShearer, 4>)->PIXELS;
BENCHMARK(Shear<ThirtyTwoBitRowSSE2Shearer, 4>)->PIXELS;
#endif

}  // namespace
