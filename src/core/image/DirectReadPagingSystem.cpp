/*
 * Serves page requests by reading whole tiles from an image file each time they are asked for,
 * keeping no pixels between requests. createFilePageSet copies the descriptor, takes the copy's
 * frame as a direct tile reader and hands out the new set's address as its handle. A caller then
 * acquires page indexes, reads them and releases them; the release that brings the held count to
 * zero deletes the set, and its handle is dead from then on. The set's own lock covers both the
 * held flags and the frame.
 */
#include "core/image/DirectReadPagingSystem.h"

#include <new>

#include "core/image/FilePageGeometry.h"
#include "oxel/DirectTileReadInterface.h"
#include "oxel/FileReadDescriptor.h"
#include "oxel/ReadImageFileFrameInterface.h"

namespace Oxel {

DirectReadPageSet::DirectReadPageSet() = default;
DirectReadPageSet::~DirectReadPageSet() = default;

DirectReadPagingSystem::DirectReadPagingSystem() = default;

DirectReadPagingSystem::~DirectReadPagingSystem() = default;

int DirectReadPagingSystem::getSetCount() { return sets_.count(); }

PageSetHandle DirectReadPagingSystem::createFilePageSet(const FileReadDescriptor& descriptor,
                                                        TileSizeCode tileSize,
                                                        const Size& imageSize,
                                                        DataType dataType) {
  FilePageGeometry g;
  if (!computeFilePageGeometry(tileSize, imageSize, dataType, g)) return getInvalidHandle();
  std::unique_ptr<DirectReadPageSet> set(new (std::nothrow) DirectReadPageSet);
  if (!set) return getInvalidHandle();
  // The trailing () zeroes the flags, so no page starts out held.
  set->held.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(g.pageCount)]());
  if (!set->held) return getInvalidHandle();
  ReadImageFileFrameInterface* frame = nullptr;
  set->descriptor = copyDescriptor(descriptor, &frame);
  // A missing frame and a frame without direct tile reading both end as null here, and the check
  // below refuses either.
  set->frame = dynamic_cast<DirectTileReadInterface*>(frame);
  // readTile fills a whole tile of the frame's side: it must be the page's.
  if (!set->frame || set->frame->getTileSize(0) != g.side) return getInvalidHandle();
  set->tileSize = tileSize;
  set->width = imageSize.width;
  set->height = imageSize.height;
  set->tilesDown = g.tilesDown;
  set->tilesAcross = g.tilesAcross;
  set->pageBytes = g.pageBytes;
  set->pageCount = g.pageCount;
  return sets_.adopt(std::move(set));
}

bool DirectReadPagingSystem::isInPageVolume(const PageSetHandle&) { return false; }

std::int64_t DirectReadPagingSystem::getInvalidHandle() { return -1; }

bool DirectReadPagingSystem::isInvalidHandle(const std::int64_t& handle) {
  return static_cast<std::int32_t>(handle) == -1 && static_cast<std::int32_t>(handle >> 32) == -1;
}

PageSetHandle DirectReadPagingSystem::createPageSet(int, int, int) { return getInvalidHandle(); }

PageHandle DirectReadPagingSystem::acquirePage(const PageSetHandle& set, int tileRow,
                                               int tileColumn) {
  DirectReadPageSet* p = sets_.lookUp(set);
  if (!p) return getInvalidHandle();
  if (tileRow < 0 || tileRow >= p->tilesDown || tileColumn < 0 || tileColumn >= p->tilesAcross)
    return getInvalidHandle();
  // With 5 tiles across, row 2 and column 3 give page 13, which readPages splits again into 13 / 5
  // = 2 and 13 % 5 = 3.
  const PageHandle index = static_cast<PageHandle>(tileRow) * p->tilesAcross + tileColumn;
  std::lock_guard<std::mutex> held(p->lock);
  // Held is a flag, not a count per page: acquiring a page twice counts once, and one release
  // undoes both.
  if (!p->held[static_cast<std::size_t>(index)]) {
    p->held[static_cast<std::size_t>(index)] = 1;
    ++p->heldCount;
  }
  return index;
}

void DirectReadPagingSystem::releasePage(const PageSetHandle& set, const PageHandle& page) {
  DirectReadPageSet* p = sets_.lookUp(set);
  if (!p || page < 0 || page >= p->pageCount) return;
  bool last = false;
  {
    std::lock_guard<std::mutex> held(p->lock);
    if (!p->held[static_cast<std::size_t>(page)]) return;
    p->held[static_cast<std::size_t>(page)] = 0;
    last = --p->heldCount == 0;
  }
  // Done only after the guard's scope has closed, because destroy deletes the very mutex the guard
  // has to unlock.
  if (last) sets_.destroy(p);
}

void DirectReadPagingSystem::readPage(const PageSetHandle& set, const PageHandle& page,
                                      void* buffer) {
  readPages(set, 1, &page, buffer);
}

void DirectReadPagingSystem::readPages(const PageSetHandle& set, int count,
                                       const PageHandle* pages, void* buffer) {
  if (count <= 0 || !pages) return;
  DirectReadPageSet& s = sets_.find(set);
  if (!buffer) failInvalidPage();
  // All handles are checked before the first tile is read, so a bad one fails with the buffer
  // untouched.
  for (int i = 0; i < count; ++i)
    if (pages[i] < 0 || pages[i] >= s.pageCount) failInvalidPage();
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::lock_guard<std::mutex> held(s.lock);
  for (int i = 0; i < count; ++i)
    s.frame->readTile(static_cast<int>(pages[i] / s.tilesAcross),
                      static_cast<int>(pages[i] % s.tilesAcross),
                      out + static_cast<std::int64_t>(i) * s.pageBytes);
}

// Writes are dropped without an error, even for a handle of no live set.
void DirectReadPagingSystem::writePage(const PageSetHandle&, const PageHandle&, const void*) {}

void DirectReadPagingSystem::writePages(const PageSetHandle&, const PageHandle*, int,
                                        const void*) {}

}  // namespace Oxel
