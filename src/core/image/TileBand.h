#pragma once

#include <cstdint>
#include <vector>

#include "runtime/PagingSystemInterface.h"

namespace Oxel {

class TiledImage;
class TileEntry;
class Job;
struct JobGrant;

// The tiles a run of pixels crosses along one axis of a tiled image: the
// first tile, how many, where the first starts and where the last ends.
struct TileSpan {
  int firstTile = 0;
  int tiles = 0;
  int startPixel = 0;  // first pixel within the first tile
  int endCount = 0;    // pixels used of the last tile, from its start

  TileSpan() = default;
  TileSpan(int start, int length, int side);
  // The part of the span in tile j (0 based): its first pixel within the
  // tile, its pixel count and its index within the span.
  int startIn(int j) const { return j == 0 ? startPixel : 0; }
  int countIn(int j, int side) const {
    const int end = j == tiles - 1 ? endCount : side;
    return end - startIn(j);
  }
  int indexOf(int j, int side) const { return j == 0 ? 0 : side - startPixel + (j - 1) * side; }
};

// Reads runs of tiles into band memory for the composers and decomposers.
class TileBandLoader {
 public:
  explicit TileBandLoader(TiledImage& image) : image_(image) {}
  // count tiles from (firstColumn, firstRow), along the tile row or down the
  // tile column, tile i at the grant's buffer + i * tile bytes. The buffer is
  // taken from the grant again after every page read: the job manager may
  // exchange it.
  // Locks are taken in increasing row-major order; blank tiles get the
  // clear colour; the others are read in runs of one page set.
  void load(int firstColumn, int firstRow, int count, bool down, const JobGrant& grant);
  // count tiles of a band (a tile row, or a tile column for column jobs)
  // from tile `first` along it.
  void loadBand(int band, int first, int count, bool columns, const JobGrant& grant) {
    if (columns)
      load(band, first, count, true, grant);
    else
      load(first, band, count, false, grant);
  }

 private:
  TiledImage& image_;
  std::vector<TileEntry*> entries_;
  std::vector<PageHandle> pages_;
};

// acquireGrant that refuses a grant without memory (std::bad_alloc).
JobGrant* acquireUsableGrant(Job& job);

}  // namespace Oxel
