#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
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
constexpr int kBlockBytes = kBlockKiB * 1024;

// A job of `bands` bands of `perBand` tiles of `unitBytes` bytes.
class FakeJob : public Oxel::Job {
 public:
  FakeJob(Oxel::JobManager& manager, int bands, int perBand, int unitBytes = kBlockBytes,
          bool backward = false)
      : bands_(bands), perBand_(perBand), unitBytes_(unitBytes), backward_(backward) {
    setJobManager(&manager);
    manager.registerJob(this);
  }
  int getUnitBytes() override { return unitBytes_; }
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
  void TearDown() override {
    Platform::setTransferFunctions(nullptr, nullptr);
    expectBalanced();
  }

  // After every job ended: no ticket claimed, no block of the heap in use.
  void expectBalanced() {
    EXPECT_EQ(runTime.ticketsInUse(), 0);
    EXPECT_EQ(manager.getJobCount(), 0);
    if (auto* heap = dynamic_cast<WinHeap*>(manager.getTileHeap())) {
      EXPECT_EQ(heap->getUsedBlocks(), 0);
    }
  }

  int usedBlocks() { return dynamic_cast<WinHeap&>(*manager.getTileHeap()).getUsedBlocks(); }
  const JobRecord& record(const Oxel::Job& job) { return *manager.findJobRecord(job.getJobId()); }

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
    manager.createTileHeap(c.budgetBlocks * kBlockKiB);
    {
      FakeJob job(manager, 1, c.wanted);
      const Oxel::JobGrant* g = job.acquireGrant();
      EXPECT_EQ(g->units, c.expected);
      EXPECT_EQ(g->unitBytes, kBlockBytes);
      ASSERT_NE(g->buffer, nullptr);
      std::memset(g->buffer, 1, static_cast<std::size_t>(g->units) * kBlockBytes);
      EXPECT_EQ(job.getLastUnits(), c.expected);
      job.releaseGrant(nullptr);
    }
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
  EXPECT_EQ(d.getJobId(), 1);
  EXPECT_EQ(manager.getJobCount(), 3);
}

TEST_F(JobManagerTest, ReadAheadMayStartOnlyForMoreThanTwoBands) {
  FakeJob two(manager, 2, 4), three(manager, 3, 4);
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
  const Oxel::JobGrant* g = b.acquireGrant();
  EXPECT_EQ(g->units, 2);
  EXPECT_EQ(usedBlocks(), 6);
  std::memset(g->buffer, 2, 2 * kBlockBytes);
}

TEST_F(JobManagerTest, ThreadAloneWithItsJobsGetsTheMinimumInsteadOfWaiting) {
  manager.createTileHeap(4 * kBlockKiB);
  underWatchdog([&] {
    FakeJob a(manager, 1, 4), b(manager, 1, 4), c(manager, 1, 4);
    EXPECT_EQ(a.acquireGrant()->units, 4);
    EXPECT_EQ(b.acquireGrant()->units, 2);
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
  a.reset();
  const Oxel::JobGrant* g = b.acquireGrant();
  EXPECT_EQ(g->units, 4);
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
      for (int i = 1; i < c.jobs; ++i) others.push_back(std::make_unique<FakeJob>(manager, 1, 1));
      FakeJob job(manager, 1, 4);
      void* first = job.acquireGrant()->buffer;
      job.releaseGrant(nullptr);
      EXPECT_EQ(usedBlocks(), c.kept ? 4 : 0);
      EXPECT_EQ(record(job).units, c.kept ? 4 : 0);
      const Oxel::JobGrant* again = job.acquireGrant();
      EXPECT_EQ(again->units, 4);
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
  EXPECT_TRUE(oldHeap->holds(old));
  std::memset(old, 4, 4 * kBlockBytes);
}

TEST_F(JobManagerTest, FirstGrantWithoutAHeapMakesTheAutomaticOne) {
  FakeJob job(manager, 1, 2);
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
  EXPECT_EQ(filler.size(), static_cast<std::size_t>(WinHeap::kTableEntries - 1));
  EXPECT_THROW(job.acquireGrant(), std::bad_alloc);
  for (void*& p : filler) heap->free(&p);
  EXPECT_EQ(job.acquireGrant()->units, 2);
}

}  // namespace
