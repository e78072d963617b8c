/*
 * Serves the tiles of an image file as pages that are read from the file only when asked for, and
 * can keep them in a second paging system, the volume. createFilePageSet sets up the grid and its
 * own descriptor copy, acquirePage marks a tile as held, and the read calls fetch it from the file
 * or, once loaded, from the volume. A page handle is simply the tile's index in row order. Each
 * set has a lock that guards its entries and its file reads. The set ends when its last held page
 * is released or moved out.
 */
#include "core/image/DelayLoadPageSystem.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "core/image/FilePageGeometry.h"
#include "oxel/DataBuffer.h"
#include "oxel/Exceptions.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/RowIteratorInterface.h"
#include "runtime/TemporaryPagingAndJobManager.h"

namespace Oxel {

DelayLoadPageSet::DelayLoadPageSet() = default;
DelayLoadPageSet::~DelayLoadPageSet() = default;

// ---- loading from the file ------------------------------------------------------

void loadTilesFromFrame(ReadImageFileFrameInterface& frame, int tileSide, int lineBytes,
                        int tileRow, int column, int count, void* buffer) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  const std::int64_t pageBytes = static_cast<std::int64_t>(lineBytes) * tileSide;
  const std::int64_t runBytes = static_cast<std::int64_t>(count) * lineBytes;
  // One line of the whole run must fit in an int, because that is how DataBuffer takes its size.
  if (count <= 0 || runBytes > INT_MAX) failInvalidPage();

  std::unique_ptr<RowIteratorInterface> rows(frame.createRowIterator());
  if (!rows) raise<FileDescriptorException>("FileReadDescriptorImp::construct", 1);
  auto* region = dynamic_cast<SubRegionRowIteratorInterface*>(rows.get());
  if (!region) raise<FileDescriptorException>("FileReadDescriptor::FileReadDescriptor", 3);

  const std::int64_t firstRow = static_cast<std::int64_t>(tileRow) * tileSide;
  const std::int64_t firstColumn = static_cast<std::int64_t>(column) * tileSide;
  const std::int64_t lastRow = firstRow + tileSide - 1;
  // Both ends are inclusive: with side 64, column 2 and count 3, the run covers pixel columns 128
  // to 319.
  const std::int64_t lastColumn = static_cast<std::int64_t>(tileSide) * (column + count) - 1;
  // A start beyond the int range becomes INT_MAX, no longer equals its 64-bit value below, and so
  // counts as outside the frame.
  auto toInt = [](std::int64_t v) { return static_cast<int>(std::min<std::int64_t>(v, INT_MAX)); };
  region->setRegionStart(toInt(firstRow), toInt(firstColumn));
  region->setRegionEnd(toInt(lastRow), toInt(lastColumn));
  int startRow = 0, startColumn = 0, endRow = 0, endColumn = 0;
  // Read back because the iterator may have clamped the region. In an image 100 rows high, tile
  // row 1 of side 64 asks for rows 64 to 127 and gets 64 to 99: 36 lines are read and the other 28
  // are zeroed at the end.
  region->getRegionStart(startRow, startColumn);
  region->getRegionEnd(endRow, endColumn);
  // A run that starts outside the frame (clamped back into it) reads nothing.
  const bool outside = startRow != firstRow || startColumn != firstColumn || endRow < startRow ||
                       endColumn < startColumn;
  const int lines = outside ? 0 : std::min(endRow - startRow + 1, tileSide);
  const bool clampedRight = endColumn < lastColumn;

  if (lines > 0) {
    region->start();
    DataBuffer row(std::max(static_cast<int>(runBytes), region->getRowBytes()));
    for (int line = 0; line < lines; ++line) {
      // The region ends before the run does, so the row is cleared each time to keep bytes of the
      // line before out of the part past the right edge.
      if (clampedRight) std::memset(row.getData(), 0, static_cast<std::size_t>(row.getSize()));
      region->readRow(row);
      for (int j = 0; j < count; ++j)
        std::memcpy(out + j * pageBytes + static_cast<std::int64_t>(line) * lineBytes,
                    row.getData() + static_cast<std::int64_t>(j) * lineBytes,
                    static_cast<std::size_t>(lineBytes));
      // Not called after the last line, so the iterator is not moved past its region.
      if (line + 1 < lines) region->nextRow();
    }
    region->finish();
  }
  // Lines below the image.
  for (int j = 0; j < count; ++j)
    for (int line = lines; line < tileSide; ++line)
      std::memset(out + j * pageBytes + static_cast<std::int64_t>(line) * lineBytes, 0,
                  static_cast<std::size_t>(lineBytes));
}

// ---- the system -------------------------------------------------------------------

DelayLoadPageSystem::DelayLoadPageSystem(PagingSystemInterface* volume)
    : volume_(volume), pageVolume_(dynamic_cast<TemporaryPagingAndJobManager*>(volume)) {}

DelayLoadPageSystem::~DelayLoadPageSystem() {
  // The volume pages of sets still alive go back; the sets go with the registry.
  sets_.forEach([&](DelayLoadPageSet& set) {
    if (!set.storeInVolume) return;
    for (int i = 0; i < set.pageCount; ++i) {
      const DelayLoadPageEntry& e = set.entries[static_cast<std::size_t>(i)];
      // Only held entries own a volume page.
      if (e.held) volume_->releasePage(set.volumeSet, e.volumePage);
    }
  });
}

int DelayLoadPageSystem::getSetCount() { return sets_.count(); }

PageSetHandle DelayLoadPageSystem::createFilePageSet(const FileReadDescriptor& descriptor,
                                                     TileSizeCode tileSize,
                                                     const Size& imageSize, DataType dataType,
                                                     bool storeInVolume) {
  FilePageGeometry g;
  if (!computeFilePageGeometry(tileSize, imageSize, dataType, g)) return getInvalidHandle();
  if (storeInVolume && !volume_) return getInvalidHandle();
  std::unique_ptr<DelayLoadPageSet> set(new (std::nothrow) DelayLoadPageSet);
  if (!set) return getInvalidHandle();
  set->entries.reset(new (std::nothrow) DelayLoadPageEntry[static_cast<std::size_t>(g.pageCount)]);
  if (!set->entries) return getInvalidHandle();
  // The set keeps its own descriptor copy, and the frame that all later file reads use is obtained
  // along with it.
  set->descriptor = copyDescriptor(descriptor, &set->frame);
  if (!set->frame) return getInvalidHandle();
  set->volume = volume_;
  set->tilesDown = g.tilesDown;
  set->tilesAcross = g.tilesAcross;
  set->tileWidth = set->tileHeight = g.side;
  set->pageBytes = g.pageBytes;
  set->lineBytes = g.lineBytes;
  set->pageCount = g.pageCount;
  set->storeInVolume = storeInVolume;
  set->imageSize = imageSize;
  set->dataType = dataType;
  if (storeInVolume) {
    // The volume set has the same grid and page size, so one tile is one volume page and the row
    // and column can be passed on as they are.
    set->volumeSet = volume_->createPageSet(g.tilesDown, g.tilesAcross,
                                            static_cast<int>(g.pageBytes));
    if (volume_->isInvalidHandle(set->volumeSet)) return getInvalidHandle();
  } else {
    set->volumeSet = getInvalidHandle();
  }
  return sets_.adopt(std::move(set));
}

void DelayLoadPageSystem::getVolumePageSet(const PageSetHandle& set, PageSetHandle& out) {
  DelayLoadPageSet* p = sets_.lookUp(set);
  // The answer is the invalid handle both for an unknown set and for one that keeps nothing in the
  // volume.
  out = p ? p->volumeSet : getInvalidHandle();
}

bool DelayLoadPageSystem::isInPageVolume(const PageSetHandle& set) {
  DelayLoadPageSet* p = sets_.lookUp(set);
  return p && p->storeInVolume;
}

std::int64_t DelayLoadPageSystem::getInvalidHandle() {
  return volume_ ? volume_->getInvalidHandle() : -1;
}

bool DelayLoadPageSystem::isInvalidHandle(const std::int64_t& handle) {
  if (volume_) return volume_->isInvalidHandle(handle);
  // Both 32-bit halves must be -1, which matches the -1 that getInvalidHandle gives when there is
  // no volume.
  return static_cast<std::int32_t>(handle) == -1 && static_cast<std::int32_t>(handle >> 32) == -1;
}

// Sets come only from createFilePageSet, so a request for a plain set is refused.
PageSetHandle DelayLoadPageSystem::createPageSet(int, int, int) { return getInvalidHandle(); }

namespace {

// The entry of a page of the set; a FileIOException for a page outside it.
DelayLoadPageEntry& entryOf(DelayLoadPageSet& set, const PageHandle& page) {
  if (page < 0 || page >= set.pageCount) failInvalidPage();
  return set.entries[static_cast<std::size_t>(page)];
}

// The run must stay within one tile row, and the caller holds the set's lock because the frame is
// shared. In a grid 5 tiles across, page 13 is tile row 2, column 3.
void loadRun(DelayLoadPageSet& set, const PageHandle& first, int count, void* buffer) {
  loadTilesFromFrame(*set.frame, set.tileWidth, set.lineBytes,
                     static_cast<int>(first / set.tilesAcross),
                     static_cast<int>(first % set.tilesAcross), count, buffer);
}

}  // namespace

PageHandle DelayLoadPageSystem::acquirePage(const PageSetHandle& set, int tileRow,
                                            int tileColumn) {
  DelayLoadPageSet* p = sets_.lookUp(set);
  if (!p || tileRow < 0 || tileRow >= p->tilesDown || tileColumn < 0 ||
      tileColumn >= p->tilesAcross)
    return getInvalidHandle();
  const PageHandle index = static_cast<PageHandle>(tileRow) * p->tilesAcross + tileColumn;
  std::lock_guard<std::mutex> held(p->lock);
  DelayLoadPageEntry& e = p->entries[static_cast<std::size_t>(index)];
  // Holds are not counted per page: acquiring a held page again returns the same index, and a
  // single release ends the hold.
  if (!e.held) {
    if (p->storeInVolume) {
      e.volumePage = volume_->acquirePage(p->volumeSet, tileRow, tileColumn);
      // The entry is not yet marked as held, so a later call can try again and heldCount stays
      // right.
      if (volume_->isInvalidHandle(e.volumePage)) return getInvalidHandle();
    }
    e.held = 1;
    ++p->heldCount;
  }
  return index;
}

void DelayLoadPageSystem::releasePage(const PageSetHandle& set, const PageHandle& page) {
  DelayLoadPageSet* p = sets_.lookUp(set);
  if (!p || page < 0 || page >= p->pageCount) return;
  bool last = false;
  {
    std::lock_guard<std::mutex> held(p->lock);
    DelayLoadPageEntry& e = p->entries[static_cast<std::size_t>(page)];
    if (!e.held) return;
    if (p->storeInVolume) volume_->releasePage(p->volumeSet, e.volumePage);
    e.volumePage = getInvalidHandle();
    // With loaded cleared, the next read after a new acquire goes to the file again, and anything
    // written to the volume page is no longer seen.
    e.held = e.loaded = 0;
    last = --p->heldCount == 0;
  }
  // Done after the lock's scope has ended, because the set contains the mutex and must not be
  // destroyed while it is locked.
  if (last) sets_.destroy(p);  // with the descriptor copy
}

void DelayLoadPageSystem::readFromVolume(DelayLoadPageSet& set, int count,
                                         const PageHandle* pages, void* buffer) {
  // pageVolume_ is null when the volume is another kind of paging system, and the plain interface
  // call is used then.
  if (pageVolume_)
    pageVolume_->readPagesAlone(set.volumeSet, count, pages, buffer);
  else
    volume_->readPages(set.volumeSet, count, pages, buffer);
}

void DelayLoadPageSystem::writeToVolume(DelayLoadPageSet& set, const PageHandle* pages,
                                        int count, const void* buffer) {
  if (pageVolume_)
    pageVolume_->writePagesAlone(set.volumeSet, pages, count, buffer);
  else
    volume_->writePages(set.volumeSet, pages, count, buffer);
}

void DelayLoadPageSystem::readPage(const PageSetHandle& set, const PageHandle& page,
                                   void* buffer) {
  DelayLoadPageSet& s = sets_.find(set);
  if (!buffer) failInvalidPage();
  std::lock_guard<std::mutex> held(s.lock);
  DelayLoadPageEntry& e = entryOf(s, page);
  // loaded is set only for held pages of a set that uses the volume, so volumePage is usable here
  // without further checks.
  if (e.loaded) {
    volume_->readPage(s.volumeSet, e.volumePage, buffer);
    return;
  }
  // A page that is not held can be read too, but each such read goes to the file.
  loadRun(s, page, 1, buffer);
  // Only a held page has a place in the volume.
  if (s.storeInVolume && e.held) {
    volume_->writePage(s.volumeSet, e.volumePage, buffer);
    e.loaded = 1;
  }
}

void DelayLoadPageSystem::readPages(const PageSetHandle& set, int count, const PageHandle* pages,
                                    void* buffer) {
  if (count <= 0 || !pages || !buffer) return;
  DelayLoadPageSet& s = sets_.find(set);
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::lock_guard<std::mutex> held(s.lock);
  // All handles are checked before anything is read, so a bad one throws with the buffer
  // untouched.
  for (int i = 0; i < count; ++i) entryOf(s, pages[i]);
  std::vector<PageHandle> volumePages;
  // Splits the request into the longest runs that one operation can serve. A page listed twice
  // ends a file run; if it is held and the set uses the volume, its second copy comes from there.
  for (int i = 0; i < count;) {
    // The place in the buffer follows the position in the request, not the page's index.
    std::uint8_t* at = out + static_cast<std::int64_t>(i) * s.pageBytes;
    int j = i + 1;
    if (s.entries[static_cast<std::size_t>(pages[i])].loaded) {
      // Loaded pages, of any columns: one read from the volume.
      while (j < count && s.entries[static_cast<std::size_t>(pages[j])].loaded) ++j;
      volumePages.clear();
      for (int k = i; k < j; ++k)
        volumePages.push_back(s.entries[static_cast<std::size_t>(pages[k])].volumePage);
      readFromVolume(s, j - i, volumePages.data(), at);
    } else {
      // Pages not loaded, of one tile row, columns increasing by 1: one pass
      // over the file.
      const PageHandle row = pages[i] / s.tilesAcross;
      // In a grid 5 tiles across with nothing loaded, pages 3, 4, 5, 6 take two passes: 3 and 4
      // end tile row 0, and 5 and 6 begin row 1.
      while (j < count && !s.entries[static_cast<std::size_t>(pages[j])].loaded &&
             pages[j] == pages[j - 1] + 1 && pages[j] / s.tilesAcross == row)
        ++j;
      loadRun(s, pages[i], j - i, at);
      if (s.storeInVolume) {
        bool allHeld = true;
        for (int k = i; k < j; ++k) allHeld = allHeld && s.entries[static_cast<std::size_t>(pages[k])].held;
        // A single write needs a volume page for each tile of the run. Otherwise the held tiles
        // are written one by one, and the rest reach only the caller's buffer.
        if (allHeld) {
          volumePages.clear();
          for (int k = i; k < j; ++k)
            volumePages.push_back(s.entries[static_cast<std::size_t>(pages[k])].volumePage);
          writeToVolume(s, volumePages.data(), j - i, at);
          for (int k = i; k < j; ++k) s.entries[static_cast<std::size_t>(pages[k])].loaded = 1;
        } else {
          for (int k = i; k < j; ++k) {
            DelayLoadPageEntry& e = s.entries[static_cast<std::size_t>(pages[k])];
            if (!e.held) continue;
            volume_->writePage(s.volumeSet, e.volumePage,
                               at + static_cast<std::int64_t>(k - i) * s.pageBytes);
            e.loaded = 1;
          }
        }
      }
    }
    i = j;
  }
}

void DelayLoadPageSystem::writePage(const PageSetHandle& set, const PageHandle& page,
                                    const void* buffer) {
  DelayLoadPageSet& s = sets_.find(set);
  if (!buffer) failInvalidPage();
  std::lock_guard<std::mutex> held(s.lock);
  DelayLoadPageEntry& e = entryOf(s, page);
  // With no volume to keep the data, the call ends once the page has been checked, and reads still
  // come from the file.
  if (!s.storeInVolume) return;
  if (!e.held) failInvalidPage();
  volume_->writePage(s.volumeSet, e.volumePage, buffer);
  // The whole page was replaced, so the file need not be read for it first.
  e.loaded = 1;
}

void DelayLoadPageSystem::writePages(const PageSetHandle& set, const PageHandle* pages, int count,
                                     const void* buffer) {
  if (count <= 0 || !pages || !buffer) return;
  DelayLoadPageSet& s = sets_.find(set);
  std::lock_guard<std::mutex> held(s.lock);
  std::vector<PageHandle> volumePages;
  // Checks every page before the first write, so one bad handle stops the whole request.
  for (int i = 0; i < count; ++i) {
    const DelayLoadPageEntry& e = entryOf(s, pages[i]);
    if (s.storeInVolume && !e.held) failInvalidPage();
    volumePages.push_back(e.volumePage);
  }
  if (!s.storeInVolume) return;
  // Handed on whole, so the writer's job may leave it behind.
  volume_->writePages(s.volumeSet, volumePages.data(), count, buffer);
  // Marked only after the call has returned, so a throw leaves the flags as they were.
  for (int i = 0; i < count; ++i) s.entries[static_cast<std::size_t>(pages[i])].loaded = 1;
}

// Hands the volume page over to the caller and forgets it here, loading it first if needed. The
// buffer is required only for a page not yet loaded, and it receives the pixels in that case
// alone. A page that is not held yields the invalid handle.
void DelayLoadPageSystem::movePageToVolume(const PageSetHandle& set, const PageHandle& page,
                                           void* buffer, PageHandle& volumePage) {
  DelayLoadPageSet& s = sets_.find(set);
  bool last = false;
  {
    std::lock_guard<std::mutex> held(s.lock);
    DelayLoadPageEntry& e = entryOf(s, page);
    if (!e.loaded) {
      if (!buffer) failInvalidPage();
      loadRun(s, page, 1, buffer);
      if (s.storeInVolume && e.held) {
        volume_->writePage(s.volumeSet, e.volumePage, buffer);
        e.loaded = 1;
      }
    }
    // The volume page's reference goes with the answer.
    volumePage = s.storeInVolume && e.held ? e.volumePage : getInvalidHandle();
    const bool wasHeld = e.held;
    // Reset without releasing the volume page, since the caller now has that duty.
    e.volumePage = getInvalidHandle();
    e.held = e.loaded = 0;
    // An unheld page was never counted, so it must not lower the count.
    if (wasHeld) last = --s.heldCount == 0;
  }
  // As in releasePage, the set may go only once its mutex is unlocked.
  if (last) sets_.destroy(&s);
}

}  // namespace Oxel
