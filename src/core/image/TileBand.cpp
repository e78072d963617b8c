/*
 * Works out which tiles a pixel range crosses and reads strips of tiles into one contiguous grant
 * buffer. The tiles of a strip are first all locked, then filled in order, and unlocked when
 * load() leaves.
 */
#include "core/image/TileBand.h"

#include <new>

#include "core/image/TiledImage.h"
#include "runtime/Job.h"

namespace Oxel {

// With start 250, length 20 and side 128 this gives firstTile 1, tiles 2, startPixel 122 and
// endCount 14: 6 pixels, then 14.
TileSpan::TileSpan(int start, int length, int side) {
  firstTile = start / side;
  const int last = (start + length - 1) / side;
  tiles = last - firstTile + 1;
  startPixel = start % side;
  endCount = (start + length) % side;
  if (endCount == 0) endCount = side;
}

void TileBandLoader::load(int firstColumn, int firstRow, int count, bool down,
                          const JobGrant& grant) {
  if (count <= 0) return;
  entries_.assign(static_cast<std::size_t>(count), nullptr);
  pages_.resize(static_cast<std::size_t>(count));
  const int tileBytes = image_.getTileBytes();
  // Entries start null, so if a lock call throws, the destructor unlocks just the tiles already
  // taken.
  struct Unlock {
    TiledImage& image;
    std::vector<TileEntry*>& entries;
    ~Unlock() {
      for (TileEntry* e : entries)
        if (e) image.unlockTileRead(e);
    }
  } unlock{image_, entries_};
  for (int i = 0; i < count; ++i)
    entries_[i] = image_.lockTileForRead(down ? Offset{firstColumn, firstRow + i}
                                              : Offset{firstColumn + i, firstRow});
  for (int i = 0; i < count;) {
    std::uint8_t* at = static_cast<std::uint8_t*>(grant.buffer) + static_cast<std::size_t>(i) * tileBytes;
    if (entries_[i]->isBlank()) {
      image_.fillWithClearColor(at, tileBytes);
      ++i;
      continue;
    }
    PagingSystemInterface* system = nullptr;
    PageSetHandle set = -1;
    entries_[i]->getPage(system, set, pages_[0]);
    int n = 1;
    // The run grows while the next tile is not blank and shares system and set; pages_ is refilled
    // from index 0 for each run.
    while (i + n < count && !entries_[i + n]->isBlank()) {
      PagingSystemInterface* s = nullptr;
      PageSetHandle ps = -1;
      entries_[i + n]->getPage(s, ps, pages_[n]);
      if (s != system || ps != set) break;
      ++n;
    }
    system->readPages(set, n, pages_.data(), at);
    i += n;
  }
}

JobGrant* acquireUsableGrant(Job& job) {
  JobGrant* grant = job.acquireGrant();
  if (!grant || grant->units <= 0 || !grant->buffer) throw std::bad_alloc();
  return grant;
}

}  // namespace Oxel
