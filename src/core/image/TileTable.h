#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "oxel/Geometry.h"
#include "oxel/PixelTypes.h"
#include "runtime/PagingSystemInterface.h"

namespace Oxel {

class DataBuffer;
class ReadManyWriteOneLock;

// One tile of a tiled image: the page that holds it in some paging system, a
// blank flag (never written: it reads as the image's clear colour), an
// optional read/write lock and a count of the tables that share it. Entries
// come from a fixed-block pool that lives as long as the session.
class TileEntry {
 public:
  TileEntry(int row, int column);  // no lock, count 1, blank
  ~TileEntry();                    // deletes the lock
  TileEntry(const TileEntry&) = delete;
  TileEntry& operator=(const TileEntry&) = delete;

  // Entries of the pool.
  static TileEntry* allocate(int row, int column);
  static void free(TileEntry* entry);

  void getPosition(int& row, int& column) const {
    row = row_;
    column = column_;
  }
  bool isBlank() const { return blank_; }
  int getRefCount() const { return refCount_.load(); }
  void addRef() { ++refCount_; }
  // Decrements while above 0; answers the new count. Whoever brings it to 0
  // disposes of the entry (TileTable::dispose).
  int release();
  // Changes the flag only while the entry is not shared.
  void setBlank(bool blank);
  void getPage(PagingSystemInterface*& system, PageSetHandle& set, PageHandle& page) const;
  void setPage(PagingSystemInterface* system, const PageSetHandle& set, const PageHandle& page);
  ReadManyWriteOneLock* getLock() const { return lock_; }
  void setLock(ReadManyWriteOneLock* lock) { lock_ = lock; }
  void deleteLock();
  // A tile that is not blank is read into the buffer: true. A blank one
  // leaves the buffer untouched: false.
  bool readInto(DataBuffer& buffer);

 private:
  PageSetHandle pageSet_ = -1;
  PageHandle page_ = -1;
  PagingSystemInterface* pagingSystem_ = nullptr;
  ReadManyWriteOneLock* lock_ = nullptr;
  std::int32_t row_;
  std::int32_t column_;
  std::atomic<std::int32_t> refCount_{1};
  bool blank_ = true;
  bool pooled_ = false;  // from the session's pool, else from the heap
};

// The grid of square tiles of a tiled image, row-major (index = tile row *
// tilesAcross + tile column). Tile positions are Offsets with x the tile
// column and y the tile row. Copies share entries; a table writing a shared
// tile first gives itself a private entry with a page in its own page set of
// the page volume (copy on write). Tiles that come from a file move into the
// page volume when written or when the image is detached from its file.
//
// Failures to set up the tile store are Oxel::ImageConstructionException
// "TiledImage::construct", code 5; those of the paging systems pass through.
class TileTable {
 public:
  TileTable();
  ~TileTable();  // destroy
  TileTable(const TileTable&) = delete;
  TileTable& operator=(const TileTable&) = delete;

  // Blank tiles in a new set of the session's page volume, with locks.
  void createBlank(int width, int height, TileSizeCode code, DataType type);
  // The tiles of a file page set of another paging system, not blank, with locks.
  void createOverPagingSystem(int width, int height, TileSizeCode code, DataType type,
                              PagingSystemInterface* system, const PageSetHandle& set);
  // Blank tiles without locks, for temporary images; the new set is the own set.
  void createBlankUnlocked(int width, int height, TileSizeCode code, DataType type);
  // Shares the other table's entries (under its tiles' write locks).
  void copyFrom(const TileTable& other);

  int getTileGrid(int& tilesDown, int& tilesAcross) const;
  TileEntry* entryAt(const Offset& tile) const;
  PagingSystemInterface* getPageVolume(PageSetHandle& ownSet) const;
  int getTileBytes() const { return tileBytes_; }
  TileSizeCode getTileSizeCode() const { return tileSizeCode_; }
  bool hasLocks() const { return hasLocks_; }
  PagingSystemInterface* getSourceSystem(PageSetHandle& set) const;

  void lockRead(const Offset& tile);
  void unlockRead(const Offset& tile);
  void lockWrite(const Offset& tile);
  void unlockWrite(const Offset& tile);

  // Writes the tile of the slot (null: makes it blank); the caller holds its
  // write lock when the table has locks. A shared entry is first replaced by
  // a private one, whose lock the caller then holds: *entry (when not null)
  // is the entry in the slot afterwards. False only when a blank write had to
  // move the tile out of its file set.
  bool writeTile(int slot, const void* buffer, TileEntry** entry = nullptr);
  // writeTile of the tile at that position, under its write lock.
  bool writeTileAt(const Offset& tile, const void* buffer);
  // count whole tiles along a tile row (or down a tile column) from `first`,
  // tileBytes each in the buffer, each run of tiles of one set in one call.
  void writeTileRow(const Offset& first, int count, const void* buffer);
  void writeTileColumn(const Offset& first, int count, const void* buffer);

  // Gives the slot a private entry with a page of a fresh own-set page (the
  // content is not copied). With lockNew its lock is taken before the entry
  // goes into the slot.
  void unshare(int slot, bool lockNew = false);
  // Detaching from the file: the tiles of a delay-load or direct-read set go
  // into the page volume. Other tables do nothing.
  void migrateToVolume();
  // Releases every entry; an entry no table shares any more gives back its
  // page and its lock and returns to the pool.
  void destroy();

 private:
  void makeGrid(int width, int height, TileSizeCode code, DataType type);
  void ensureOwnSet();
  void moveToOwnSet(TileEntry& entry);
  void writeTileRun(const Offset& first, int count, bool down, const void* buffer);
  static void dispose(TileEntry* entry);
  ReadManyWriteOneLock* newLock();
  int slotOf(const Offset& tile) const;

  TileEntry** entries_ = nullptr;
  TileSizeCode tileSizeCode_ = kAutomaticTileSize;
  std::int32_t tileBytes_ = 0;
  std::int32_t tileCount_ = 0;
  std::int32_t tilesDown_ = 0;
  std::int32_t tilesAcross_ = 0;
  PagingSystemInterface* pageVolume_ = nullptr;
  PageSetHandle ownSet_ = -1;
  PagingSystemInterface* sourceSystem_ = nullptr;
  PageSetHandle sourceSet_ = -1;
  bool hasLocks_ = true;
};

}  // namespace Oxel
