/*
 * Checks how a paging file hands out byte ranges by slot number, merges freed ranges, rejects bad
 * requests and reports why it could not be opened. The tests drive it through a recording runtime,
 * which stands in for disk space and file creation and logs the I/O requests. Positions are not
 * exposed directly, so they are read back from those logged requests. A ticket returned by a read
 * must go back to the runtime before the test ends.
 */
#include "runtime/TemporaryPagingFile.h"

#include <gtest/gtest.h>

#include <vector>

#include "oxel/FileIOTicket.h"
#include "platform/ScratchDirectory.h"
#include "platform/TestPaths.h"
#include "runtime/RecordingRunTime.h"

namespace {

using Extents = std::vector<PagingExtent>;

// Paging files are locals of the test bodies, so they are already closed when TearDown counts the
// tickets; a ticket still held then fails the test.
class TemporaryPagingFileTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(runTime.ticketsInUse(), 0); }
  RecordingRunTime runTime;
  ScratchDirectory dir;
};

// Steps on a paging file of 1000 bytes: positive numbers allocate that many
// bytes (expecting the offset), negative ones free the n-th allocation (1-based).
struct Step {
  // Zero is not usable here: it would take the freeing branch and index the slot list at -1, where
  // at() throws.
  std::int64_t op;
  std::int64_t offset;  // expected offset of an allocation
};

// The free list is expected sorted by offset with touching ranges merged. In the small-hole case,
// freeing the third extent (200 to 500) joins it to the tail, giving {200, 800}. The request for
// 250 does not fit {0, 100}, so it lands at 200 and leaves {450, 550}.
TEST_F(TemporaryPagingFileTest, ExtentsAreFirstFitAndCoalesce) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    Extents freeAfter;
  } cases[] = {
      {"take 300 and 200, free the first", {{300, 0}, {200, 300}, {-1, 0}},
       {{0, 300}, {500, 500}}},
      {"then the second: all one again", {{300, 0}, {200, 300}, {-1, 0}, {-2, 0}}, {{0, 1000}}},
      {"full file, free first and last", {{300, 0}, {200, 300}, {500, 500}, {-1, 0}, {-3, 0}},
       {{0, 300}, {500, 500}}},
      {"then the middle: three become one",
       {{300, 0}, {200, 300}, {500, 500}, {-1, 0}, {-3, 0}, {-2, 0}}, {{0, 1000}}},
      {"free in order touching the previous", {{100, 0}, {100, 100}, {-1, 0}, {-2, 0}},
       {{0, 1000}}},
      {"exact fit takes the whole hole", {{300, 0}, {200, 300}, {-1, 0}, {300, 0}},
       {{500, 500}}},
      {"first fit skips a small hole",
       {{100, 0}, {100, 100}, {300, 200}, {-1, 0}, {-3, 0}, {250, 200}}, {{0, 100}, {450, 550}}},
      {"a lone extent after the last free one",
       {{100, 0}, {100, 100}, {800, 200}, {-3, 0}, {-1, 0}}, {{0, 100}, {200, 800}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryPagingFile file(&runTime, widePath(dir.file("p")), 1000);
    ASSERT_NE(file.getFileId(), -1);
    std::vector<int> slots;
    for (const Step& s : c.steps) {
      if (s.op > 0) {
        int slot = -1;
        ASSERT_TRUE(file.allocateExtent(s.op, slot));
        slots.push_back(slot);
        // The extent's position shows through the request it makes.
        char byte = 0;
        // Drops requests logged earlier, so that entry 0 below belongs to this read.
        runTime.takeRequests();
        Oxel::FileIOTicket* t = file.readExtent(slot, &byte, 1, 0);
        ASSERT_NE(t, nullptr);
        runTime.releaseTicket(t);
        EXPECT_EQ(runTime.takeRequests().at(0).offset, s.offset);
      } else {
        // Freed slots stay in the list, so numbering keeps counting allocations: -3 is always
        // index 2.
        file.freeExtent(slots.at(static_cast<std::size_t>(-s.op - 1)));
      }
    }
    EXPECT_EQ(file.getFreeExtents(), c.freeAfter);
  }
}

// Freeing a slot twice, or one never given, must leave the used count alone; otherwise the next
// allocation could not rely on getting slot 1 back.
TEST_F(TemporaryPagingFileTest, SlotsAreReusedAndBadSlotsIgnored) {
  TemporaryPagingFile file(&runTime, widePath(dir.file("s")), 1000);
  int a = -1, b = -1, c = -1, d = -1;
  ASSERT_TRUE(file.allocateExtent(10, a));
  ASSERT_TRUE(file.allocateExtent(10, b));
  ASSERT_TRUE(file.allocateExtent(10, c));
  EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({0, 1, 2}));
  file.freeExtent(b);
  file.freeExtent(b);   // already free
  file.freeExtent(-1);  // never given
  file.freeExtent(99);
  EXPECT_EQ(file.getUsedCount(), 2);
  ASSERT_TRUE(file.allocateExtent(10, d));
  EXPECT_EQ(d, 1);
  // Three extents of 10 bytes are in use, so 970 bytes remain and 971 is one too many.
  EXPECT_FALSE(file.allocateExtent(971, d));
  EXPECT_FALSE(file.allocateExtent(0, d));
  char buffer[20];
  EXPECT_EQ(file.readExtent(a, buffer, 11, 0), nullptr);  // leaves the extent
  // Starting at 6, 5 bytes would end at 11, one past the 10-byte extent.
  EXPECT_EQ(file.writeExtent(a, buffer, 5, 6), nullptr);
  EXPECT_EQ(file.readExtent(7, buffer, 1, 0), nullptr);
}

TEST_F(TemporaryPagingFileTest, FileWithoutRoomOrNameOffersNothing) {
  struct Case {
    const char* name;
    Oxel::FileSpecifier path;
    std::int64_t freeSpace;
    std::int64_t maxBytes;
    TemporaryPagingFile::Failure failure;
  } cases[] = {
      {"volume lacks the space", widePath(dir.file("a")), 999, 1000,
       TemporaryPagingFile::Failure::NoSpace},
      {"no size", widePath(dir.file("b")), 999, 0, TemporaryPagingFile::Failure::NoSpace},
      {"cannot be created", widePath(dir.file("missing/c")), 5000, 1000,
       TemporaryPagingFile::Failure::CannotCreate},
      {"not a path", Oxel::FileSpecifier(widePath("d").getName(), FileSpecifierNone), 5000, 1000,
       TemporaryPagingFile::Failure::BadName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runTime.freeDiskSpace = c.freeSpace;
    // The runtime is shared by the cases and its counter keeps growing, so each case compares
    // against its own starting value.
    const int created = runTime.temporaryFilesCreated;
    TemporaryPagingFile file(&runTime, c.path, c.maxBytes);
    EXPECT_EQ(file.getFileId(), -1);
    EXPECT_EQ(file.getFailure(), c.failure);
    EXPECT_TRUE(file.getFreeExtents().empty());
    int slot = -1;
    EXPECT_FALSE(file.allocateExtent(1, slot));
    // A creation failure can only be found by trying, so that case is exempt from the check.
    if (c.failure != TemporaryPagingFile::Failure::CannotCreate) {
      EXPECT_EQ(runTime.temporaryFilesCreated, created);  // not even tried
    }
  }
}

TEST_F(TemporaryPagingFileTest, ClosingDeletesTheFile) {
  const std::string name = dir.file("gone");
  {
    TemporaryPagingFile file(&runTime, widePath(name), 1000);
    EXPECT_EQ(runTime.files.getOpenFiles().getActiveCount(), 1);
  }
  EXPECT_EQ(runTime.files.getOpenFiles().getActiveCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(name));
}

}  // namespace
