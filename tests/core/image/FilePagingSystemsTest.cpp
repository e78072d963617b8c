/*
 * Checks the two paging systems that take image tiles straight from a file. Each test registers a
 * frame with a fake codec, makes a page set over it, acquires pages by tile row and column, and
 * compares what it reads with tiles cut from the frame's pixels. The codec's log of calls shows
 * whether a read reached the file, which is how the tests tell the delay-load system, which can
 * keep tiles in a paging volume, from the direct one, which keeps nothing. A set lives as long as
 * one of its pages is held, so the tests release every page they acquire.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/codec/TestCodec.h"
#include "core/image/DelayLoadPageSystem.h"
#include "core/image/DirectReadPagingSystem.h"
#include "oxel/Exceptions.h"
#include "oxel/FileReadDescriptor.h"
#include "platform/ScratchDirectory.h"
#include "platform/TestPaths.h"
#include "runtime/RecordingRunTime.h"
#include "runtime/TemporaryPagingAndJobManager.h"

namespace {

using Oxel::DelayLoadPageSystem;
using Oxel::DirectReadPagingSystem;
using Oxel::FileReadDescriptor;
using Oxel::PageHandle;
using Oxel::PageSetHandle;
using TestCodecs::FrameSpec;
using TestCodecs::RowKind;
using Bytes = std::vector<std::uint8_t>;

constexpr int kSide = 256;
// One byte a pixel makes this both the pixel count and the byte size of a page, 65536.
constexpr int kPage = kSide * kSide;  // 8-bit tiles

// A tileSide of 0 describes a frame that offers no tiles of its own; only the direct-read tests
// pass another value.
FrameSpec grayFrame(int height, int width, RowKind rows = RowKind::SubRegion, int tileSide = 0) {
  FrameSpec f;
  f.height = height;
  f.width = width;
  f.rows = rows;
  f.directTileSide = tileSide;
  return f;
}

// Tile (row, column) of the frame as 8-bit tiles of kSide: 0 outside the image.
Bytes expectedTile(const FrameSpec& frame, int tileRow, int tileColumn) {
  const Bytes pixels = TestCodecs::storedPixels(frame);
  const int rowBytes = TestCodecs::rowBytesOf(frame);
  Bytes tile(kPage, 0);
  for (int line = 0; line < kSide; ++line)
    for (int x = 0; x < kSide; ++x) {
      // Position in the image. For tile column 1, x = 44 gives ix = 300, the first column outside
      // a frame 300 wide, so the tile keeps its 0 there.
      const int iy = tileRow * kSide + line, ix = tileColumn * kSide + x;
      if (iy < frame.height && ix < frame.width)
        tile[static_cast<std::size_t>(line * kSide + x)] =
            pixels[static_cast<std::size_t>(iy * rowBytes + ix)];
    }
  return tile;
}

// Page number page of a buffer that holds pages back to back, in the order of the handles passed
// to readPages.
Bytes slice(const Bytes& buffer, int page) {
  return Bytes(buffer.begin() + page * kPage, buffer.begin() + (page + 1) * kPage);
}

// The library throws pointers, so the handler takes E*. The result is -1 when nothing is thrown;
// an exception of another type passes through and fails the test.
template <class E, class F>
int thrownCode(F&& f) {
  try {
    f();
  } catch (E* e) {
    Oxel::CaughtException owned(e);
    return e->getCode();
  }
  return -1;
}

class FilePagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int index = -1;
    // Room for 8 MiB, or 128 pages of kPage bytes, so none of these tests fills the volume.
    ASSERT_TRUE(volume.addPagingFile(widePath(dir.file("volume")), 8 << 20, index));
  }
  // Every ticket taken from the run time during a test has to be given back by its end, whichever
  // paging system was used.
  void TearDown() override { EXPECT_EQ(runTime.ticketsInUse(), 0); }

  void addFile(const std::u16string& name, FrameSpec frame) {
    codec.addFile(name, {IdentifyResultThisFormat, {frame}});
  }
  int iterators() const { return codec.count("createRowIterator"); }
  int releasedFiles() const { return codec.count("delete read file"); }

  // The order of these members matters: the volume is built with the address of runTime, so
  // runTime has to come first and be destroyed last.
  RecordingRunTime runTime;
  ScratchDirectory dir;
  Oxel::TemporaryPagingAndJobManager volume{&runTime};
  TestCodecs::TestCodec codec;
};

// ---- delay-load ----------------------------------------------------------------

class DelayLoadTest : public FilePagingTest {
 protected:
  // The base makes the paging file that stored sets need. The frame has to be registered before
  // the descriptor is opened on its name.
  void SetUp() override {
    FilePagingTest::SetUp();
    addFile(u"a.tst", frame);
    descriptor = std::make_unique<FileReadDescriptor>(TestCodecs::pathOf(u"a.tst"), &codec);
  }

  // With store the set keeps loaded tiles in the paging volume; without it the set has only the
  // file to read from.
  PageSetHandle makeSet(bool store) {
    return system.createFilePageSet(*descriptor, TileSize256, Size{300, 200}, DataType8Bit,
                                    store);
  }

  // Height comes first: 300 wide and 200 high, so two tiles side by side, the second with 300 -
  // 256 = 44 columns of image.
  FrameSpec frame = grayFrame(200, 300);
  std::unique_ptr<FileReadDescriptor> descriptor;
  // Declared after the descriptor and destroyed before it. The volume it points to belongs to the
  // base class and so outlives it.
  DelayLoadPageSystem system{&volume};
};

TEST_F(DelayLoadTest, TilesAreCutFromTheImageAndClearedOutsideIt) {
  for (bool store : {false, true}) {
    SCOPED_TRACE(store);
    const PageSetHandle set = makeSet(store);
    ASSERT_FALSE(system.isInvalidHandle(set));
    EXPECT_EQ(system.isInPageVolume(set), store);
    const PageHandle pages[] = {system.acquirePage(set, 0, 0), system.acquirePage(set, 0, 1)};
    EXPECT_EQ(pages[0], 0);
    EXPECT_EQ(pages[1], 1);
    EXPECT_TRUE(system.isInvalidHandle(system.acquirePage(set, 1, 0)));  // 2 x 1 tiles

    const int before = iterators();
    // The filler differs from 0, so a zero found outside the image was written by the read and not
    // left over.
    Bytes both(2 * kPage, 0xEE);
    system.readPages(set, 2, pages, both.data());
    EXPECT_EQ(iterators(), before + 1);  // one pass for the run
    EXPECT_EQ(slice(both, 0), expectedTile(frame, 0, 0));
    EXPECT_EQ(slice(both, 1), expectedTile(frame, 0, 1));
    EXPECT_EQ(both[static_cast<std::size_t>(kPage + 200 * kSide + 10)], 0);  // below the image
    EXPECT_EQ(both[static_cast<std::size_t>(kPage + 50 * kSide + 44)], 0);   // right of it

    Bytes one(kPage, 0xEE);
    system.readPage(set, pages[1], one.data());
    EXPECT_EQ(one, expectedTile(frame, 0, 1));
    for (const PageHandle& p : pages) system.releasePage(set, p);
  }
  // Both passes released their two pages, and with the last page each set went too.
  EXPECT_EQ(system.getSetCount(), 0);
}

TEST_F(DelayLoadTest, WithoutTheVolumeEveryReadGoesToTheFile) {
  const PageSetHandle set = makeSet(false);
  const PageHandle p = system.acquirePage(set, 0, 0);
  Bytes buffer(kPage);
  // Counts are taken relative to this point, since earlier calls may have made iterators of their
  // own.
  const int before = iterators();
  for (int i = 0; i < 3; ++i) system.readPage(set, p, buffer.data());
  EXPECT_EQ(iterators(), before + 3);
  // Empties the log, so that the check below sees only what writePage asks for.
  runTime.takeRequests();
  system.writePage(set, p, buffer.data());  // nothing to write to
  EXPECT_TRUE(runTime.takeRequests().empty());
  PageSetHandle volumeSet = 0;
  system.getVolumePageSet(set, volumeSet);
  EXPECT_TRUE(system.isInvalidHandle(volumeSet));
  system.releasePage(set, p);
}

TEST_F(DelayLoadTest, InTheVolumeEachTileIsReadFromTheFileOnce) {
  const PageSetHandle set = makeSet(true);
  const PageHandle pages[] = {system.acquirePage(set, 0, 0), system.acquirePage(set, 0, 1)};
  const int before = iterators();
  Bytes one(kPage), both(2 * kPage);
  // The first read loads the tile from the file and stores it; the second is served from the
  // volume, hence one iterator for the two.
  system.readPage(set, pages[1], one.data());
  system.readPage(set, pages[1], one.data());
  EXPECT_EQ(iterators(), before + 1);
  // Page 0 from the file, page 1 from the volume, in one call.
  system.readPages(set, 2, pages, both.data());
  EXPECT_EQ(iterators(), before + 2);
  system.readPages(set, 2, pages, both.data());
  EXPECT_EQ(iterators(), before + 2);
  EXPECT_EQ(slice(both, 0), expectedTile(frame, 0, 0));
  EXPECT_EQ(slice(both, 1), expectedTile(frame, 0, 1));

  // Written pages replace the file's.
  Bytes written(2 * kPage, 0x5A);
  // The handles come before the count here, the other way round from readPages.
  system.writePages(set, pages, 2, written.data());
  system.readPages(set, 2, pages, both.data());
  EXPECT_EQ(both, written);
  EXPECT_EQ(iterators(), before + 2);
  for (const PageHandle& p : pages) system.releasePage(set, p);
}

TEST_F(DelayLoadTest, LastReleaseDeletesTheSetAndItsDescriptorCopy) {
  const PageSetHandle set = makeSet(true);
  const PageHandle a = system.acquirePage(set, 0, 0), b = system.acquirePage(set, 0, 1);
  system.acquirePage(set, 0, 1);  // held already: no second reference
  Bytes buffer(kPage);
  system.readPage(set, b, buffer.data());
  // Taken while the fixture's own descriptor is still open, so the rise by one further down
  // belongs to the set's copy alone.
  const int released = releasedFiles();
  system.releasePage(set, b);
  system.releasePage(set, b);  // not held any more: ignored
  // Page a still holds the set, even though b was released twice.
  EXPECT_EQ(system.getSetCount(), 1);
  system.releasePage(set, a);
  EXPECT_EQ(system.getSetCount(), 0);
  EXPECT_EQ(releasedFiles(), released + 1);
  // The volume set went with its last page.
  EXPECT_EQ(volume.getPagingFile(0)->getFreeExtents().size(), 1u);
  // The set is gone, so its old handle is refused like one that never existed.
  EXPECT_EQ(thrownCode<Oxel::FileIOException>([&] { system.readPage(set, a, buffer.data()); }),
            Oxel::PageVolumeInvalidPage);
}

TEST_F(DelayLoadTest, MovedPagesStayReadableFromTheVolume) {
  const PageSetHandle set = makeSet(true);
  PageSetHandle volumeSet = -1;
  system.getVolumePageSet(set, volumeSet);
  ASSERT_FALSE(volume.isInvalidHandle(volumeSet));
  const PageHandle a = system.acquirePage(set, 0, 0), b = system.acquirePage(set, 0, 1);
  Bytes buffer(kPage), back(kPage);
  PageHandle moved[2] = {-1, -1};
  // Page b has not been read yet, so the move has to load it from the file first. It hands back
  // the pixels in buffer and the page's handle in the volume in moved[1].
  system.movePageToVolume(set, b, buffer.data(), moved[1]);
  EXPECT_EQ(buffer, expectedTile(frame, 0, 1));
  EXPECT_EQ(system.getSetCount(), 1);
  system.readPage(set, a, buffer.data());  // loaded before the move
  // No buffer is needed when the caller does not want the pixels.
  system.movePageToVolume(set, a, nullptr, moved[0]);
  EXPECT_EQ(system.getSetCount(), 0);  // no page held any more
  for (int c = 0; c < 2; ++c) {
    // The moved pages now belong to the volume's set, so they are read and released through the
    // volume and not through the system.
    volume.readPage(volumeSet, moved[c], back.data());
    EXPECT_EQ(back, expectedTile(frame, 0, c));
    volume.releasePage(volumeSet, moved[c]);
  }
  // A single free extent means that the pages were returned and the free space is in one piece
  // again.
  EXPECT_EQ(volume.getPagingFile(0)->getFreeExtents().size(), 1u);
}

TEST_F(DelayLoadTest, RefusedSetsAndBadRequests) {
  // A set without a file has nothing to load from. The other refusals are for an unknown tile
  // size, an empty image and an unsupported data type.
  EXPECT_TRUE(system.isInvalidHandle(system.createPageSet(1, 1, 64)));
  EXPECT_TRUE(system.isInvalidHandle(system.createFilePageSet(
      *descriptor, static_cast<TileSizeCode>(9), Size{300, 200}, DataType8Bit, true)));
  EXPECT_TRUE(system.isInvalidHandle(
      system.createFilePageSet(*descriptor, TileSize256, Size{0, 200}, DataType8Bit, true)));
  EXPECT_TRUE(system.isInvalidHandle(
      system.createFilePageSet(*descriptor, TileSize256, Size{300, 200}, DataType128Bit, true)));
  // A refused request leaves no half-made set behind.
  EXPECT_EQ(system.getSetCount(), 0);

  Bytes buffer(kPage);
  const PageSetHandle set = makeSet(true);
  const PageHandle p = system.acquirePage(set, 0, 0);
  // The set has pages 0 and 1 only. An unknown set handle, tried next, gives the same code as an
  // unknown page.
  EXPECT_EQ(thrownCode<Oxel::FileIOException>([&] { system.readPage(set, 7, buffer.data()); }),
            Oxel::PageVolumeInvalidPage);
  EXPECT_EQ(thrownCode<Oxel::FileIOException>([&] { system.readPage(12345, p, buffer.data()); }),
            Oxel::PageVolumeInvalidPage);
  // A page that is not held has no place in the volume to be written to.
  EXPECT_EQ(thrownCode<Oxel::FileIOException>([&] { system.writePage(set, 1, buffer.data()); }),
            Oxel::PageVolumeInvalidPage);
  system.releasePage(set, p);
}

// Creating the set works for a frame with plain rows; the failure comes only when a tile is read.
// The page stays held after it and must still be released.
TEST_F(FilePagingTest, DelayLoadNeedsARegionIterator) {
  const FrameSpec plain = grayFrame(100, 100, RowKind::Plain);
  addFile(u"plain.tst", plain);
  FileReadDescriptor d(TestCodecs::pathOf(u"plain.tst"), &codec);
  DelayLoadPageSystem system(&volume);
  const PageSetHandle set =
      system.createFilePageSet(d, TileSize64, Size{100, 100}, DataType8Bit, false);
  const PageHandle p = system.acquirePage(set, 0, 0);
  Bytes buffer(64 * 64);
  EXPECT_EQ(
      thrownCode<Oxel::FileDescriptorException>([&] { system.readPage(set, p, buffer.data()); }),
      3);
  system.releasePage(set, p);
  EXPECT_EQ(system.getSetCount(), 0);
}

// ---- direct read -----------------------------------------------------------------

TEST_F(FilePagingTest, DirectReadTakesEveryTileFromTheFrame) {
  // The frame offers tiles of its own with the same side as the pages, which the direct system
  // requires.
  const FrameSpec tiled = grayFrame(200, 300, RowKind::SubRegion, kSide);
  addFile(u"t.tst", tiled);
  FileReadDescriptor d(TestCodecs::pathOf(u"t.tst"), &codec);
  DirectReadPagingSystem system;
  const PageSetHandle set = system.createFilePageSet(d, TileSize256, Size{300, 200}, DataType8Bit);
  ASSERT_FALSE(system.isInvalidHandle(set));
  EXPECT_FALSE(system.isInPageVolume(set));
  const PageHandle pages[] = {system.acquirePage(set, 0, 0), system.acquirePage(set, 0, 1)};
  EXPECT_EQ(pages[1], 1);
  Bytes both(2 * kPage);
  for (int i = 0; i < 2; ++i) system.readPages(set, 2, pages, both.data());
  // Two rounds read each tile twice. The total of 4 further down shows that the two writes made no
  // tile reads.
  EXPECT_EQ(codec.count("readTile 0 1"), 2);  // nothing is kept
  EXPECT_EQ(slice(both, 0), expectedTile(tiled, 0, 0));
  EXPECT_EQ(slice(both, 1), expectedTile(tiled, 0, 1));
  system.writePages(set, pages, 2, both.data());  // nothing to write to
  system.writePage(set, pages[0], both.data());
  EXPECT_EQ(codec.count("readTile"), 4);

  const int released = releasedFiles();
  system.releasePage(set, pages[0]);
  EXPECT_EQ(system.getSetCount(), 1);
  system.releasePage(set, pages[1]);
  EXPECT_EQ(system.getSetCount(), 0);
  // The last page takes the set with it, and the set's copy of the descriptor gives up its file.
  EXPECT_EQ(releasedFiles(), released + 1);
}

// One frame has no tiles at all, the other has tiles of 64 where pages of 256 are asked for. Both
// are refused when the set is created, not at the first read.
TEST_F(FilePagingTest, DirectReadRefusesFramesWithoutTilesOfThePageSize) {
  addFile(u"rows.tst", grayFrame(200, 300));
  addFile(u"small.tst", grayFrame(200, 300, RowKind::SubRegion, 64));
  DirectReadPagingSystem system;
  for (const char16_t* name : {u"rows.tst", u"small.tst"}) {
    FileReadDescriptor d(TestCodecs::pathOf(name), &codec);
    EXPECT_TRUE(system.isInvalidHandle(
        system.createFilePageSet(d, TileSize256, Size{300, 200}, DataType8Bit)));
  }
  EXPECT_TRUE(system.isInvalidHandle(system.createPageSet(1, 1, 64)));
  EXPECT_EQ(system.getSetCount(), 0);
}

}  // namespace
