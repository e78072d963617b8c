/*
 * Gives a context private tile copies to read and change, and carries the changes back to the
 * image. Each copy is reachable in two ways: through its tile row's linked list, which serves
 * lookups, and through the ring, whose order decides which copy leaves next. A lookup goes through
 * tileAt, which reloads a stale clean copy or loads a new one and makes room for it. The reactor's
 * flags link the image's writes to those reloads. Geometry and ring come from setUp, which must
 * run before any lookup.
 */
#include "core/image/ContextTileCache.h"

#include <algorithm>

#include "core/image/TileTable.h"
#include "core/image/TiledImage.h"
#include "oxel/Exceptions.h"

namespace Oxel {

// ---- the reactor ----------------------------------------------------------------------

TileModifiedReactor::TileModifiedReactor(ImageImp& image, int tilesDown, int tilesAcross)
    : image_(&image),
      tileCount_(std::max(tilesDown, 0) * std::max(tilesAcross, 0)),
      tilesAcross_(std::max(tilesAcross, 0)) {
  stale_.reset(new std::atomic<std::uint8_t>[static_cast<std::size_t>(tileCount_)]);
  // The array comes from new without values, so every flag needs this first store.
  for (int i = 0; i < tileCount_; ++i) stale_[i].store(0, std::memory_order_relaxed);
  // Registered last, because a tile may be marked as soon as the image knows the reactor.
  image.addReactor(this);
}

TileModifiedReactor::~TileModifiedReactor() {
  if (!image_) return;
  // A destructor must not let an exception out. OXELException is thrown by pointer, so the handler
  // has to delete it.
  try {
    image_->removeReactor(this);
  } catch (OXELException* e) {
    delete e;
  } catch (...) {
  }
}

void TileModifiedReactor::tileModified(int tileRow, int tileColumn) {
  setStale(tileRow, tileColumn, true);
}

bool TileModifiedReactor::isStale(int tileRow, int tileColumn) const {
  // The column is checked by itself, because a column past the end would otherwise give the index
  // of a tile in the next row.
  if (tileRow < 0 || tileColumn < 0 || tileColumn >= tilesAcross_) return false;
  // Row 2, column 3 in a grid 4 tiles across is flag 11. The 64-bit product keeps a large row from
  // overflowing before the range test.
  const std::int64_t i = static_cast<std::int64_t>(tileRow) * tilesAcross_ + tileColumn;
  return i < tileCount_ && stale_[i].load(std::memory_order_acquire) != 0;
}

void TileModifiedReactor::setStale(int tileRow, int tileColumn, bool stale) {
  if (tileRow < 0 || tileColumn < 0 || tileColumn >= tilesAcross_) return;
  const std::int64_t i = static_cast<std::int64_t>(tileRow) * tilesAcross_ + tileColumn;
  // Pairs with the acquire load in isStale: a thread that sees the flag also sees what was written
  // before it was set.
  if (i < tileCount_) stale_[i].store(stale ? 1 : 0, std::memory_order_release);
}

// ---- the cache ------------------------------------------------------------------------

ContextTileCache::~ContextTileCache() {
  delete reactor_;
  freeAll();
}

void ContextTileCache::setUp(TiledImage& image, int capacity) {
  int down = 0, across = 0;
  const int count = image.getTileCount(down, across);
  Size tile;
  image.getTileSize(tile);
  heads_.assign(static_cast<std::size_t>(std::max(down, 0)), nullptr);
  tilesDown_ = down;
  tilesAcross_ = across;
  wordsPerTileRow_ = image.getTileRowBytes() / 4;
  tileHeight_ = tile.height;
  tileWidth_ = tile.width;
  tileBytes_ = image.getTileBytes();
  image_ = &image;
  // More copies than the image has tiles could never be held.
  ring_.assign(static_cast<std::size_t>(std::clamp(capacity, 1, std::max(count, 1))), nullptr);
  reactor_ = new TileModifiedReactor(image, down, across);
}

// The row must lie inside the grid, since heads_ is indexed without a check.
CachedTile* ContextTileCache::find(int tileRow, int tileColumn) const {
  for (CachedTile* t = heads_[static_cast<std::size_t>(tileRow)]; t; t = t->next)
    if (t->tileColumn == tileColumn) return t;
  return nullptr;
}

void ContextTileCache::link(CachedTile* tile) {
  CachedTile*& head = heads_[static_cast<std::size_t>(tile->tileRow)];
  tile->previous = nullptr;
  tile->next = head;
  if (head) head->previous = tile;
  head = tile;
}

void ContextTileCache::unlink(CachedTile* tile) {
  // A copy without a predecessor is the head of its row's list, so the head itself has to move on.
  if (tile->previous)
    tile->previous->next = tile->next;
  else
    heads_[static_cast<std::size_t>(tile->tileRow)] = tile->next;
  if (tile->next) tile->next->previous = tile->previous;
  tile->next = tile->previous = nullptr;
}

void ContextTileCache::load(CachedTile& tile) {
  const Offset position{tile.tileColumn, tile.tileRow};
  TileEntry* entry = image_->lockTileForRead(position);
  try {
    // Cleared under the read lock: a write after it marks the tile again.
    reactor_->setStale(tile.tileRow, tile.tileColumn, false);
    // When the entry delivers no pixels, the copy shows the clear colour.
    if (!entry->readInto(tile.copy)) image_->fillWithClearColor(tile.pixels, tileBytes_);
  } catch (...) {
    // The copy may be only partly filled, so the tile is marked again and a cached copy is
    // reloaded at the next lookup.
    reactor_->setStale(tile.tileRow, tile.tileColumn, true);
    image_->unlockTileRead(entry);
    throw;
  }
  image_->unlockTileRead(entry);
}

CachedTile* ContextTileCache::newCopy(int tileRow, int tileColumn) {
  std::unique_ptr<CachedTile> tile(new CachedTile);
  tile->copy.resize(tileBytes_);
  // Points into the copy's buffer, which must not be resized from here on.
  tile->pixels = tile->copy.getData();
  tile->tileRow = tileRow;
  tile->tileColumn = tileColumn;
  tile->wordsPerRow = wordsPerTileRow_;
  // With 64 words per tile row, column 2 covers words 128 to 191. Rows work the same way with the
  // tile height.
  tile->firstWordColumn = tileColumn * wordsPerTileRow_;
  tile->lastWordColumn = tile->firstWordColumn + wordsPerTileRow_ - 1;
  tile->firstRow = tileRow * tileHeight_;
  tile->lastRow = tile->firstRow + tileHeight_ - 1;
  tile->image = image_;
  load(*tile);
  return tile.release();
}

void ContextTileCache::writeBack(CachedTile& tile) {
  if (!tile.modified) return;
  TileEntry* entry = image_->lockTileForWrite(Offset{tile.tileColumn, tile.tileRow});
  try {
    // The entry that writeTile returns takes the place of the one locked above, and it is the one
    // to unlock.
    entry = image_->writeTile(entry, tile.pixels);
  } catch (...) {
    image_->unlockTileWrite(entry);
    throw;
  }
  image_->unlockTileWrite(entry);
  // Cleared only after the write succeeded, so a copy whose write threw still counts as modified
  // and can be tried again.
  tile.modified = false;
}

CachedTile& ContextTileCache::tileAt(int tileRow, int tileColumn) {
  if (CachedTile* found = find(tileRow, tileColumn)) {
    // A modified copy is not reloaded even when its tile is stale, because that would discard the
    // context's changes.
    if (!found->modified && reactor_->isStale(tileRow, tileColumn)) load(*found);
    return *found;
  }
  // Loaded before any copy leaves, so a failed load keeps the cache as it was. The reference
  // returned by tileAt lasts only until that copy is dropped.
  std::unique_ptr<CachedTile> fresh(newCopy(tileRow, tileColumn));
  // With capacity 3, three loads bring insertAt_ back to 0, where evictAt_ still stands. The
  // fourth load replaces slot 0 and moves both to 1.
  CachedTile*& slot = ring_[static_cast<std::size_t>(insertAt_)];
  if (slot) {
    // Full: the oldest copy leaves (the ring is full, so it sits where the
    // new one goes).
    CachedTile* oldest = ring_[static_cast<std::size_t>(evictAt_)];
    if (oldest->modified && isHeld(*oldest)) {
      setAside_ = oldest;
    } else {
      // If this throws, the oldest copy keeps its slot and the fresh one is freed.
      writeBack(*oldest);
      unlink(oldest);
      delete oldest;
    }
    ring_[static_cast<std::size_t>(evictAt_)] = nullptr;
    evictAt_ = (evictAt_ + 1) % getCapacity();
  }
  CachedTile* tile = fresh.release();
  ring_[static_cast<std::size_t>(insertAt_)] = tile;
  insertAt_ = (insertAt_ + 1) % getCapacity();
  link(tile);
  return *tile;
}

void ContextTileCache::flush() {
  if (!image_) return;
  // Everything goes back first, so that a failed write drops nothing.
  for (CachedTile* t : ring_)
    if (t && !(t->modified && isHeld(*t))) writeBack(*t);
  if (setAside_ && !isHeld(*setAside_)) writeBack(*setAside_);
  for (CachedTile*& t : ring_) {
    if (!t) continue;
    // After the writes above, only the held tile's copy can still be modified.
    if (t->modified) {
      setAside_ = t;  // the held tile's copy
    } else {
      unlink(t);
      delete t;
    }
    t = nullptr;
  }
  if (setAside_ && !setAside_->modified) {
    unlink(setAside_);
    delete setAside_;
    setAside_ = nullptr;
  }
  insertAt_ = evictAt_ = 0;
}

void ContextTileCache::setHeld(int tileRow, int tileColumn) {
  heldRow_ = tileRow;
  heldColumn_ = tileColumn;
}

void ContextTileCache::releaseHeld() {
  heldRow_ = heldColumn_ = -1;
  if (!setAside_ || !image_) return;
  // If this throws, the copy stays set aside and linked, and a later flush can write it.
  writeBack(*setAside_);
  unlink(setAside_);
  delete setAside_;
  setAside_ = nullptr;
}

void ContextTileCache::close() {
  delete reactor_;
  reactor_ = nullptr;
  if (!image_) return;
  // With no tile held, a modified copy of the formerly held tile is written too, so its read lock
  // must be gone by now.
  heldRow_ = heldColumn_ = -1;
  // As many copies as can be written go back; a failure loses only its own.
  auto tryWriteBack = [this](CachedTile* t) {
    if (!t) return;
    try {
      writeBack(*t);
    } catch (OXELException* e) {
      delete e;
    } catch (...) {
    }
  };
  for (CachedTile* t : ring_) tryWriteBack(t);
  tryWriteBack(setAside_);
}

void ContextTileCache::detach() {
  if (reactor_) reactor_->detach();
  image_ = nullptr;
}

void ContextTileCache::freeAll() {
  for (CachedTile*& t : ring_) {
    delete t;
    t = nullptr;
  }
  // The set-aside copy is no longer in the ring, so each copy is deleted exactly once.
  delete setAside_;
  setAside_ = nullptr;
  std::fill(heads_.begin(), heads_.end(), nullptr);
  insertAt_ = evictAt_ = 0;
}

}  // namespace Oxel
