/*
 * Tests the grid of tile entries beneath a tiled image: how the grid is sized, how tiles are
 * written and read, and how copies share them. A copy points at the same entries as its source,
 * and a shared entry is replaced by a private one when it is written, with its page in a set that
 * belongs to the writing table. The second half builds tables over the two paging systems that
 * read from a file and then moves their tiles into the session's page volume. Tile content comes
 * from a numbered pattern, so a tile that ends up in the wrong place is noticed.
 */
#include "core/image/TileTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "core/codec/TestCodec.h"
#include "core/image/DelayLoadPageSystem.h"
#include "core/image/DirectReadPagingSystem.h"
#include "core/session/SessionFixture.h"
#include "oxel/DataBuffer.h"
#include "oxel/Exceptions.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/ProgressCallback.h"
#include "runtime/Watchdog.h"

namespace {

using Oxel::PageHandle;
using Oxel::PageSetHandle;
using Oxel::PagingSystemInterface;
using Oxel::TileEntry;
using Oxel::TileTable;
using Bytes = std::vector<std::uint8_t>;

constexpr int kSide = 64;
constexpr int kTile = kSide * kSide;  // 8-bit tiles

// Seeds that differ modulo 256 give different tiles, since 71 is odd. Seed 0 starts with 1, 14, 27
// and seed 1 with 72, 85, 98.
Bytes tileOf(int seed) {
  Bytes b(kTile);
  for (int i = 0; i < kTile; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 13 + seed * 71 + 1);
  return b;
}

// The tile's bytes, or empty when it is blank.
Bytes readTile(const TileTable& table, Offset tile) {
  Oxel::DataBuffer buffer(kTile);
  if (!table.entryAt(tile)->readInto(buffer)) return {};
  return Bytes(buffer.getData(), buffer.getData() + kTile);
}

// Tells where the bytes of an entry are kept. Two entries with equal values use the same page, so
// comparing them shows whether a write stayed in place or moved.
struct Page {
  PagingSystemInterface* system = nullptr;
  PageSetHandle set = -1;
  PageHandle page = -1;
  bool operator==(const Page&) const = default;
};

Page pageOf(const TileEntry* e) {
  Page p;
  e->getPage(p.system, p.set, p.page);
  return p;
}

// Returns the code of the construction error, or -1 when nothing was thrown. Exceptions of other
// types pass through to the test. The code is fetched before the guard object goes out of scope.
template <class F>
int constructionCode(F&& f) {
  try {
    f();
  } catch (Oxel::ImageConstructionException* e) {
    Oxel::CaughtException owned(e);
    EXPECT_EQ(e->getMessage(), Oxel::AsciiStringBuffer("TiledImage::construct"));
    return e->getCode();
  }
  return -1;
}

class TileTableTest : public SessionTest {};

TEST_F(TileTableTest, GridsOfTiles) {
  struct Case {
    int width, height;
    TileSizeCode code;
    int down, across;
  };
  // Counts are rounded up to whole tiles. A width of 65 with a side of 64 needs 2 tiles across,
  // and 1024 x 1025 with a side of 1024 needs 2 down and 1 across.
  const Case cases[] = {{1, 1, TileSize64, 1, 1},
                        {65, 64, TileSize64, 1, 2},
                        {300, 200, TileSize256, 1, 2},
                        {1024, 1025, TileSize1024, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    TileTable table;
    table.createBlank(c.width, c.height, c.code, DataType8Bit);
    int down = 0, across = 0;
    EXPECT_EQ(table.getTileGrid(down, across), c.down * c.across);
    EXPECT_EQ(down, c.down);
    EXPECT_EQ(across, c.across);
    int side = 0;
    tileSizeForCode(c.code, &side, &side);
    EXPECT_EQ(table.getTileBytes(), side * side);
    // Offsets name the column first, while getPosition gives the row first.
    const TileEntry* last = table.entryAt({c.across - 1, c.down - 1});
    ASSERT_NE(last, nullptr);
    int row = -1, column = -1;
    last->getPosition(row, column);
    EXPECT_EQ(row, c.down - 1);
    EXPECT_EQ(column, c.across - 1);
    EXPECT_TRUE(last->isBlank());
    // Even a blank tile has an entry with one reference and a lock of its own, so it can be locked
    // before it holds any data.
    EXPECT_EQ(last->getRefCount(), 1);
    EXPECT_NE(last->getLock(), nullptr);
    // An index one past the last column gives null and no exception.
    EXPECT_EQ(table.entryAt({c.across, 0}), nullptr);
  }
}

TEST_F(TileTableTest, GridsThatCannotBeMadeAreRefused) {
  TileTable table;
  EXPECT_EQ(constructionCode([&] {
              // With a side of 64 each direction needs 2^25 tiles, which makes 2^50 in all.
              table.createBlank(0x7FFFFFFF, 0x7FFFFFFF, TileSize64, DataType8Bit);
            }),
            5);  // more tiles than a 32-bit count holds
  EXPECT_EQ(constructionCode([&] { table.createBlank(10, 10, TileSize64, DataType128Bit); }), 5);
  EXPECT_EQ(constructionCode([&] {
              table.createBlank(10, 10, static_cast<TileSizeCode>(7), DataType8Bit);
            }),
            5);
  EXPECT_EQ(constructionCode([&] {
              table.createOverPagingSystem(10, 10, TileSize64, DataType8Bit,
                                           session->getPageVolume(), -1);
            }),
            5);
}

TEST_F(TileTableTest, WrittenTilesReadBackAndBlankWritesKeepThePage) {
  TileTable table;
  table.createBlank(65, 64, TileSize64, DataType8Bit);
  EXPECT_TRUE(readTile(table, {1, 0}).empty());
  // The page handle is taken while the tile is still blank. Writing null makes the tile blank
  // again but must not give its page up or exchange it, so the handles have to match at the end.
  const Page before = pageOf(table.entryAt({1, 0}));
  EXPECT_TRUE(table.writeTileAt({1, 0}, tileOf(1).data()));
  EXPECT_EQ(readTile(table, {1, 0}), tileOf(1));
  EXPECT_TRUE(table.writeTileAt({1, 0}, nullptr));
  EXPECT_TRUE(table.entryAt({1, 0})->isBlank());
  EXPECT_EQ(pageOf(table.entryAt({1, 0})), before);
  EXPECT_TRUE(readTile(table, {1, 0}).empty());
  EXPECT_TRUE(readTile(table, {0, 0}).empty());
}

TEST_F(TileTableTest, CopiesShareTilesUntilOneIsWritten) {
  auto source = std::make_unique<TileTable>();
  source->createBlank(130, 64, TileSize64, DataType8Bit);  // 3 x 1 tiles
  for (int c = 0; c < 3; ++c) source->writeTileAt({c, 0}, tileOf(c).data());
  TileTable copy;
  copy.copyFrom(*source);
  EXPECT_EQ(copy.entryAt({0, 0}), source->entryAt({0, 0}));
  EXPECT_EQ(copy.entryAt({0, 0})->getRefCount(), 2);

  // The entry has two users here, so the write must give the copy a new one and leave the source's
  // bytes alone. The count of 2 splits into two entries with 1 each.
  copy.writeTileAt({0, 0}, tileOf(10).data());
  EXPECT_NE(copy.entryAt({0, 0}), source->entryAt({0, 0}));
  EXPECT_EQ(copy.entryAt({0, 0})->getRefCount(), 1);
  EXPECT_EQ(source->entryAt({0, 0})->getRefCount(), 1);
  EXPECT_EQ(readTile(*source, {0, 0}), tileOf(0));
  EXPECT_EQ(readTile(copy, {0, 0}), tileOf(10));

  // A second write of the private tile stays in the same own set.
  PageSetHandle ownSet = -1;
  copy.getPageVolume(ownSet);
  // With a single user left, the next write goes into the same entry. Both the pointer and the
  // page set have to stay as they were.
  const TileEntry* mine = copy.entryAt({0, 0});
  copy.writeTileAt({0, 0}, tileOf(11).data());
  PageSetHandle again = -1;
  copy.getPageVolume(again);
  EXPECT_EQ(again, ownSet);
  EXPECT_EQ(copy.entryAt({0, 0}), mine);
  EXPECT_EQ(readTile(copy, {0, 0}), tileOf(11));

  // The source goes first: the copy still reads the tiles it shared.
  source.reset();
  // Destroying the source only gives back its reference, and the entry lives on with the copy as
  // its sole user.
  EXPECT_EQ(copy.entryAt({1, 0})->getRefCount(), 1);
  EXPECT_EQ(readTile(copy, {1, 0}), tileOf(1));
  EXPECT_EQ(readTile(copy, {2, 0}), tileOf(2));
}

TEST_F(TileTableTest, CopyOfACopyUnsharesIntoAFreshOwnSet) {
  TileTable a, b;
  a.createBlank(64, 64, TileSize64, DataType8Bit);
  a.writeTileAt({0, 0}, tileOf(1).data());
  b.copyFrom(a);
  b.writeTileAt({0, 0}, tileOf(2).data());  // b's own set
  PageSetHandle firstOwn = -1;
  b.getPageVolume(firstOwn);
  TileTable c;
  // From here on the tile in b's own set is shared with c. The next write by b needs a new page,
  // but the own set already holds this tile for c, so b has to start another set. Reusing the old
  // one would change what c reads.
  c.copyFrom(b);
  b.writeTileAt({0, 0}, tileOf(3).data());  // the tile lives in b's own set already
  PageSetHandle secondOwn = -1;
  b.getPageVolume(secondOwn);
  EXPECT_NE(secondOwn, firstOwn);
  EXPECT_EQ(readTile(a, {0, 0}), tileOf(1));
  EXPECT_EQ(readTile(c, {0, 0}), tileOf(2));
  EXPECT_EQ(readTile(b, {0, 0}), tileOf(3));
}

TEST_F(TileTableTest, RowAndColumnWritesCoverTheirTiles) {
  TileTable table, copy;
  table.createBlank(4 * kSide, 3 * kSide, TileSize64, DataType8Bit);
  table.writeTileAt({1, 1}, tileOf(99).data());
  copy.copyFrom(table);  // tile (1, 1) and all others shared
  // The input is whole tiles one after another, each kTile bytes, and not lines that run across
  // the row of tiles.
  Bytes row(4 * kTile), column(3 * kTile);
  for (int i = 0; i < 4; ++i) std::memcpy(&row[static_cast<std::size_t>(i) * kTile], tileOf(i).data(), kTile);
  for (int i = 0; i < 3; ++i) std::memcpy(&column[static_cast<std::size_t>(i) * kTile], tileOf(20 + i).data(), kTile);
  copy.writeTileRow({0, 1}, 4, row.data());
  copy.writeTileColumn({3, 0}, 3, column.data());
  // Tile (3, 1) belongs to both writes. The column is written later, so its second tile, seed 21,
  // must win over seed 3 from the row.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(readTile(copy, {c, 1}), c == 3 ? tileOf(21) : tileOf(c));
  for (int r = 0; r < 3; ++r) EXPECT_EQ(readTile(copy, {3, r}), tileOf(20 + r));
  EXPECT_EQ(readTile(table, {1, 1}), tileOf(99));
  EXPECT_TRUE(readTile(table, {0, 1}).empty());
  EXPECT_TRUE(readTile(copy, {0, 0}).empty());
  // Every lock was given back.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      copy.lockWrite({c, r});
      copy.unlockWrite({c, r});
    }
}

TEST_F(TileTableTest, ConcurrentWritersToTilesOfOneBand) {
  TileTable table;
  table.createBlank(8 * kSide, kSide, TileSize64, DataType8Bit);
  underWatchdog([&] {
    std::vector<std::thread> writers;
    for (int c = 0; c < 8; ++c)
      writers.emplace_back([&, c] {
        for (int round = 0; round < 20; ++round) table.writeTileAt({c, 0}, tileOf(c * 100 + round).data());
      });
    for (auto& w : writers) w.join();
  });
  for (int c = 0; c < 8; ++c) EXPECT_EQ(readTile(table, {c, 0}), tileOf(c * 100 + 19));
}

// ---- tiles from a file ---------------------------------------------------------------

class CountingProgress : public ProgressCallback {
 public:
  bool reportProgress(int done, int total) override {
    calls.push_back({done, total});
    return true;
  }
  std::vector<std::pair<int, int>> calls;
};

class FileTileTableTest : public TileTableTest {
 protected:
  // A frame of 100 x 70 makes 2 x 2 tiles with a side of 64. The right-hand tiles hold 36 real
  // columns and the lower ones 6 real rows, so padding is tested along both edges.
  void SetUp() override {
    TileTableTest::SetUp();
    frame.height = 70;
    frame.width = 100;
    frame.directTileSide = kSide;
    codec.addFile(u"f.tst", {IdentifyResultThisFormat, {frame}});
    descriptor = std::make_unique<Oxel::FileReadDescriptor>(TestCodecs::pathOf(u"f.tst"), &codec);
  }
  // The order matters: the callback may point to an object local to the test and is removed first,
  // and the descriptor has to go before the session whose memory it uses.
  void TearDown() override {
    session->setProgressCallback(nullptr);
    descriptor.reset();  // made in the session's memory
    TileTableTest::TearDown();
  }

  // Tile (column, row) of the frame, 0 outside the image.
  Bytes expected(int column, int row) const {
    const Bytes pixels = TestCodecs::storedPixels(frame);
    Bytes tile(kTile, 0);
    for (int line = 0; line < kSide; ++line)
      for (int x = 0; x < kSide; ++x) {
        // In tile (1, 1) the first pixel is image pixel (64, 64), number 64 * 100 + 64 = 6464 of
        // the frame. From x = 36 on the column is 100 or more and the byte stays 0.
        const int iy = row * kSide + line, ix = column * kSide + x;
        if (iy < frame.height && ix < frame.width)
          tile[static_cast<std::size_t>(line * kSide + x)] =
              pixels[static_cast<std::size_t>(iy * frame.width + ix)];
      }
    return tile;
  }

  void expectFileTiles(const TileTable& table) {
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) EXPECT_EQ(readTile(table, {c, r}), expected(c, r)) << c << "," << r;
  }

  void expectAllInTheVolume(const TileTable& table) {
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c)
        EXPECT_EQ(pageOf(table.entryAt({c, r})).system, session->getPageVolume());
  }

  TestCodecs::FrameSpec frame;
  TestCodecs::TestCodec codec;
  std::unique_ptr<Oxel::FileReadDescriptor> descriptor;
};

TEST_F(FileTileTableTest, DelayLoadedTilesMoveIntoTheVolume) {
  for (bool store : {false, true}) {
    SCOPED_TRACE(store);
    Oxel::DelayLoadPageSystem* system = session->getDelayLoadPageSystem();
    const PageSetHandle set =
        system->createFilePageSet(*descriptor, TileSize64, Size{100, 70}, DataType8Bit, store);
    TileTable table;
    table.createOverPagingSystem(100, 70, TileSize64, DataType8Bit, system, set);
    EXPECT_FALSE(table.entryAt({1, 1})->isBlank());
    expectFileTiles(table);
    // A written file tile leaves the file set.
    table.writeTileAt({0, 0}, tileOf(5).data());
    // With storing on, the written tile stays with the delay load system. With it off, the tile is
    // in the volume before the migration starts.
    EXPECT_EQ(pageOf(table.entryAt({0, 0})).system, store ? system : session->getPageVolume());

    CountingProgress progress;
    session->setProgressCallback(&progress);
    table.migrateToVolume();
    session->setProgressCallback(nullptr);
    // There is one report for each of the four tiles and none for 4 of 4. The calls are the same
    // for both values of store, so a tile that is already in the volume is counted too.
    EXPECT_EQ(progress.calls,
              (std::vector<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}}));
    EXPECT_EQ(system->getSetCount(), 0);  // every page left it exactly once
    expectAllInTheVolume(table);
    EXPECT_EQ(readTile(table, {0, 0}), tileOf(5));
    EXPECT_EQ(readTile(table, {1, 1}), expected(1, 1));
    EXPECT_EQ(readTile(table, {1, 0}), expected(1, 0));
  }
}

TEST_F(FileTileTableTest, DirectReadTilesMoveIntoTheVolumeWithoutProgress) {
  Oxel::DirectReadPagingSystem* system = session->getDirectReadPagingSystem();
  const PageSetHandle set =
      system->createFilePageSet(*descriptor, TileSize64, Size{100, 70}, DataType8Bit);
  ASSERT_FALSE(system->isInvalidHandle(set));
  TileTable table, copy;
  table.createOverPagingSystem(100, 70, TileSize64, DataType8Bit, system, set);
  // The copy is made before the migration so that both tables hold the same entries. Moving them
  // through one table must then show in the other.
  copy.copyFrom(table);
  expectFileTiles(table);
  CountingProgress progress;
  session->setProgressCallback(&progress);
  table.migrateToVolume();
  EXPECT_TRUE(progress.calls.empty());
  EXPECT_EQ(system->getSetCount(), 0);
  expectAllInTheVolume(table);
  expectAllInTheVolume(copy);  // the shared entries moved for both
  expectFileTiles(copy);
}

}  // namespace
