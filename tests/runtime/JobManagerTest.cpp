/*
 * Checks how the job manager shares a limited tile heap among jobs, and how it reads ahead and
 * writes behind for them over a page volume. A fake job registers itself, acquires a grant with a
 * buffer, works on it and releases it; the fixture then verifies that no job, ticket or heap block
 * is left. The page tests recognise read-ahead and write-behind by the manager exchanging the
 * buffer in the grant during a call. Failing transfer functions and several threads cover the
 * error paths and the waiting.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

#include "oxel/Exceptions.h"
#include "platform/PosixFile.h"
#include "platform/ScratchDirectory.h"
#include "platform/TestPaths.h"
#include "runtime/Job.h"
#include "runtime/RecordingRunTime.h"
#include "runtime/TemporaryPagingAndJobManager.h"
#include "runtime/Watchdog.h"
#include "runtime/WinHeap.h"

namespace {

using Oxel::JobRecord;
using Oxel::PageHandle;
using Oxel::PageSetHandle;
using Oxel::TemporaryPagingAndJobManager;
using Bytes = std::vector<unsigned char>;

constexpr int kBlockKiB = 16;
// Jobs use this as their unit size unless told otherwise, so one unit fills one heap block and
// budgets, units and used blocks can be compared directly.
constexpr int kBlockBytes = kBlockKiB * 1024;

// A job of `bands` bands of `perBand` tiles of `unitBytes` bytes.
class FakeJob : public Oxel::Job {
 public:
  // The members are set before the body registers the job, so the overrides below already give
  // their real values if the manager asks during registration. The manager must outlive the job.
  FakeJob(Oxel::JobManager& manager, int bands, int perBand, int unitBytes = kBlockBytes,
          bool backward = false)
      : bands_(bands), perBand_(perBand), unitBytes_(unitBytes), backward_(backward) {
    setJobManager(&manager);
    manager.registerJob(this);
  }
  int getUnitBytes() override { return unitBytes_; }
  // Width carries the number of bands and height the units in one band, which is the most a grant
  // needs to hold.
  void getExtent(Size& out) override {
    out.width = bands_;
    out.height = perBand_;
  }
  bool isBackward() override { return backward_; }

 private:
  int bands_, perBand_, unitBytes_;
  bool backward_;
};

class JobManagerTest : public ::testing::Test {
 protected:
  // The transfer functions are not part of the fixture, so they are reset here in case a test
  // ended early; otherwise later tests would run with failing reads or writes. Jobs local to a
  // test body are gone by now, which the balance check relies on.
  void TearDown() override {
    Platform::setTransferFunctions(nullptr, nullptr);
    expectBalanced();
  }

  // After every job ended: no ticket claimed, no block of the heap in use.
  void expectBalanced() {
    EXPECT_EQ(runTime.ticketsInUse(), 0);
    EXPECT_EQ(manager.getJobCount(), 0);
    // A test that never asked for a grant may have no heap; the cast then gives null and the block
    // count is skipped.
    if (auto* heap = dynamic_cast<WinHeap*>(manager.getTileHeap())) {
      EXPECT_EQ(heap->getUsedBlocks(), 0);
    }
  }

  // Needs an existing heap, so call it only after createTileHeap or a first grant.
  int usedBlocks() { return dynamic_cast<WinHeap&>(*manager.getTileHeap()).getUsedBlocks(); }
  const JobRecord& record(const Oxel::Job& job) { return *manager.findJobRecord(job.getJobId()); }

  // Declared before the manager, which keeps a pointer to it, so it is built first and destroyed
  // last.
  RecordingRunTime runTime;
  TemporaryPagingAndJobManager manager{&runTime};
};

TEST_F(JobManagerTest, FirstGrantsShrinkThroughTheLadder) {
  struct Case {
    int budgetBlocks, wanted, expected;
  };
  const Case cases[] = {
      {100, 300, 75},  // 150 and 101 are not below 100 units
      {3, 4, 2},       // (4 + 1) / 2
      {10, 4, 4},      // the whole band fits
      {7, 40, 5},      // (40 + 7) / 8 = 5 is the first below 7
      {2, 40, 2},      // no step is below 2: the fit itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    // The budget is given in KiB: 100 blocks are 1600 KiB. Each row replaces the heap, so no row
    // sees the memory of the one before.
    manager.createTileHeap(c.budgetBlocks * kBlockKiB);
    {
      FakeJob job(manager, 1, c.wanted);
      const Oxel::JobGrant* g = job.acquireGrant();
      // A reduced step counts only when it is strictly below what fits: with 7 blocks free and 40
      // units wanted the grant is 5, which leaves 2 blocks free.
      EXPECT_EQ(g->units, c.expected);
      EXPECT_EQ(g->unitBytes, kBlockBytes);
      ASSERT_NE(g->buffer, nullptr);
      // Writes to every granted unit, so a buffer smaller than the grant claims has a chance to
      // show.
      std::memset(g->buffer, 1, static_cast<std::size_t>(g->units) * kBlockBytes);
      EXPECT_EQ(job.getLastUnits(), c.expected);
      job.releaseGrant(nullptr);
    }
    // The inner block has ended the job by now; while it lived, the job count could not be zero.
    expectBalanced();
  }
}

TEST_F(JobManagerTest, IdsAreTableSlotsAndComeBack) {
  auto a = std::make_unique<FakeJob>(manager, 1, 1);
  auto b = std::make_unique<FakeJob>(manager, 1, 1);
  auto c = std::make_unique<FakeJob>(manager, 1, 1);
  EXPECT_EQ(a->getJobId(), 0);
  EXPECT_EQ(b->getJobId(), 1);
  EXPECT_EQ(c->getJobId(), 2);
  b.reset();
  FakeJob d(manager, 1, 1);
  // The new job takes the slot that b left and not the next number, so an id names a job only
  // while that job lives.
  EXPECT_EQ(d.getJobId(), 1);
  EXPECT_EQ(manager.getJobCount(), 3);
}

TEST_F(JobManagerTest, ReadAheadMayStartOnlyForMoreThanTwoBands) {
  FakeJob two(manager, 2, 4), three(manager, 3, 4);
  // The limit is -2 for a job that gets no read-ahead and -1 for one that may start it. The walks
  // below show the same border, where two bands are never served ahead.
  EXPECT_EQ(record(two).readAheadLimit, -2);
  EXPECT_EQ(record(three).readAheadLimit, -1);
  EXPECT_EQ(record(three).direction, 1);
  EXPECT_EQ(record(three).state, 1);
  FakeJob backward(manager, 5, 4, kBlockBytes, true);
  EXPECT_EQ(record(backward).direction, -1);
}

TEST_F(JobManagerTest, NoMemoryWithTwoJobsForcesTwoUnitsBeyondTheBudget) {
  manager.createTileHeap(4 * kBlockKiB);
  FakeJob a(manager, 1, 4), b(manager, 1, 6);
  EXPECT_EQ(a.acquireGrant()->units, 4);
  EXPECT_EQ(manager.getTileHeap()->getAvailableBlocks(), 0);
  // The first job holds all four blocks, so this grant is forced. Two units come on top of the
  // budget, which makes 6 blocks in use where 4 were allowed.
  const Oxel::JobGrant* g = b.acquireGrant();
  EXPECT_EQ(g->units, 2);
  EXPECT_EQ(usedBlocks(), 6);
  std::memset(g->buffer, 2, 2 * kBlockBytes);
}

TEST_F(JobManagerTest, ThreadAloneWithItsJobsGetsTheMinimumInsteadOfWaiting) {
  manager.createTileHeap(4 * kBlockKiB);
  // All three jobs belong to this one thread, so waiting for another to release memory would never
  // end. The watchdog guards against such a hang.
  underWatchdog([&] {
    FakeJob a(manager, 1, 4), b(manager, 1, 4), c(manager, 1, 4);
    EXPECT_EQ(a.acquireGrant()->units, 4);
    EXPECT_EQ(b.acquireGrant()->units, 2);
    // Forcing may be repeated: the third job also gets two units, although eight blocks are then
    // in use under a budget of four.
    EXPECT_EQ(c.acquireGrant()->units, 2);
  });
}

TEST_F(JobManagerTest, GrantGrowsWhenMemoryComesBack) {
  manager.createTileHeap(4 * kBlockKiB);
  auto a = std::make_unique<FakeJob>(manager, 1, 4);
  FakeJob b(manager, 1, 4);
  a->acquireGrant();
  EXPECT_EQ(b.acquireGrant()->units, 2);  // forced
  b.releaseGrant(nullptr);                // kept: fewer than 3 jobs
  // Ending the first job returns its four blocks, which lets the next request of b reach its full
  // band.
  a.reset();
  const Oxel::JobGrant* g = b.acquireGrant();
  EXPECT_EQ(g->units, 4);
  // Four blocks and not six: the kept buffer of two units was given back when the larger one took
  // its place.
  EXPECT_EQ(usedBlocks(), 4);
  std::memset(g->buffer, 3, 4 * kBlockBytes);
}

TEST_F(JobManagerTest, ReleaseKeepsTheBufferOnlyWithRoomOrFewJobs) {
  struct Case {
    int budgetBlocks, jobs;
    bool kept;
  };
  const Case cases[] = {
      {20, 3, true},  // 16 units still free
      {8, 3, false},  // 4 units free are not above 4
      {8, 2, true},   // fewer than 3 jobs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jobs);
    manager.createTileHeap(c.budgetBlocks * kBlockKiB);
    {
      std::vector<std::unique_ptr<FakeJob>> others;
      // The other jobs only register and never ask for a grant. They raise the job count without
      // using any memory.
      for (int i = 1; i < c.jobs; ++i) others.push_back(std::make_unique<FakeJob>(manager, 1, 1));
      FakeJob job(manager, 1, 4);
      void* first = job.acquireGrant()->buffer;
      job.releaseGrant(nullptr);
      // With 20 blocks the 4 in use leave 16 free and the buffer stays; with 8 blocks only 4
      // remain, so three jobs lose it and two keep it.
      EXPECT_EQ(usedBlocks(), c.kept ? 4 : 0);
      EXPECT_EQ(record(job).units, c.kept ? 4 : 0);
      const Oxel::JobGrant* again = job.acquireGrant();
      EXPECT_EQ(again->units, 4);
      // The address is compared only for a kept buffer. After a real release the heap is free to
      // give the same address or another.
      if (c.kept) {
        EXPECT_EQ(again->buffer, first);
      }
    }
    expectBalanced();
  }
}

TEST_F(JobManagerTest, ReplacedHeapKeepsServingTheBlocksItGave) {
  manager.createTileHeap(8 * kBlockKiB);
  FakeJob job(manager, 1, 4);
  void* old = job.acquireGrant()->buffer;
  auto* oldHeap = dynamic_cast<WinHeap*>(manager.getTileHeap());
  manager.createTileHeap(2 * kBlockKiB);
  EXPECT_NE(manager.getTileHeap(), oldHeap);
  // The manager must keep the replaced heap alive as long as a job holds one of its blocks, or
  // both this call and the write below would touch freed memory.
  EXPECT_TRUE(oldHeap->holds(old));
  std::memset(old, 4, 4 * kBlockBytes);
}

TEST_F(JobManagerTest, FirstGrantWithoutAHeapMakesTheAutomaticOne) {
  FakeJob job(manager, 1, 2);
  // Registering a job creates no heap; only the first request for a grant does.
  EXPECT_EQ(manager.getTileHeap(), nullptr);
  EXPECT_EQ(job.acquireGrant()->units, 2);
  ASSERT_NE(manager.getTileHeap(), nullptr);
  EXPECT_GT(manager.getMemoryBudget(), 0);
}

// When not even the forced minimum can be had (the heap's table is full), the
// request ends with std::bad_alloc instead of looping.
TEST_F(JobManagerTest, NothingAllocatableAtAllIsBadAlloc) {
  manager.createTileHeap(4 * kBlockKiB);
  FakeJob holder(manager, 1, 4), job(manager, 1, 4);
  holder.acquireGrant();
  Oxel::TileHeap* heap = manager.getTileHeap();
  std::vector<void*> filler;
  while (void* p = heap->forceAllocate(1)) filler.push_back(p);
  // Each allocation takes one table entry whatever its size. The holder's four blocks use a single
  // entry, so all the others can be filled.
  EXPECT_EQ(filler.size(), static_cast<std::size_t>(WinHeap::kTableEntries - 1));
  EXPECT_THROW(job.acquireGrant(), std::bad_alloc);
  // The heap takes the address of the pointer, hence the reference in the loop.
  for (void*& p : filler) heap->free(&p);
  // The failed request left the job usable. The holder still has the whole budget, so the retry
  // gets the forced two units.
  EXPECT_EQ(job.acquireGrant()->units, 2);
}

// ---- read-ahead and write-behind over the page volume ------------------------------

constexpr int kPageBytes = 4096;
// Three pages of 4096 bytes make a band of 12288 bytes, which fits in one block of 16 KiB. A
// budget of one block therefore holds a grant but no spare.
constexpr int kAcross = 3;

// Gives each pairing of band and generation used here its own pattern, so a wrong band or stale
// content shows in a comparison. Band 1 of generation 1 starts with 31 + 101 = 132, and each
// further byte adds 7, modulo 256.
Bytes bandBytes(int band, int generation) {
  Bytes b(static_cast<std::size_t>(kAcross) * kPageBytes);
  for (std::size_t i = 0; i < b.size(); ++i)
    b[i] = static_cast<unsigned char>(i * 7 + static_cast<std::size_t>(band) * 31 +
                                      static_cast<std::size_t>(generation) * 101);
  return b;
}

// Only computes the handles; the pages themselves must have been acquired in the set before they
// are read or written.
std::vector<PageHandle> bandPages(int band) {
  std::vector<PageHandle> pages;
  for (int c = 0; c < kAcross; ++c)
    pages.push_back(TemporaryPagingAndJobManager::makePageHandle(band, c));
  return pages;
}

struct Walk {
  int bands;
  bool backward;
  int budgetBlocks;  // 64: room for spare buffers; 1: only the grant fits
};

// GoogleTest finds this function by its name and uses it to print the parameter when a case fails.
void PrintTo(const Walk& w, std::ostream* os) {
  *os << w.bands << " bands " << (w.backward ? "backward" : "forward") << ", budget "
      << w.budgetBlocks;
}

class BandWalkTest : public JobManagerTest, public ::testing::WithParamInterface<Walk> {
 protected:
  void SetUp() override {
    int index = -1;
    // The file offers 8 MiB, while the longest walk needs only 10 bands of 12288 bytes, so space
    // never limits a case.
    ASSERT_TRUE(manager.addPagingFile(widePath(dir.file("jobs")), 8 << 20, index));
    manager.createTileHeap(GetParam().budgetBlocks * kBlockKiB);
    set = manager.createPageSet(GetParam().bands, kAcross, kPageBytes);
    for (int b = 0; b < GetParam().bands; ++b)
      for (const PageHandle& p : bandPages(b)) manager.acquirePage(set, b, pageColumn(p));
  }
  // The pages are released first, and then the base class resets the transfer functions and checks
  // the balance.
  void TearDown() override {
    for (int b = 0; b < GetParam().bands; ++b)
      for (const PageHandle& p : bandPages(b)) manager.releasePage(set, p);
    JobManagerTest::TearDown();
  }
  static int pageColumn(const PageHandle& p) { return TemporaryPagingAndJobManager::pageColumn(p); }

  std::vector<int> order() const {
    std::vector<int> bands;
    for (int b = 0; b < GetParam().bands; ++b) bands.push_back(b);
    if (GetParam().backward) std::reverse(bands.begin(), bands.end());
    return bands;
  }

  // One job over every band, in its order: optionally reads the band into its
  // buffer (checking it holds `readGeneration`), optionally fills the buffer
  // with `writeGeneration` and writes it. Answers the reads served from a
  // read-ahead (the grant's buffer changed during readPages) and the writes
  // left behind (changed during writePages).
  struct Counts {
    int served = 0, behind = 0;
  };
  Counts walk(int readGeneration, int writeGeneration) {
    Counts n;
    // The job lives for one walk only. Its end has to settle any read-ahead or write-behind still
    // open, which is why callers can check the balance right after the walk.
    FakeJob job(manager, GetParam().bands, kAcross, kPageBytes, GetParam().backward);
    for (int band : order()) {
      SCOPED_TRACE(band);
      Oxel::JobGrant* g = job.acquireGrant();
      EXPECT_EQ(g->units, kAcross);
      const std::vector<PageHandle> pages = bandPages(band);
      if (readGeneration >= 0) {
        void* before = g->buffer;
        // The manager may put another buffer into the grant during this call, so the code
        // afterwards must use g->buffer again and not the earlier pointer.
        manager.readPages(set, kAcross, pages.data(), g->buffer);
        if (g->buffer != before) ++n.served;
        const auto* data = static_cast<const unsigned char*>(g->buffer);
        EXPECT_EQ(Bytes(data, data + kAcross * kPageBytes), bandBytes(band, readGeneration));
      }
      if (writeGeneration >= 0) {
        const Bytes fill = bandBytes(band, writeGeneration);
        // The buffer is filled just before the write, since a write left behind takes this buffer
        // away and puts another in the grant.
        std::memcpy(g->buffer, fill.data(), fill.size());
        void* before = g->buffer;
        manager.writePages(set, pages.data(), kAcross, g->buffer);
        if (g->buffer != before) ++n.behind;
      }
      job.releaseGrant(g);
    }
    return n;
  }

  // Every band read back through a buffer of no job.
  void expectStored(int generation) {
    for (int band = 0; band < GetParam().bands; ++band) {
      Bytes back(static_cast<std::size_t>(kAcross) * kPageBytes);
      const std::vector<PageHandle> pages = bandPages(band);
      // This buffer belongs to no grant, so there is nothing to exchange and the bytes must arrive
      // in the vector itself.
      manager.readPages(set, kAcross, pages.data(), back.data());
      EXPECT_EQ(back, bandBytes(band, generation)) << "band " << band;
    }
  }

  // Taking the requests also empties the record, so this counts the reads since the last take and
  // a second call starts from nothing.
  int reads() {
    int n = 0;
    for (const auto& r : runTime.takeRequests()) n += r.write ? 0 : 1;
    return n;
  }

  ScratchDirectory dir;
  PageSetHandle set = -1;
};

TEST_P(BandWalkTest, BandsRoundTripWithReadAheadAndWriteBehind) {
  const Walk w = GetParam();
  // With a budget of one block the grant uses it all, and every transfer has to go through the
  // job's own buffer.
  const bool roomForSpare = w.budgetBlocks > 1;
  // A decomposer writes every band; each is left behind when a spare fits.
  EXPECT_EQ(walk(-1, 1).behind, roomForSpare ? w.bands : 0);
  expectBalanced();
  expectStored(1);
  // Drops the requests of the writing walk and of the check, so that the count below covers the
  // reading walk alone.
  runTime.takeRequests();

  // A composer reads them: beyond two bands, every band after the first
  // comes from a read-ahead, and each band is read from the file once.
  const int served = walk(1, -1).served;
  // Ten bands give 9 served reads, since nothing could prepare the first; two bands give none.
  EXPECT_EQ(served, w.bands > 2 && roomForSpare ? w.bands - 1 : 0);
  // One request per band shows that its three pages are read together and that a read-ahead
  // replaces the normal read instead of adding to it.
  EXPECT_EQ(reads(), w.bands);
  expectBalanced();

  // Each band is checked against generation 1 and then overwritten with generation 2, so a
  // read-ahead must never pick up bytes from a band already changed.
  EXPECT_EQ(walk(1, 2).behind, roomForSpare ? w.bands : 0);  // read, change, write
  expectBalanced();
  expectStored(2);
}

// The band counts lie on both sides of the border of two bands, in both directions; the last two
// cases repeat the longest walk without room for a spare.
INSTANTIATE_TEST_SUITE_P(Walks, BandWalkTest,
                         ::testing::Values(Walk{1, false, 64}, Walk{2, false, 64},
                                           Walk{3, false, 64}, Walk{10, false, 64},
                                           Walk{1, true, 64}, Walk{2, true, 64},
                                           Walk{3, true, 64}, Walk{10, true, 64},
                                           Walk{10, false, 1}, Walk{10, true, 1}));

// Stands in for the system's write and sets errno as a full disk would.
ssize_t fullDisk(int, const void*, std::size_t, off_t) {
  errno = ENOSPC;
  return -1;
}

// Atomic, so the count stays exact whichever thread a read runs on.
std::atomic<int> readsBeforeFailure{0};

// The system's pread, failing once the count of allowed reads ran out.
ssize_t failingRead(int fd, void* buffer, std::size_t bytes, off_t offset) {
  // The old value decides: starting from 1, the first read sees 1 and passes, the second sees 0
  // and fails, and so does every later one.
  if (readsBeforeFailure-- <= 0) {
    errno = EIO;
    return -1;
  }
  return ::pread(fd, buffer, bytes, offset);
}

// The read-ahead of band 1 fails: it is dropped and band 1 is read again when
// asked, with the right bytes.
class ReadAheadFailureTest : public BandWalkTest {};

TEST_P(ReadAheadFailureTest, FailedReadAheadIsDroppedAndTheBandReadNormally) {
  // Stores generation 1 in all bands first, so that there are known bytes to read back.
  walk(-1, 1);
  FakeJob job(manager, 10, kAcross, kPageBytes);
  Oxel::JobGrant* g = job.acquireGrant();
  readsBeforeFailure = 1;  // band 0 itself, then the read-ahead fails
  Platform::setTransferFunctions(failingRead, nullptr);
  manager.readPages(set, kAcross, bandPages(0).data(), g->buffer);
  // The system's read is back before band 1 is requested, so the second attempt at that band can
  // succeed.
  Platform::setTransferFunctions(nullptr, nullptr);
  void* before = g->buffer;
  manager.readPages(set, kAcross, bandPages(1).data(), g->buffer);
  EXPECT_EQ(g->buffer, before);  // not served from the spare
  const auto* data = static_cast<const unsigned char*>(g->buffer);
  EXPECT_EQ(Bytes(data, data + kAcross * kPageBytes), bandBytes(1, 1));
}

INSTANTIATE_TEST_SUITE_P(TenBands, ReadAheadFailureTest, ::testing::Values(Walk{10, false, 64}));

TEST_F(JobManagerTest, FailedWriteBehindThrowsAndTheJobKeepsItsBlock) {
  ScratchDirectory dir;
  int index = -1;
  ASSERT_TRUE(manager.addPagingFile(widePath(dir.file("wb")), 1 << 20, index));
  manager.createTileHeap(64 * kBlockKiB);
  // One band leaves nothing to read ahead, so this test deals with the write alone.
  const PageSetHandle set = manager.createPageSet(1, kAcross, kPageBytes);
  const std::vector<PageHandle> pages = bandPages(0);
  for (int c = 0; c < kAcross; ++c) manager.acquirePage(set, 0, c);
  {
    FakeJob job(manager, 1, kAcross, kPageBytes);
    Oxel::JobGrant* g = job.acquireGrant();
    void* block = g->buffer;
    const Bytes fill = bandBytes(0, 5);
    std::memcpy(block, fill.data(), fill.size());
    // Set only after the grant is filled, so the write below is the one that fails.
    Platform::setTransferFunctions(nullptr, fullDisk);
    try {
      manager.writePages(set, pages.data(), kAcross, block);
      ADD_FAILURE() << "no error";
    } catch (Oxel::FileIOException* e) {
      // The exception is thrown as a pointer, so it is handed to an owner before its code is
      // examined.
      Oxel::CaughtException owned(e);
      EXPECT_EQ(e->getCode(), Oxel::PageVolumeWriteFailed);
    }
    Platform::setTransferFunctions(nullptr, nullptr);
    // A failed write must not exchange the buffer: the job still holds the same block with its
    // bytes unchanged, and can therefore simply write it again below.
    EXPECT_EQ(g->buffer, block);
    EXPECT_EQ(Bytes(static_cast<unsigned char*>(block),
                    static_cast<unsigned char*>(block) + fill.size()),
              fill);
    manager.writePages(set, pages.data(), kAcross, g->buffer);
  }
  // The job has ended here, so the bytes read back come from the repeated write.
  Bytes back(static_cast<std::size_t>(kAcross) * kPageBytes);
  manager.readPages(set, kAcross, pages.data(), back.data());
  EXPECT_EQ(back, bandBytes(0, 5));
  for (const PageHandle& p : pages) manager.releasePage(set, p);
}

// Twelve jobs on four threads under a budget of eight blocks, each asking for
// four blocks again and again: every one finishes.
TEST_F(JobManagerTest, ManyJobsOnSeveralThreadsUnderASmallBudgetFinish) {
  // Twelve jobs wanting 4 blocks each would need 48, six times the budget, so threads have to wait
  // for each other or accept forced grants.
  manager.createTileHeap(8 * kBlockKiB);
  manager.setGrantWaitLimit(50);
  std::atomic<int> grants{0};
  underWatchdog([&] {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] {
        std::vector<std::unique_ptr<FakeJob>> jobs;
        for (int j = 0; j < 3; ++j) jobs.push_back(std::make_unique<FakeJob>(manager, 4, 4));
        for (int round = 0; round < 30; ++round)
          for (auto& job : jobs) {
            Oxel::JobGrant* g = job->acquireGrant();
            // The fill goes by the granted units and not by the four asked for, since a forced
            // grant may hold fewer.
            std::memset(g->buffer, t, static_cast<std::size_t>(g->units) * kBlockBytes);
            ++grants;
            job->releaseGrant(g);
          }
        if (t % 2) jobs.clear();  // the others leave in their destructors
      });
    // Joining inside the watched call means that a thread stuck waiting for a grant is noticed
    // too.
    for (auto& th : threads) th.join();
  });
  // Four threads with three jobs each and 30 rounds make 360 grants; a smaller number would mean
  // that a request was lost.
  EXPECT_EQ(grants.load(), 4 * 3 * 30);
}

}  // namespace
