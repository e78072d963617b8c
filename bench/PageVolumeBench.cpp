// Page traffic through the page volume against plain pread/pwrite of the same
// bytes on the same file system (the temporary folder). Each iteration writes
// 16 MiB of 32-bit tile pages one page at a time and reads them back.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "oxel/FileSpecifier.h"
#include "oxel/RunTimeInterface.h"
#include "platform/PosixFile.h"
#include "platform/Utf16.h"
#include "runtime/TemporaryPagingAndJobManager.h"

namespace {

// 16777216 bytes, a multiple of every page size used below, so the page counts divide evenly.
constexpr std::int64_t kBytesPerIteration = 16 << 20;

// StringBuffer is given a length in bytes, with two more for the terminating zero.
Oxel::FileSpecifier widePath(const std::string& utf8) {
  const std::u16string wide = Platform::toUtf16(utf8);
  return Oxel::FileSpecifier(
      Oxel::StringBuffer(static_cast<int>(2 * wide.size() + 2), wide.c_str(), StringEncodingUtf16),
      FileSpecifierPath);
}

void volumeWriteRead(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  // A side of 64 gives pages of 16384 bytes and 1024 of them; a side of 1024 gives 4 MiB and 4
  // pages. The bytes moved stay the same, so the runs differ in page size and number of calls.
  const int pageBytes = side * side * 4;
  const int pages = static_cast<int>(kBytesPerIteration / pageBytes);
  // Declared before the volume, which holds a pointer to it, so that it is destroyed after the
  // volume.
  std::unique_ptr<Oxel::RunTimeInterface> runTime(createRunTime());
  Oxel::TemporaryPagingAndJobManager volume(runTime.get());
  int index = 0;
  const std::string name =
      Platform::createUniqueTemporaryFile(Platform::temporaryFolder(), "IMG");
  volume.addPagingFile(widePath(name), 4 * kBytesPerIteration, index);
  const Oxel::PageSetHandle set = volume.createPageSet(1, pages, pageBytes);
  std::vector<unsigned char> buffer(static_cast<std::size_t>(pageBytes), 0x5A);
  // Pages are acquired once, before timing starts. The handles below are built from the same pair,
  // 0 and c, and each page is released after the loop.
  for (int c = 0; c < pages; ++c) volume.acquirePage(set, 0, c);
  for (auto _ : state) {
    // All pages are written before the first is read back, so a read never follows directly on the
    // write of the same page unless there is just one page.
    for (int c = 0; c < pages; ++c)
      volume.writePage(set, Oxel::TemporaryPagingAndJobManager::makePageHandle(0, c),
                       buffer.data());
    for (int c = 0; c < pages; ++c)
      volume.readPage(set, Oxel::TemporaryPagingAndJobManager::makePageHandle(0, c),
                      buffer.data());
    benchmark::DoNotOptimize(buffer.data());
  }
  for (int c = 0; c < pages; ++c)
    volume.releasePage(set, Oxel::TemporaryPagingAndJobManager::makePageHandle(0, c));
  // Each byte is written once and read once, hence the factor 2: 32 MiB for each iteration.
  state.SetBytesProcessed(state.iterations() * 2 * kBytesPerIteration);
}

void plainWriteRead(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const int pageBytes = side * side * 4;
  const int pages = static_cast<int>(kBytesPerIteration / pageBytes);
  const std::string name =
      Platform::createUniqueTemporaryFile(Platform::temporaryFolder(), "IMG");
  const int fd = Platform::createScratchFile(name);
  std::vector<unsigned char> buffer(static_cast<std::size_t>(pageBytes), 0x5A);
  for (auto _ : state) {
    // The offset is widened to off_t before the multiplication. Page 3 of side 64 starts at byte
    // 49152.
    for (int c = 0; c < pages; ++c)
      if (::pwrite(fd, buffer.data(), buffer.size(), static_cast<off_t>(c) * pageBytes) < 0)
        state.SkipWithError("pwrite failed");
    for (int c = 0; c < pages; ++c)
      if (::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(c) * pageBytes) < 0)
        state.SkipWithError("pread failed");
    benchmark::DoNotOptimize(buffer.data());
  }
  ::close(fd);
  // Counted as in volumeWriteRead, so the two throughputs compare directly.
  state.SetBytesProcessed(state.iterations() * 2 * kBytesPerIteration);
}

}  // namespace

// Both benchmarks take the same sides, so each volume result has a plain counterpart.
BENCHMARK(volumeWriteRead)->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Arg(1024);
BENCHMARK(plainWriteRead)->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Arg(1024);
