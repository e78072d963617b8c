/*
 * Tests the volume that keeps pages of tiled sets in paging files. A set is created with its rows,
 * columns and page size; pages are acquired, written, read and released by handle. File space is
 * given out per band, one row of a set: the first write to a band stores it, and releasing its
 * last held page frees it, with the set's own row freed after its last band. The fixture's run
 * time records the transfers, so tests can check how pages are joined into requests. The last
 * tests cover the default paging file and the tile heap budget.
 */
#include "runtime/TemporaryPagingAndJobManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "oxel/Exceptions.h"
#include "oxel/PagingFileProvider.h"
#include "platform/PosixFile.h"
#include "platform/ScratchDirectory.h"
#include "platform/TestPaths.h"
#include "runtime/RecordingRunTime.h"

namespace {

using Oxel::PageHandle;
using Oxel::PageSetHandle;
using Oxel::TemporaryPagingAndJobManager;
using Bytes = std::vector<unsigned char>;

// Packs the column into the upper 32 bits and the row into the lower: page(2, 5) is 5 * 4294967296
// + 2 = 21474836482.
PageHandle page(int row, int column) {
  return TemporaryPagingAndJobManager::makePageHandle(row, column);
}

// The bytes of a page, different for every set, tile and generation.
Bytes pageBytes(int size, PageSetHandle set, int row, int column, int generation) {
  // The same arguments give the same bytes, so a test can work out the expected contents again
  // instead of storing them.
  Bytes b(static_cast<std::size_t>(size));
  std::uint32_t x = static_cast<std::uint32_t>(set * 7919 + row * 104729 + column * 1299709 +
                                               generation * 15485863 + 1);
  for (auto& v : b) {
    // A linear congruential step. The value is taken from the top byte because the low bits of
    // such a generator repeat after short periods.
    x = x * 1103515245u + 12345u;
    v = static_cast<unsigned char>(x >> 24);
  }
  return b;
}

// Runs f and answers the FileIOException it throws: (code, message); code -1
// when nothing is thrown.
template <class F>
std::pair<int, std::string> thrown(F f) {
  try {
    f();
  } catch (Oxel::FileIOException* e) {
    Oxel::CaughtException owned(e);
    // The code and text are copied into the returned pair before owned is destroyed, so the caller
    // does not depend on the exception object.
    return {e->getCode(), static_cast<const char*>(e->getMessage().getData())};
  }
  return {-1, ""};
}

class PageVolumeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Platform::setTransferFunctions(nullptr, nullptr);
    // Holds for the failing tests as well: a call that ends in an exception must have released its
    // tickets first.
    EXPECT_EQ(runTime.ticketsInUse(), 0);
  }

  // Answers the index the volume gave the file; it stays -1 if the volume set none.
  int addFile(const std::string& name, std::int64_t maxBytes) {
    int index = -1;
    EXPECT_TRUE(volume.addPagingFile(widePath(dir.file(name)), maxBytes, index));
    return index;
  }

  void expectPage(PageSetHandle set, int row, int column, const Bytes& expected) {
    // The 0xEE filling exposes bytes that the read never touched, zeros included.
    Bytes back(expected.size(), 0xEE);
    volume.readPage(set, page(row, column), back.data());
    EXPECT_EQ(back, expected) << "page (" << row << "," << column << ") of set " << set;
  }

  RecordingRunTime runTime;
  ScratchDirectory dir;
  // Declared after runTime, whose address it gets, so it is also destroyed before it.
  TemporaryPagingAndJobManager volume{&runTime};
};

// Random tiles written through writePage, whole-band and partial writePages
// and many-run writePages, read back byte for byte while pages are released
// in random orders; then bands and rows are reused by a second generation.
TEST_F(PageVolumeTest, PagesRoundTripThroughRandomReleasesAndReuse) {
  const std::int64_t fileBytes = 4 << 20;
  addFile("volume", fileBytes);
  // A fixed seed, so a failure can be brought back by running the test again.
  std::mt19937 random(20261226);
  struct Shape {
    int rows, across, bytes;
  };
  // Together the five sets need 2240 + 12000 + 4096 + 5994 + 288 = 24618 bytes, so the 4 MiB file
  // never runs out and a single file is enough.
  const Shape shapes[] = {{5, 7, 64}, {3, 4, 1000}, {1, 1, 4096}, {6, 3, 333}, {2, 9, 16}};

  for (int generation = 0; generation < 3; ++generation) {
    SCOPED_TRACE(generation);
    struct Held {
      PageSetHandle set;
      int row, column, bytes;
    };
    std::vector<Held> held;
    std::map<std::tuple<PageSetHandle, int, int>, Bytes> model;
    for (const Shape& s : shapes) {
      const PageSetHandle set = volume.createPageSet(s.rows, s.across, s.bytes);
      ASSERT_FALSE(volume.isInvalidHandle(set));
      for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.across; ++c) {
          EXPECT_EQ(volume.acquirePage(set, r, c), page(r, c));
          held.push_back({set, r, c, s.bytes});
          // The generation goes into the bytes because set handles come back once their rows are
          // free; without it, data left by the previous generation would pass for the new.
          model[{set, r, c}] = pageBytes(s.bytes, set, r, c, generation);
        }
      // Answers a copy. In data(r, c).data() that temporary lives until the end of the whole call
      // expression, long enough for writePage to use its bytes.
      auto data = [&](int r, int c) { return model[{set, r, c}]; };
      // Every band by one of four ways.
      for (int r = 0; r < s.rows; ++r) {
        switch (random() % 4) {
          case 0: {  // single pages in random order
            std::vector<int> cols(static_cast<std::size_t>(s.across));
            for (int c = 0; c < s.across; ++c) cols[static_cast<std::size_t>(c)] = c;
            std::shuffle(cols.begin(), cols.end(), random);
            for (int c : cols) volume.writePage(set, page(r, c), data(r, c).data());
            break;
          }
          case 1:
          case 2: {  // the band in one or two runs
            // With split 3 of 7 tiles, tiles 3 to 6 are written first and 0 to 2 after them, so a
            // band can be stored from its middle. With split 0 the second pair is empty, and
            // writePages is called with no pages at all.
            const int split = (random() % 2) ? static_cast<int>(random() % s.across) : 0;
            for (auto [from, to] : {std::pair{split, s.across}, std::pair{0, split}}) {
              std::vector<PageHandle> pages;
              Bytes buffer;
              for (int c = from; c < to; ++c) {
                pages.push_back(page(r, c));
                const Bytes d = data(r, c);
                buffer.insert(buffer.end(), d.begin(), d.end());
              }
              volume.writePages(set, pages.data(), static_cast<int>(pages.size()),
                                buffer.data());
            }
            break;
          }
          default:  // left for the many-run write below
            break;
        }
      }
      // One call over every page of the set: many runs, some bands rewritten.
      std::vector<PageHandle> all;
      Bytes buffer;
      for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.across; ++c) {
          all.push_back(page(r, c));
          const Bytes d = data(r, c);
          buffer.insert(buffer.end(), d.begin(), d.end());
        }
      // Either branch covers every page, so bands skipped by the switch are stored here at the
      // latest and the read below finds all of them.
      if (random() % 2)
        volume.writePages(set, all.data(), static_cast<int>(all.size()), buffer.data());
      else
        for (int r = 0; r < s.rows; ++r)
          for (int c = 0; c < s.across; ++c)
            volume.writePage(set, page(r, c), data(r, c).data());
      Bytes back(buffer.size(), 0xEE);
      volume.readPages(set, static_cast<int>(all.size()), all.data(), back.data());
      EXPECT_EQ(back, buffer);
    }

    std::shuffle(held.begin(), held.end(), random);
    while (!held.empty()) {
      const Held h = held.back();
      held.pop_back();
      volume.releasePage(h.set, page(h.row, h.column));
      if (!held.empty()) {
        // After each release one page still held is read back, which would show a band freed too
        // early.
        const Held& other = held[random() % held.size()];
        expectPage(other.set, other.row, other.column, model[{other.set, other.row, other.column}]);
      }
    }
    // All space must be back as one extent from 0 to the end: freed neighbours are merged whatever
    // the order of the releases.
    EXPECT_EQ(volume.getPagingFile(0)->getFreeExtents(),
              std::vector<PagingExtent>({{0, fileBytes}}));
    EXPECT_EQ(volume.getPagingFile(0)->getUsedCount(), 0);
  }
  // Every row came free: the table never grew past its first 64 rows.
  EXPECT_EQ(volume.getSetCapacity(), 64);
  EXPECT_EQ(volume.createPageSet(1, 1, 8), 0);
}

TEST_F(PageVolumeTest, ReadPagesCutsRunsAndPlacesThemByEntry) {
  addFile("runs", 1 << 20);
  const PageSetHandle set = volume.createPageSet(4, 6, 16);
  std::vector<PageHandle> all;
  Bytes buffer;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 6; ++c) {
      volume.acquirePage(set, r, c);
      all.push_back(page(r, c));
      const Bytes d = pageBytes(16, set, r, c, 0);
      buffer.insert(buffer.end(), d.begin(), d.end());
    }
  volume.writePages(set, all.data(), 24, buffer.data());
  const auto written = runTime.takeRequests();
  ASSERT_EQ(written.size(), 4u);  // one request per band
  for (std::size_t b = 0; b < 4; ++b) {
    EXPECT_TRUE(written[b].write);
    EXPECT_EQ(written[b].bytes, 96u);
    // A band takes 6 * 16 = 96 bytes and the bands lie one after the other, so band 3 starts at
    // 288.
    EXPECT_EQ(written[b].offset, static_cast<std::int64_t>(b) * 96);
  }

  // Tiles 3 to 5 of band 2 lie side by side and make one run of 48 bytes at 2 * 96 + 3 * 16 = 240.
  // Page (3, 0) follows directly at 288, yet it is a request of its own, because a run ends with
  // its band.
  const PageHandle wanted[] = {page(2, 3), page(2, 4), page(2, 5), page(3, 0)};
  Bytes back(64, 0xEE);
  volume.readPages(set, 4, wanted, back.data());
  const auto read = runTime.takeRequests();
  ASSERT_EQ(read.size(), 2u);
  EXPECT_FALSE(read[0].write);
  EXPECT_EQ(read[0].bytes, 48u);
  EXPECT_EQ(read[0].offset, 2 * 96 + 3 * 16);
  EXPECT_EQ(read[1].bytes, 16u);
  EXPECT_EQ(read[1].offset, 3 * 96);
  int i = 0;
  for (const PageHandle& p : wanted) {
    const Bytes d = pageBytes(16, set, TemporaryPagingAndJobManager::pageRow(p),
                              TemporaryPagingAndJobManager::pageColumn(p), 0);
    // The buffer follows the order of the entries and not the place in the file: page(3, 0) is the
    // fourth entry and lands at byte 48.
    EXPECT_TRUE(std::equal(d.begin(), d.end(), back.begin() + 16 * i++));
  }
  for (const PageHandle& p : all) volume.releasePage(set, p);
}

TEST_F(PageVolumeTest, AtMostOneHundredRequestsAreInFlight) {
  addFile("batch", 1 << 20);
  const PageSetHandle set = volume.createPageSet(1, 500, 8);
  std::vector<PageHandle> pages;
  // Only even columns are used, so no two pages adjoin and each of the 250 is a run of its own:
  // 250 writes and 250 reads make the 500 requests expected below.
  for (int c = 0; c < 500; c += 2) pages.push_back(volume.acquirePage(set, 0, c));
  Bytes buffer(250 * 8);
  // 8 and 251 share no factor, so each of the 250 pages starts with a different byte and swapped
  // pages would show.
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<unsigned char>(i % 251);
  volume.writePages(set, pages.data(), 250, buffer.data());
  Bytes back(buffer.size());
  volume.readPages(set, 250, pages.data(), back.data());
  EXPECT_EQ(back, buffer);
  EXPECT_EQ(runTime.takeRequests().size(), 500u);
  // A call with 250 runs would reach 250 without a limit; exactly 100 also shows that the limit is
  // used to the full.
  EXPECT_EQ(runTime.maxOutstanding, 100);
  for (const PageHandle& p : pages) volume.releasePage(set, p);
}

// Offers a fixed path and size limit with a fixed answer, 1 to accept and 0 to refuse, and records
// how often it was asked and for how many bytes. The path and limit are filled in even when it
// refuses.
class CountingProvider : public PagingFileProvider {
 public:
  CountingProvider(std::string path, std::int64_t maxBytes, int answer)
      : path_(std::move(path)), maxBytes_(maxBytes), answer_(answer) {}
  int provideFile(std::int64_t bytesNeeded, Oxel::FileSpecifier& path,
                  std::int64_t& maxBytes) override {
    ++calls;
    lastNeeded = bytesNeeded;
    path = widePath(path_);
    maxBytes = maxBytes_;
    return answer_;
  }
  int calls = 0;
  std::int64_t lastNeeded = 0;

 private:
  std::string path_;
  std::int64_t maxBytes_;
  int answer_;
};

TEST_F(PageVolumeTest, ProviderIsAskedWhenEveryFileIsFull) {
  addFile("small", 100);
  CountingProvider provider(dir.file("more"), 1000, 1);
  EXPECT_EQ(volume.setPagingFileProvider(&provider), nullptr);
  // One band of 60 bytes fits into the 100-byte file and the 40 left are too few for the next. The
  // provider is asked then, and its 1000-byte file takes the second and third band, hence a single
  // call.
  const PageSetHandle set = volume.createPageSet(3, 1, 60);
  for (int r = 0; r < 3; ++r) {
    volume.acquirePage(set, r, 0);
    volume.writePage(set, page(r, 0), pageBytes(60, set, r, 0, 0).data());
  }
  EXPECT_EQ(provider.calls, 1);
  EXPECT_EQ(provider.lastNeeded, 60);
  EXPECT_EQ(volume.getPagingFileCount(), 2);
  EXPECT_EQ(volume.getPagingFile(0)->getUsedCount(), 1);
  EXPECT_EQ(volume.getPagingFile(1)->getUsedCount(), 2);
  for (int r = 0; r < 3; ++r) expectPage(set, r, 0, pageBytes(60, set, r, 0, 0));
  // Answers the provider it replaces. It must be taken out here, because provider is a local and
  // the fixture's volume outlives it.
  EXPECT_EQ(volume.setPagingFileProvider(nullptr), &provider);
  for (int r = 0; r < 3; ++r) volume.releasePage(set, page(r, 0));
}

TEST_F(PageVolumeTest, NoRoomEndsWithAnErrorAndAsksTheProviderOnce) {
  addFile("tiny", 50);
  // One band needs 60 bytes and the only file allows 50, so every write has to look for room
  // elsewhere.
  const PageSetHandle set = volume.createPageSet(1, 1, 60);
  volume.acquirePage(set, 0, 0);
  const Bytes data(60, 1);
  struct Case {
    const char* name;
    std::unique_ptr<CountingProvider> provider;
  };
  Case cases[3];
  cases[0] = {"no provider", nullptr};
  cases[1] = {"provider refuses", std::make_unique<CountingProvider>(dir.file("x"), 1000, 0)};
  // This provider accepts, but the folder in its path does not exist; the volume must report
  // missing space and not ask again.
  cases[2] = {"provider's file cannot be made",
              std::make_unique<CountingProvider>(dir.file("missing/x"), 1000, 1)};
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    volume.setPagingFileProvider(c.provider.get());
    const auto [code, message] = thrown([&] { volume.writePage(set, page(0, 0), data.data()); });
    EXPECT_EQ(code, Oxel::PageVolumeNoSpace);
    EXPECT_EQ(message, "No space in paging files");
    if (c.provider) {
      // Looked at before the writePages call below, so the one call belongs to writePage.
      EXPECT_EQ(c.provider->calls, 1);
    }
    const PageHandle one = page(0, 0);
    EXPECT_EQ(thrown([&] { volume.writePages(set, &one, 1, data.data()); }).first,
              Oxel::PageVolumeNoSpace);
  }
  volume.setPagingFileProvider(nullptr);
  volume.releasePage(set, page(0, 0));
}

// Fails each write before a byte reaches the file.
ssize_t fullDisk(int, const void*, std::size_t, off_t) {
  errno = ENOSPC;
  return -1;
}

TEST_F(PageVolumeTest, FailedTransfersAreReported) {
  addFile("f", 1 << 20);
  const PageSetHandle set = volume.createPageSet(3, 4, 32);
  std::vector<PageHandle> all;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) all.push_back(volume.acquirePage(set, r, c));
  Bytes buffer(12 * 32, 7);

  // Null as the first argument keeps the real read, so only writes fail.
  Platform::setTransferFunctions(nullptr, fullDisk);
  auto [code, message] = thrown([&] { volume.writePage(set, page(0, 0), buffer.data()); });
  EXPECT_EQ(code, Oxel::PageVolumeWriteFailed);
  EXPECT_EQ(message, "Paging file write failed");
  EXPECT_EQ(thrown([&] { volume.writePages(set, all.data(), 12, buffer.data()); }).first,
            Oxel::PageVolumeWriteFailed);
  Platform::setTransferFunctions(nullptr, nullptr);

  // The same pages are written again: a failed write must not leave a band that cannot be used
  // later.
  volume.writePages(set, all.data(), 12, buffer.data());
  // With the id closed behind the volume's back, the services no longer know it, so reads and
  // writes both fail from here on. Releasing the pages at the end must work all the same.
  runTime.closeFile(volume.getPagingFile(0)->getFileId());  // the descriptor goes away
  std::tie(code, message) = thrown([&] { volume.readPage(set, page(1, 1), buffer.data()); });
  EXPECT_EQ(code, Oxel::PageVolumeReadFailed);
  EXPECT_EQ(message, "Paging file read failed");
  EXPECT_EQ(thrown([&] { volume.readPages(set, 12, all.data(), buffer.data()); }).first,
            Oxel::PageVolumeReadFailed);
  EXPECT_EQ(thrown([&] { volume.writePage(set, page(2, 2), buffer.data()); }).first,
            Oxel::PageVolumeWriteFailed);
  for (const PageHandle& p : all) volume.releasePage(set, p);
}

TEST_F(PageVolumeTest, UnstoredAndInvalidPagesAreRefused) {
  addFile("u", 1 << 20);
  const PageSetHandle set = volume.createPageSet(3, 2, 16);
  // Acquiring a page does not store it: band 1 is acquired and never written, which is what makes
  // reading it fail below.
  for (int r = 0; r < 3; ++r) volume.acquirePage(set, r, 0);
  const Bytes first = pageBytes(16, set, 0, 0, 0), last = pageBytes(16, set, 2, 0, 0);
  volume.writePage(set, page(0, 0), first.data());
  volume.writePage(set, page(2, 0), last.data());
  Bytes buffer(16 * 3, 0xEE);

  auto [code, message] = thrown([&] { volume.readPage(set, page(1, 0), buffer.data()); });
  EXPECT_EQ(code, Oxel::PageVolumeNotStored);
  EXPECT_EQ(message, "Page not stored in paging files");
  // readPages stops at the unstored band: what came before is read, the rest
  // of the buffer stays as it was.
  const PageHandle pages[] = {page(0, 0), page(1, 0), page(2, 0)};
  EXPECT_EQ(thrown([&] { volume.readPages(set, 3, pages, buffer.data()); }).first,
            Oxel::PageVolumeNotStored);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), buffer.begin()));
  EXPECT_TRUE(std::all_of(buffer.begin() + 16, buffer.end(), [](unsigned char v) {
    return v == 0xEE;
  }));

  // The set has rows 0 to 2 and columns 0 and 1, so the first four cases lie just past its ends or
  // just below zero. The others name sets that do not exist; 64 is the first handle past the
  // table's initial 64 rows.
  struct Case {
    PageSetHandle set;
    PageHandle page;
  } invalid[] = {{set, page(3, 0)}, {set, page(0, 2)}, {set, page(-1, 0)}, {set, page(0, -1)},
                 {-1, page(0, 0)},  {99, page(0, 0)},  {64, page(0, 0)}};
  for (const Case& c : invalid) {
    EXPECT_EQ(thrown([&] { volume.readPage(c.set, c.page, buffer.data()); }).first,
              Oxel::PageVolumeInvalidPage);
    EXPECT_EQ(thrown([&] { volume.writePage(c.set, c.page, buffer.data()); }).first,
              Oxel::PageVolumeInvalidPage);
    EXPECT_EQ(thrown([&] { volume.writePages(c.set, &c.page, 1, buffer.data()); }).first,
              Oxel::PageVolumeInvalidPage);
  }
  // A run that would run past the band's last tile is refused as a whole.
  const PageHandle across[] = {page(0, 1), page(0, 2)};
  EXPECT_EQ(thrown([&] { volume.writePages(set, across, 2, buffer.data()); }).first,
            Oxel::PageVolumeInvalidPage);
  for (int r = 0; r < 3; ++r) volume.releasePage(set, page(r, 0));
}

TEST_F(PageVolumeTest, StoredPagesNeverWrittenReadAsZeros) {
  addFile("z", 1 << 20);
  const PageSetHandle set = volume.createPageSet(1, 3, 100);
  for (int c = 0; c < 3; ++c) volume.acquirePage(set, 0, c);
  // Writing tile 0 stores the whole band, so tiles 1 and 2 count as stored and read as zeros
  // instead of being refused.
  volume.writePage(set, page(0, 0), pageBytes(100, set, 0, 0, 0).data());
  expectPage(set, 0, 2, Bytes(100, 0));
  expectPage(set, 0, 1, Bytes(100, 0));
  for (int c = 0; c < 3; ++c) volume.releasePage(set, page(0, c));
}

TEST_F(PageVolumeTest, BandsLiveWhilePagesAreHeld) {
  addFile("refs", 1000);
  const PageSetHandle set = volume.createPageSet(2, 4, 10);
  for (int c = 0; c < 4; ++c) volume.acquirePage(set, 0, c);
  // A page of the other band, held so that the set outlasts the release of all of band 0.
  volume.acquirePage(set, 1, 0);
  // The band written by two partial runs, then one page released.
  const PageHandle left[] = {page(0, 0), page(0, 1)}, right[] = {page(0, 2), page(0, 3)};
  Bytes data(40);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i + 1);
  volume.writePages(set, left, 2, data.data());
  volume.writePages(set, right, 2, data.data() + 20);
  volume.releasePage(set, page(0, 0));
  EXPECT_EQ(volume.getPagingFile(0)->getUsedCount(), 1);
  // Tile 3 covers bytes 30 to 39 of the band, which came from the second of the two writes.
  expectPage(set, 0, 3, Bytes(data.begin() + 30, data.end()));
  for (int c = 1; c < 4; ++c) volume.releasePage(set, page(0, c));
  EXPECT_EQ(volume.getPagingFile(0)->getUsedCount(), 0);
  // The set lives on through its other band's page.
  volume.writePage(set, page(1, 0), data.data());
  expectPage(set, 1, 0, Bytes(data.begin(), data.begin() + 10));
  const PageSetHandle other = volume.createPageSet(1, 1, 10);
  // Handle 1 shows that set still holds row 0 of the table although its first band is gone.
  EXPECT_EQ(other, 1);
  volume.releasePage(set, page(1, 0));  // the last page: the row comes free
  EXPECT_EQ(volume.getPagingFile(0)->getFreeExtents(), std::vector<PagingExtent>({{0, 1000}}));
  volume.releasePage(set, page(1, 0));  // a free row: ignored
  volume.releasePage(77, page(0, 0));
  volume.releasePage(-1, page(0, 0));
  // Row 0 is free exactly once: the stray releases above neither lost it nor upset the table.
  EXPECT_EQ(volume.createPageSet(3, 3, 3), set);
}

// A band written while none of its pages was acquired is held by the writer,
// a page for each page of the run: the releases that follow free it.
TEST_F(PageVolumeTest, BandsWrittenWithoutAcquiringAreFreedByTheReleases) {
  addFile("unheld", 1000);
  const PageSetHandle set = volume.createPageSet(1, 1, 10);
  const Bytes data(10, 7);
  volume.writePage(set, page(0, 0), data.data());
  expectPage(set, 0, 0, data);
  volume.releasePage(set, page(0, 0));
  EXPECT_EQ(volume.getPagingFile(0)->getUsedCount(), 0);
  EXPECT_EQ(volume.createPageSet(1, 1, 10), set);  // the row is free again

  const PageSetHandle wide = volume.createPageSet(1, 3, 10);
  // Two pages in the run make two holds. Tile 0 was never written or acquired and has none, so the
  // second release already frees the band's 30 bytes.
  const PageHandle run[] = {page(0, 1), page(0, 2)};
  const Bytes two(20, 9);
  volume.writePages(wide, run, 2, two.data());
  volume.releasePage(wide, page(0, 1));
  EXPECT_EQ(volume.getPagingFile(0)->getUsedCount(), 1);  // one page of the run still held
  expectPage(wide, 0, 2, Bytes(10, 9));
  volume.releasePage(wide, page(0, 2));
  EXPECT_EQ(volume.getPagingFile(0)->getFreeExtents(), std::vector<PagingExtent>({{0, 1000}}));
}

// Covers the handle tests, the sizes createPageSet refuses and the growth of the set table. The
// largest refused set has 65536 * 32768 = 2147483648 tiles, one more than a signed 32-bit number
// can hold.
TEST_F(PageVolumeTest, HandlesAndSetTable) {
  EXPECT_EQ(volume.getInvalidHandle(), -1);
  // A handle is invalid only when all 64 bits are set. A -1 in one half alone, as in page(-1, 0)
  // or page(0, -1), still passes; page(-1, -1) fills both halves and is -1 as a whole.
  struct Case {
    std::int64_t handle;
    bool invalid;
  } cases[] = {{-1, true}, {0, false}, {0xFFFFFFFFLL, false}, {page(-1, 0), false},
               {page(0, -1), false}, {page(-1, -1), true}};
  for (const Case& c : cases) {
    EXPECT_EQ(volume.isInvalidHandle(c.handle), c.invalid) << c.handle;
    EXPECT_EQ(volume.isInPageVolume(c.handle), !c.invalid) << c.handle;
  }
  EXPECT_EQ(page(2, 5), (std::int64_t{5} << 32) | 2);
  // The last: more tiles than a 32-bit tile index can number.
  for (auto [rows, across, bytes] :
       {std::tuple{0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {-3, 1, 1}, {65536, 32768, 1}})
    EXPECT_TRUE(volume.isInvalidHandle(volume.createPageSet(rows, across, bytes)));
  // Handles start at 0, so the refused sets above used up no row. The 65th set finds the first 64
  // rows taken, and the table doubles to 128.
  for (int i = 0; i < 65; ++i) EXPECT_EQ(volume.createPageSet(1, 1, 1), i);
  EXPECT_EQ(volume.getSetCapacity(), 128);
  // Set 0 has a single row, so row 1 is outside it; handle 200 is past the table's 128 rows.
  EXPECT_TRUE(volume.isInvalidHandle(volume.acquirePage(0, 1, 0)));
  EXPECT_TRUE(volume.isInvalidHandle(volume.acquirePage(200, 0, 0)));
  // No paging file was added in this test, so index 0 names none.
  EXPECT_FALSE(volume.setPagingFileSize(0, 1000));
}

// Threads writing different tiles of one band store the band once.
TEST_F(PageVolumeTest, ConcurrentWritersShareOneBand) {
  addFile("threads", 1 << 20);
  const PageSetHandle set = volume.createPageSet(2, 64, 256);
  // A page held throughout keeps the set alive while the workers' own pages
  // come and go (band 1 is freed and stored again on the way).
  volume.acquirePage(set, 0, 0);
  // Worker t takes columns t, t + 4, t + 8 and so on, 16 of the 64, so no two threads write the
  // same tile although all of them share both bands.
  auto worker = [&](int t) {
    for (int round = 0; round < 20; ++round)
      for (int c = t; c < 64; c += 4)
        for (int r = 0; r < 2; ++r) {
          volume.acquirePage(set, r, c);
          // The round takes the place of the generation, so the read must give this round's bytes
          // and not those of an earlier one.
          const Bytes d = pageBytes(256, set, r, c, round);
          volume.writePage(set, page(r, c), d.data());
          Bytes back(256);
          volume.readPage(set, page(r, c), back.data());
          EXPECT_EQ(back, d);
          // The last round keeps its pages, so that both bands are still stored when they are
          // checked after the threads have ended.
          if (round < 19) volume.releasePage(set, page(r, c));
        }
  };
  auto done = std::async(std::launch::async, [&] {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(worker, t);
    for (auto& th : threads) th.join();
  });
  if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "page volume deadlocked";
    // The stuck workers would keep the future's destructor waiting, so the process ends without
    // running it.
    std::_Exit(1);
  }
  // One extent for each of the two bands; if two writers had stored the same band at the same
  // time, the count would be higher.
  EXPECT_LE(volume.getPagingFile(0)->getUsedCount(), 2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 64; ++c) expectPage(set, r, c, pageBytes(256, set, r, c, 19));
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 64; ++c) volume.releasePage(set, page(r, c));
  // Page (0, 0) was acquired once before the workers started and once more in worker 0's last
  // round. The loop above gave back one of the two holds, so band 0 is still there until the
  // release below.
  EXPECT_EQ(volume.getPagingFile(0)->getUsedCount(), 1);
  volume.releasePage(set, page(0, 0));
  EXPECT_EQ(volume.getPagingFile(0)->getUsedCount(), 0);
}

// A job manager that is no page volume: addDefaultPagingFile must answer null for it, as it does
// for a null manager.
class OtherJobManager : public Oxel::JobManager {
 public:
  int createTileHeap(int) override { return 0; }
  int getMemoryBudget() override { return 0; }
  void registerJob(Oxel::Job*) override {}
  void unregisterJob(Oxel::Job*) override {}
  void acquireGrant(Oxel::Job*) override {}
  void releaseGrant(Oxel::Job*) override {}
};

TEST(DefaultPagingFile, IsAddedWithThreeQuartersOfTheFreeSpace) {
  ScratchDirectory dir;
  RecordingRunTime runTime;
  // Not a multiple of four, so the rounding shows: three quarters are 750.75, and taking off a
  // quarter cut to 250 leaves 751, not 750.
  runTime.freeDiskSpace = 1001;
  std::unique_ptr<Oxel::JobManager> manager(createPagingAndJobManager(&runTime));
  auto* volume = dynamic_cast<TemporaryPagingAndJobManager*>(manager.get());
  ASSERT_NE(volume, nullptr);
  // The default file is named in the temporary folder with the prefix "IMG".
  const std::string name = Platform::createUniqueTemporaryFile(dir.path().string(), "IMG");
  ASSERT_FALSE(name.empty());
  Oxel::PagingSystemInterface* pages = addDefaultPagingFile(manager.get(), widePath(name));
  // Both pointers mean the same object through different bases; the cast adjusts the address so
  // that they can be compared.
  EXPECT_EQ(pages, static_cast<Oxel::PagingSystemInterface*>(volume));
  EXPECT_EQ(volume->getPagingFileCount(), 1);
  EXPECT_EQ(volume->getPagingFile(0)->getMaxBytes(), 751);  // 1001 + trunc(-250.25)
  EXPECT_FALSE(std::filesystem::exists(name));  // open and already unlinked

  OtherJobManager other;
  EXPECT_EQ(addDefaultPagingFile(&other, widePath(name)), nullptr);
  EXPECT_EQ(addDefaultPagingFile(nullptr, widePath(name)), nullptr);
}

TEST(DefaultPagingFile, FailuresThrowThePagingSystemException) {
  ScratchDirectory dir;
  // Each cause has its own code: 0 when the file cannot be made, 1 when the disk has no free
  // space, 2 when the specifier is not a path.
  struct Case {
    const char* name;
    Oxel::FileSpecifier path;
    std::int64_t freeSpace;
    int code;
  } cases[] = {
      {"cannot be created", widePath(dir.file("missing/IMG1")), 1 << 20, 0},
      {"no free space", widePath(dir.file("IMG2")), 0, 1},
      {"not a path", Oxel::FileSpecifier(widePath("IMG3").getName(), FileSpecifierNone), 1 << 20,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingRunTime runTime;
    runTime.freeDiskSpace = c.freeSpace;
    std::unique_ptr<Oxel::JobManager> manager(createPagingAndJobManager(&runTime));
    // Keeps -1 when nothing is thrown, which matches none of the expected codes.
    int code = -1;
    try {
      addDefaultPagingFile(manager.get(), c.path);
    } catch (Oxel::TemporaryFilePagingSystemException* e) {
      Oxel::CaughtException owned(e);
      code = Oxel::exceptionCode(*e);
    }
    EXPECT_EQ(code, c.code);
  }
}

// Both answers are the budget divided by 16: 1600 / 16 = 100 and 320 / 16 = 20. The second call
// replaces the first budget and does not add to it.
TEST(PagingAndJobManager, TileHeapBudget) {
  RecordingRunTime runTime;
  std::unique_ptr<Oxel::JobManager> manager(createPagingAndJobManager(&runTime));
  EXPECT_EQ(manager->createTileHeap(1600), 100);
  EXPECT_EQ(manager->getMemoryBudget(), 1600);
  EXPECT_EQ(manager->createTileHeap(320), 20);
  EXPECT_EQ(manager->getMemoryBudget(), 320);
}

}  // namespace
