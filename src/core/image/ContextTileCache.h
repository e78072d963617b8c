#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "oxel/DataBuffer.h"
#include "oxel/HeapOperators.h"
#include "oxel/ImageReactorInterface.h"

namespace Oxel {

class ImageImp;
class TiledImage;

// Hears of every tile a tiled image writes and marks it stale, so that a
// context refreshes its clean copy of that tile. The flags are atomic bytes:
// they are set on the writing thread and read on the context's thread.
class TileModifiedReactor : public ImageReactorInterface, public HeapOperators {
 public:
  // Registers itself with the image.
  TileModifiedReactor(ImageImp& image, int tilesDown, int tilesAcross);
  // Removes itself from the image unless detached.
  ~TileModifiedReactor() override;
  TileModifiedReactor(const TileModifiedReactor&) = delete;
  TileModifiedReactor& operator=(const TileModifiedReactor&) = delete;

  // Positions outside the grid are ignored.
  void tileModified(int tileRow, int tileColumn) override;

  bool isStale(int tileRow, int tileColumn) const;
  void setStale(int tileRow, int tileColumn, bool stale);
  // The image is going away: forget it.
  void detach() { image_ = nullptr; }

 private:
  ImageImp* image_;
  std::unique_ptr<std::atomic<std::uint8_t>[]> stale_;
  std::int32_t tileCount_;
  std::int32_t tilesAcross_;
};

// One private copy of a tile of a tiled image, kept in its tile row's list.
struct CachedTile : public HeapOperators {
  CachedTile* next = nullptr;
  CachedTile* previous = nullptr;
  DataBuffer copy;
  // The tile in the image: 32-bit word columns and rows, both inclusive.
  std::int32_t firstWordColumn = 0;
  std::int32_t firstRow = 0;
  std::int32_t lastWordColumn = 0;
  std::int32_t lastRow = 0;
  std::int32_t wordsPerRow = 0;
  std::uint8_t* pixels = nullptr;  // the copy's bytes
  TiledImage* image = nullptr;
  std::int32_t tileRow = 0;
  std::int32_t tileColumn = 0;
  bool modified = false;
};

// A first-in first-out cache of at most `capacity` private tile copies of a
// tiled image. Modified copies go back to the image (under the tile's write
// lock) when they leave the cache; a clean copy whose tile was written since
// it was loaded is read again when next asked for.
//
// While the context holds a tile acquired (and so that tile's read lock), a
// modified copy of that tile is never written back: it is set aside, still
// found by lookups, until releaseHeld, because asking for the write lock of
// a tile whose read lock the same thread holds would never return.
//
// Not locked: the owning context serialises every call.
class ContextTileCache {
 public:
  ContextTileCache() = default;
  ~ContextTileCache();  // frees every copy, writes nothing back
  ContextTileCache(const ContextTileCache&) = delete;
  ContextTileCache& operator=(const ContextTileCache&) = delete;

  // Geometry of the image's tiles and a new reactor registered with it. The
  // capacity is at least 1 and never more than the image has tiles.
  void setUp(TiledImage& image, int capacity);

  // The copy of the tile, loaded when absent (which may make the oldest
  // copy leave), read again when clean and stale.
  CachedTile& tileAt(int tileRow, int tileColumn);

  // Writes every modified copy back and drops all copies; the ring is empty
  // afterwards. A modified copy of the held tile is set aside instead.
  void flush();

  // The tile the context acquired; -1, -1 for none.
  void setHeld(int tileRow, int tileColumn);
  // No tile is held any more: the set-aside copy (if any) goes back to the
  // image and is dropped.
  void releaseHeld();

  // The context's end: the reactor leaves the image, then every modified
  // copy is written back. It never throws: a copy that cannot be written is
  // lost. The copies are freed by the destructor.
  void close();
  // The image is going away: nothing is written back any more, the reactor
  // forgets the image, the copies stay until destruction.
  void detach();

  int getTilesDown() const { return tilesDown_; }
  int getTilesAcross() const { return tilesAcross_; }
  int getTileRowBytes() const { return wordsPerTileRow_ * 4; }
  int getTileHeight() const { return tileHeight_; }
  int getTileWidth() const { return tileWidth_; }
  int getCapacity() const { return static_cast<int>(ring_.size()); }

 private:
  CachedTile* find(int tileRow, int tileColumn) const;
  CachedTile* newCopy(int tileRow, int tileColumn);
  // Reads the tile into the copy under its read lock and clears its stale flag.
  void load(CachedTile& tile);
  void writeBack(CachedTile& tile);
  bool isHeld(const CachedTile& tile) const {
    return tile.tileRow == heldRow_ && tile.tileColumn == heldColumn_;
  }
  void link(CachedTile* tile);
  void unlink(CachedTile* tile);
  void freeAll();

  std::vector<CachedTile*> heads_;  // one list per tile row
  std::int32_t tilesAcross_ = 0;
  std::int32_t wordsPerTileRow_ = 0;
  std::int32_t tileHeight_ = 0;
  std::int32_t tilesDown_ = 0;
  std::int32_t tileWidth_ = 0;
  std::int32_t tileBytes_ = 0;
  TiledImage* image_ = nullptr;
  TileModifiedReactor* reactor_ = nullptr;
  std::vector<CachedTile*> ring_;
  std::int32_t insertAt_ = 0;
  std::int32_t evictAt_ = 0;
  std::int32_t heldRow_ = -1;
  std::int32_t heldColumn_ = -1;
  CachedTile* setAside_ = nullptr;  // in its row's list, not in the ring
};

}  // namespace Oxel
