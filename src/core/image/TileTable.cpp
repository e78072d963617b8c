/*
 * Keeps an image's tiles as a row-major grid of reference-counted entries, each naming one page of
 * a paging system, with copy-on-write between tables. The create methods drop the old grid, size a
 * new one and fill each slot, while copyFrom() shares the entries of another table. A write first
 * replaces a shared entry by a private one, then moves a page that lies outside the volume into
 * the table's own page set, and only then stores pixels. migrateToVolume() does that move for
 * tiles still held by a file-backed system. The last table to release an entry gives back its page
 * and frees it.
 */
#include "core/image/TileTable.h"

#include <climits>
#include <mutex>
#include <new>
#include <vector>

#include "core/image/DelayLoadPageSystem.h"
#include "core/image/DirectReadPagingSystem.h"
#include "oxel/DataBuffer.h"
#include "oxel/Exceptions.h"
#include "oxel/Locks.h"
#include "oxel/MemoryAllocator.h"
#include "oxel/OXELSession.h"
#include "oxel/ProgressCallback.h"
#include "oxel/RunTimeInterface.h"

namespace Oxel {
namespace {

[[noreturn]] void failConstruction() { raise<ImageConstructionException>("TiledImage::construct", 5); }

// The entry pool: the session's fixed-block allocator for entries, inside a
// registered allocator so that it goes with the session, forgetting itself.
std::mutex poolLock;

class EntryPool : public MemoryAllocatorInterface {
 public:
  explicit EntryPool(FixedBlockAllocatorInterface* blocks) : blocks_(blocks) {}
  ~EntryPool() override;
  EntryPool(const EntryPool&) = delete;
  EntryPool& operator=(const EntryPool&) = delete;
  // The size argument is ignored: the blocks were sized for one TileEntry when the allocator was
  // made.
  void* allocate(std::uint32_t) override { return blocks_->allocateBlock(); }
  void free(void** block) override { blocks_->free(block); }
  int getGranularity() override { return blocks_->getGranularity(); }

 private:
  FixedBlockAllocatorInterface* blocks_;
};

EntryPool* pool = nullptr;

EntryPool::~EntryPool() {
  {
    // The pointer is cleared under the lock before the blocks are deleted, so TileEntry::free()
    // finds either the pool with its blocks or null.
    std::lock_guard<std::mutex> held(poolLock);
    if (pool == this) pool = nullptr;
  }
  delete blocks_;
}

// The pool, made on first use; null without a session.
EntryPool* entryPool() {
  OXELSession* session = OXELSession::getInstance();
  if (!session) return nullptr;
  std::lock_guard<std::mutex> held(poolLock);
  if (!pool) {
    FixedBlockAllocatorInterface* blocks = nullptr;
    session->createFixedBlockAllocator(static_cast<int>(sizeof(TileEntry)), &blocks);
    // Without blocks the answer is null as well, and TileEntry::allocate() falls back to plain
    // new.
    if (!blocks) return nullptr;
    pool = new EntryPool(blocks);
    session->registerAllocator(pool);
  }
  return pool;
}

}  // namespace

// ---- entries ----------------------------------------------------------------------

TileEntry::TileEntry(int row, int column) : row_(row), column_(column) {}

TileEntry::~TileEntry() { deleteLock(); }

// pooled_ records where the memory came from, since the pool may appear or vanish between this
// call and free().
TileEntry* TileEntry::allocate(int row, int column) {
  if (EntryPool* p = entryPool()) {
    void* block = p->allocate(sizeof(TileEntry));
    if (!block) throw std::bad_alloc();
    auto* entry = new (block) TileEntry(row, column);
    entry->pooled_ = true;
    return entry;
  }
  return new TileEntry(row, column);
}

void TileEntry::free(TileEntry* entry) {
  if (!entry) return;
  if (!entry->pooled_) {
    delete entry;
    return;
  }
  // An entry built by placement new needs its destructor called by hand, which also deletes its
  // lock. The block is handed back only while the pool exists; a destroyed pool has already
  // deleted its block allocator.
  entry->~TileEntry();
  void* block = entry;
  std::lock_guard<std::mutex> held(poolLock);
  if (pool) pool->free(&block);
}

// Drops one reference without a lock and returns how many remain. If two threads release at a
// count of 2, one gets 1 and the other 0, so just one of them disposes of the entry. A count of 0
// is never taken below 0.
int TileEntry::release() {
  std::int32_t count = refCount_.load();
  while (count > 0 && !refCount_.compare_exchange_weak(count, count - 1)) {
  }
  return count > 0 ? count - 1 : 0;
}

// Ignored while more than one table holds the entry, because the flag would change for all of
// them. Writers therefore unshare the entry first.
void TileEntry::setBlank(bool blank) {
  if (refCount_.load() <= 1) blank_ = blank;
}

void TileEntry::getPage(PagingSystemInterface*& system, PageSetHandle& set,
                        PageHandle& page) const {
  system = pagingSystem_;
  set = pageSet_;
  page = page_;
}

// Only records the page: nothing is acquired here and the previous page is not released, so the
// caller must balance both.
void TileEntry::setPage(PagingSystemInterface* system, const PageSetHandle& set,
                        const PageHandle& page) {
  pagingSystem_ = system;
  pageSet_ = set;
  page_ = page;
}

// The pointer is reset so that the destructor, which calls this again, does not delete the lock
// twice.
void TileEntry::deleteLock() {
  delete lock_;
  lock_ = nullptr;
}

// The buffer must have room for a whole tile. A blank entry leaves it untouched and answers false,
// so the caller has to supply the clear colour. No lock is taken here.
bool TileEntry::readInto(DataBuffer& buffer) {
  if (blank_) return false;
  pagingSystem_->readPage(pageSet_, page_, buffer.getData());
  return true;
}

// ---- the table --------------------------------------------------------------------

TileTable::TileTable() = default;

TileTable::~TileTable() { destroy(); }

// Checks and sizes the grid, rounding partial tiles up: width 1000 with side 256 gives (1000 +
// 255) / 256 = 4 tiles across. The caller must have run destroy() before, since entries_ is
// overwritten without being freed.
void TileTable::makeGrid(int width, int height, TileSizeCode code, DataType type) {
  int side = 0, unused = 0;
  tileSizeForCode(code, &side, &unused);
  const int lineBytes = side > 0 ? rowBytesForDataType(side, type) : 0;
  if (side <= 0 || width <= 0 || height <= 0 || lineBytes <= 0) failConstruction();
  const std::int64_t across = (static_cast<std::int64_t>(width) + side - 1) / side;
  const std::int64_t down = (static_cast<std::int64_t>(height) + side - 1) / side;
  const std::int64_t tileBytes = static_cast<std::int64_t>(lineBytes) * side;
  // The products are formed in 64 bits and compared before being narrowed, because tile counts,
  // slots and tile bytes are all kept as 32-bit values.
  if (across * down > INT32_MAX || tileBytes > INT32_MAX) failConstruction();
  OXELSession* session = OXELSession::getInstance();
  pageVolume_ = session ? session->getPageVolume() : nullptr;
  if (!pageVolume_) failConstruction();
  tileSizeCode_ = code;
  tileBytes_ = static_cast<std::int32_t>(tileBytes);
  tilesAcross_ = static_cast<std::int32_t>(across);
  tilesDown_ = static_cast<std::int32_t>(down);
  tileCount_ = static_cast<std::int32_t>(across * down);
  // The trailing parentheses zero the array, so destroy() can skip slots that were never filled
  // when a create method throws halfway.
  entries_ = new (std::nothrow) TileEntry*[static_cast<std::size_t>(tileCount_)]();
  if (!entries_) failConstruction();
  // Stays invalid until a write needs a private page; ensureOwnSet() or unshare() then makes the
  // set.
  ownSet_ = pageVolume_->getInvalidHandle();
}

// Throws rather than returning null, so that a table meant to have locks never gets an entry
// without one by accident. The entry that receives the lock deletes it.
ReadManyWriteOneLock* TileTable::newLock() {
  OXELSession* session = OXELSession::getInstance();
  RunTimeInterface* runTime = session ? session->getRunTime() : nullptr;
  ReadManyWriteOneLock* lock = runTime ? runTime->createReadWriteLock() : nullptr;
  if (!lock) throw std::bad_alloc();
  return lock;
}

void TileTable::createBlank(int width, int height, TileSizeCode code, DataType type) {
  destroy();
  makeGrid(width, height, code, type);
  sourceSet_ = pageVolume_->createPageSet(tilesDown_, tilesAcross_, tileBytes_);
  if (pageVolume_->isInvalidHandle(sourceSet_)) failConstruction();
  sourceSystem_ = pageVolume_;
  for (int r = 0; r < tilesDown_; ++r)
    for (int c = 0; c < tilesAcross_; ++c) {
      TileEntry* e = TileEntry::allocate(r, c);
      // The entry goes into its slot before its page and lock are obtained, so destroy() can find
      // it if either step throws.
      entries_[static_cast<std::size_t>(r) * tilesAcross_ + c] = e;
      e->setPage(pageVolume_, sourceSet_, pageVolume_->acquirePage(sourceSet_, r, c));
      e->setLock(newLock());
    }
}

// The old grid is dropped before the arguments are checked, so a refused system still leaves the
// table empty.
void TileTable::createOverPagingSystem(int width, int height, TileSizeCode code, DataType type,
                                       PagingSystemInterface* system,
                                       const PageSetHandle& set) {
  destroy();
  if (!system || system->isInvalidHandle(set)) failConstruction();
  makeGrid(width, height, code, type);
  sourceSystem_ = system;
  sourceSet_ = set;
  for (int r = 0; r < tilesDown_; ++r)
    for (int c = 0; c < tilesAcross_; ++c) {
      TileEntry* e = TileEntry::allocate(r, c);
      entries_[static_cast<std::size_t>(r) * tilesAcross_ + c] = e;
      // These pages already hold pixels; an entry left blank would make readInto() return without
      // reading them.
      e->setBlank(false);
      e->setPage(system, set, system->acquirePage(set, r, c));
      e->setLock(newLock());
    }
}

void TileTable::createBlankUnlocked(int width, int height, TileSizeCode code, DataType type) {
  destroy();
  makeGrid(width, height, code, type);
  // Here the first page set is also the table's own set. With no source system recorded,
  // migrateToVolume() returns at once.
  ownSet_ = sourceSet_ = pageVolume_->createPageSet(tilesDown_, tilesAcross_, tileBytes_);
  if (pageVolume_->isInvalidHandle(sourceSet_)) failConstruction();
  sourceSystem_ = nullptr;
  hasLocks_ = false;
  for (int r = 0; r < tilesDown_; ++r)
    for (int c = 0; c < tilesAcross_; ++c) {
      TileEntry* e = TileEntry::allocate(r, c);
      entries_[static_cast<std::size_t>(r) * tilesAcross_ + c] = e;
      e->setPage(pageVolume_, sourceSet_, pageVolume_->acquirePage(sourceSet_, r, c));
    }
}

// Copies no pixels: both tables point to the same entries, and the first write through either one
// separates that tile. ownSet_ starts invalid, so the copy never writes into the other table's
// set.
void TileTable::copyFrom(const TileTable& other) {
  destroy();
  hasLocks_ = true;
  if (!other.entries_) return;
  OXELSession* session = OXELSession::getInstance();
  pageVolume_ = session ? session->getPageVolume() : nullptr;
  if (!pageVolume_) failConstruction();
  entries_ = new (std::nothrow) TileEntry*[static_cast<std::size_t>(other.tileCount_)]();
  if (!entries_) failConstruction();
  tileSizeCode_ = other.tileSizeCode_;
  tileBytes_ = other.tileBytes_;
  tileCount_ = other.tileCount_;
  tilesDown_ = other.tilesDown_;
  tilesAcross_ = other.tilesAcross_;
  ownSet_ = pageVolume_->getInvalidHandle();
  sourceSystem_ = other.sourceSystem_;
  sourceSet_ = other.sourceSet_;
  for (int i = 0; i < tileCount_; ++i) {
    TileEntry* e = other.entries_[i];
    ReadManyWriteOneLock* lock = other.hasLocks_ ? e->getLock() : nullptr;
    // A writer tests the reference count while holding this lock. Adding the reference under it
    // keeps a copy from joining between that test and the write, which would let the new pixels
    // show up in the copy.
    if (lock) lock->lockWrite(-1);
    e->addRef();
    entries_[i] = e;
    if (lock) lock->unlockWrite();
  }
}

int TileTable::getTileGrid(int& tilesDown, int& tilesAcross) const {
  tilesDown = tilesDown_;
  tilesAcross = tilesAcross_;
  return tileCount_;
}

// Row-major index, or -1 for a position outside the grid or a table without entries. With 3 tiles
// across, x 2 and y 1 give 1 * 3 + 2 = 5.
int TileTable::slotOf(const Offset& tile) const {
  if (!entries_ || tile.y < 0 || tile.y >= tilesDown_ || tile.x < 0 || tile.x >= tilesAcross_)
    return -1;
  return tile.y * tilesAcross_ + tile.x;
}

TileEntry* TileTable::entryAt(const Offset& tile) const {
  const int slot = slotOf(tile);
  return slot < 0 ? nullptr : entries_[slot];
}

// ownSet can come back as the invalid handle when nothing has yet needed a private page.
PagingSystemInterface* TileTable::getPageVolume(PageSetHandle& ownSet) const {
  ownSet = ownSet_;
  return pageVolume_;
}

PagingSystemInterface* TileTable::getSourceSystem(PageSetHandle& set) const {
  set = sourceSet_;
  return sourceSystem_;
}

namespace {

// Null for a table without locks, a missing entry or an entry without a lock; the lock and unlock
// methods then do nothing.
ReadManyWriteOneLock* lockOf(bool hasLocks, const TileEntry* e) {
  return hasLocks && e ? e->getLock() : nullptr;
}

}  // namespace

void TileTable::lockRead(const Offset& tile) {
  if (ReadManyWriteOneLock* lock = lockOf(hasLocks_, entryAt(tile))) lock->lockRead(-1);
}

void TileTable::unlockRead(const Offset& tile) {
  // Looks the entry up again by position, so the slot must still hold the entry that was locked.
  if (ReadManyWriteOneLock* lock = lockOf(hasLocks_, entryAt(tile))) lock->unlockRead();
}

void TileTable::lockWrite(const Offset& tile) {
  if (ReadManyWriteOneLock* lock = lockOf(hasLocks_, entryAt(tile))) lock->lockWrite(-1);
}

void TileTable::unlockWrite(const Offset& tile) {
  if (ReadManyWriteOneLock* lock = lockOf(hasLocks_, entryAt(tile))) lock->unlockWrite();
}

// ---- writing ----------------------------------------------------------------------

void TileTable::ensureOwnSet() {
  if (!pageVolume_->isInvalidHandle(ownSet_)) return;
  ownSet_ = pageVolume_->createPageSet(tilesDown_, tilesAcross_, tileBytes_);
  if (pageVolume_->isInvalidHandle(ownSet_)) failConstruction();
}

// Gives the entry a new page at the same grid position. The pixels are not carried over: the
// caller must write the whole tile afterwards, and must read the old page beforehand if it still
// needs it.
void TileTable::moveToOwnSet(TileEntry& entry) {
  PagingSystemInterface* system = nullptr;
  PageSetHandle set = -1;
  PageHandle page = -1;
  entry.getPage(system, set, page);
  ensureOwnSet();
  int row = 0, column = 0;
  entry.getPosition(row, column);
  // The new page first: releasing the last page of a file set deletes it.
  const PageHandle own = pageVolume_->acquirePage(ownSet_, row, column);
  if (system) system->releasePage(set, page);
  entry.setPage(pageVolume_, ownSet_, own);
}

// For an entry whose count has reached 0. The page is fetched and released first, since the entry
// is gone after free().
void TileTable::dispose(TileEntry* entry) {
  PagingSystemInterface* system = nullptr;
  PageSetHandle set = -1;
  PageHandle page = -1;
  entry->getPage(system, set, page);
  if (system) system->releasePage(set, page);
  TileEntry::free(entry);  // with its lock
}

// Puts a private entry in the slot and drops this table's reference to the shared one. The new
// page does not receive the old pixels, so callers must overwrite the tile or mark it blank. With
// lockNew the new entry is write-locked before it becomes visible in the slot.
void TileTable::unshare(int slot, bool lockNew) {
  if (slot < 0 || slot >= tileCount_) return;
  TileEntry* e = entries_[slot];
  PagingSystemInterface* system = nullptr;
  PageSetHandle set = -1;
  PageHandle page = -1;
  e->getPage(system, set, page);
  int row = 0, column = 0;
  e->getPosition(row, column);
  // A page set holds one page per position: a tile already in the own set
  // needs a fresh one.
  if (pageVolume_->isInvalidHandle(ownSet_) || (system == pageVolume_ && set == ownSet_)) {
    // One fresh set serves many tiles. If the own set is 7 and two shared tiles lie in it, the
    // first makes set 9; the second is still in 7, which no longer equals ownSet_, so it simply
    // takes its page in 9.
    const PageSetHandle fresh = pageVolume_->createPageSet(tilesDown_, tilesAcross_, tileBytes_);
    if (pageVolume_->isInvalidHandle(fresh)) failConstruction();
    ownSet_ = fresh;
  }
  TileEntry* mine = TileEntry::allocate(row, column);
  mine->setBlank(false);
  mine->setPage(pageVolume_, ownSet_, pageVolume_->acquirePage(ownSet_, row, column));
  if (hasLocks_) {
    mine->setLock(newLock());
    if (lockNew) mine->getLock()->lockWrite(-1);
  }
  entries_[slot] = mine;
  if (e->release() == 0) dispose(e);  // the other tables left meanwhile
}

// The caller must hold the tile's write lock. If the entry was shared, that lock is exchanged for
// the one of the new entry, which is returned through entry so the caller can unlock the right
// one. A null buffer makes the tile blank without writing pixels.
bool TileTable::writeTile(int slot, const void* buffer, TileEntry** entry) {
  if (slot < 0 || slot >= tileCount_) return false;
  TileEntry* e = entries_[slot];
  if (e->getRefCount() > 1) {
    ReadManyWriteOneLock* old = lockOf(hasLocks_, e);
    unshare(slot, true);
    if (old) old->unlockWrite();
    e = entries_[slot];
  }
  if (entry) *entry = e;
  // Has to come after the unsharing, because setBlank() ignores an entry with several references.
  e->setBlank(buffer == nullptr);
  PagingSystemInterface* system = nullptr;
  PageSetHandle set = -1;
  PageHandle page = -1;
  e->getPage(system, set, page);
  if (system->isInPageVolume(set)) {
    if (buffer) system->writePage(set, page, buffer);
    return true;
  }
  moveToOwnSet(*e);
  if (!buffer) return false;
  // The move changed the entry's set and page, so the handles read earlier are out of date.
  e->getPage(system, set, page);
  pageVolume_->writePage(set, page, buffer);
  return true;
}

bool TileTable::writeTileAt(const Offset& tile, const void* buffer) {
  const int slot = slotOf(tile);
  if (slot < 0) return false;
  lockWrite(tile);
  TileEntry* held = entries_[slot];
  try {
    const bool answer = writeTile(slot, buffer, &held);
    if (ReadManyWriteOneLock* lock = lockOf(hasLocks_, held)) lock->unlockWrite();
    return answer;
  } catch (...) {
    // The slot is read again because unshare() may have swapped the entry before the exception;
    // the lock still held is then the new entry's.
    if (ReadManyWriteOneLock* lock = lockOf(hasLocks_, entries_[slot])) lock->unlockWrite();
    throw;
  }
}

void TileTable::writeTileRow(const Offset& first, int count, const void* buffer) {
  writeTileRun(first, count, false, buffer);
}

void TileTable::writeTileColumn(const Offset& first, int count, const void* buffer) {
  writeTileRun(first, count, true, buffer);
}

// The count slots from first, step apart, each taken under its write lock
// (before its sharing is tested), then written in runs of one set.
void TileTable::writeTileRun(const Offset& first, int count, bool down, const void* buffer) {
  const int start = slotOf(first);
  if (start < 0 || count <= 0 || !buffer) return;
  // A column of a one-column grid steps by 1 too: the direction decides.
  const int step = down ? tilesAcross_ : 1;
  // Stops a run from wrapping: with 4 tiles across, x 3 and count 2 would otherwise continue into
  // the first tile of the next row.
  if (down ? first.y + count > tilesDown_ : first.x + count > tilesAcross_) return;
  std::vector<TileEntry*> locked;
  locked.reserve(static_cast<std::size_t>(count));
  auto unlockAll = [&] {
    for (TileEntry* e : locked)
      if (ReadManyWriteOneLock* lock = lockOf(hasLocks_, e)) lock->unlockWrite();
  };
  try {
    std::vector<PageHandle> pages(static_cast<std::size_t>(count));
    std::vector<PagingSystemInterface*> systems(static_cast<std::size_t>(count));
    std::vector<PageSetHandle> sets(static_cast<std::size_t>(count));
    // The first pass locks and prepares the tiles in increasing slot order, so overlapping runs
    // wait for their common tiles in the same order. Pixels are written only once all pages are
    // known.
    for (int i = 0; i < count; ++i) {
      const int slot = start + i * step;
      TileEntry* e = entries_[slot];
      if (ReadManyWriteOneLock* lock = lockOf(hasLocks_, e)) lock->lockWrite(-1);
      if (e->getRefCount() > 1) {
        ReadManyWriteOneLock* old = lockOf(hasLocks_, e);
        unshare(slot, true);
        if (old) old->unlockWrite();
        e = entries_[slot];
      }
      locked.push_back(e);
      e->setBlank(false);
      PagingSystemInterface* system = nullptr;
      PageSetHandle set = -1;
      PageHandle page = -1;
      e->getPage(system, set, page);
      if (!system->isInPageVolume(set)) {
        moveToOwnSet(*e);
        e->getPage(system, set, page);
      }
      pages[static_cast<std::size_t>(i)] = page;
      systems[static_cast<std::size_t>(i)] = system;
      sets[static_cast<std::size_t>(i)] = set;
    }
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    for (int i = 0; i < count;) {
      int j = i + 1;
      // Neighbours can lie in different sets after unsharing or moving. Sets 7, 7, 9 become one
      // call for two pages at offset 0 and one for a single page at 2 * tileBytes_.
      while (j < count && systems[static_cast<std::size_t>(j)] == systems[static_cast<std::size_t>(i)] &&
             sets[static_cast<std::size_t>(j)] == sets[static_cast<std::size_t>(i)])
        ++j;
      systems[static_cast<std::size_t>(i)]->writePages(
          sets[static_cast<std::size_t>(i)], pages.data() + i, j - i,
          in + static_cast<std::int64_t>(i) * tileBytes_);
      i = j;
    }
  } catch (...) {
    unlockAll();
    throw;
  }
  unlockAll();
}

// ---- detaching and destroying -------------------------------------------------------

void TileTable::migrateToVolume() {
  if (!entries_ || !sourceSystem_) return;
  auto* delayLoad = dynamic_cast<DelayLoadPageSystem*>(sourceSystem_);
  auto* directRead = dynamic_cast<DirectReadPagingSystem*>(sourceSystem_);
  // Only these two systems need their pages brought over; for others the table is left as it is.
  if (!delayLoad && !directRead) return;
  OXELSession* session = OXELSession::getInstance();
  ProgressCallback* progress = session && delayLoad ? session->getProgressCallback() : nullptr;
  std::unique_ptr<DataBuffer> buffer;
  for (int i = 0; i < tileCount_; ++i) {
    if (progress) progress->reportProgress(i, tileCount_);
    TileEntry* e = entries_[i];
    ReadManyWriteOneLock* lock = lockOf(hasLocks_, e);
    if (lock) lock->lockWrite(-1);
    try {
      PagingSystemInterface* system = nullptr;
      PageSetHandle set = -1;
      PageHandle page = -1;
      e->getPage(system, set, page);
      // Tiles written earlier already left the source system. An entry shared with a copy moves
      // for both tables, as they hold the same object, and the copy's own migration then skips it
      // here.
      if (system == sourceSystem_) {
        if (!buffer) buffer = std::make_unique<DataBuffer>(tileBytes_);
        if (delayLoad && delayLoad->isInPageVolume(set)) {
          // The volume page's reference goes to the entry.
          PageSetHandle volumeSet = -1;
          PageHandle volumePage = -1;
          delayLoad->getVolumePageSet(set, volumeSet);
          delayLoad->movePageToVolume(set, page, buffer->getData(), volumePage);
          e->setPage(pageVolume_, volumeSet, volumePage);
        } else {
          // The read must come before moveToOwnSet(), which releases the page that is being read.
          system->readPage(set, page, buffer->getData());
          moveToOwnSet(*e);  // releases the file page once
          e->getPage(system, set, page);
          pageVolume_->writePage(set, page, buffer->getData());
        }
      }
    } catch (...) {
      if (lock) lock->unlockWrite();
      throw;
    }
    if (lock) lock->unlockWrite();
  }
}

// Gives up one reference per entry and disposes of those no other table holds. Clearing entries_
// makes a second call return at once, so the create methods and the destructor can call it freely.
void TileTable::destroy() {
  if (!entries_) return;
  for (int i = 0; i < tileCount_; ++i) {
    TileEntry* e = entries_[i];
    if (e && e->release() == 0) dispose(e);
  }
  delete[] entries_;
  entries_ = nullptr;
  tileCount_ = tilesDown_ = tilesAcross_ = 0;
}

}  // namespace Oxel
