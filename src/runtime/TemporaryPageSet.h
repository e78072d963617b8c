#pragma once

#include <cstdint>
#include <memory>

// One tile row of a page set, kept contiguous in one extent of one paging file.
struct TemporaryPageBand {
  std::int32_t firstTile = 0;  // index of the band's first tile in the set
  std::int32_t tileCount = 0;
  std::int32_t refCount = 0;   // pages acquired and not yet released
  std::int32_t extentSlot = -1;
  std::int32_t pagingFileIndex = 0;
  std::uint8_t stored = 0;     // 1 while the band owns an extent
};

// One row of the page volume's set table; the handle of a set is its row.
struct TemporaryPageSet {
  std::int32_t bandCount = -1;  // tile rows; -1 for a free row
  std::int32_t tilesPerBand = 0;
  std::int32_t pageBytes = 0;
  std::unique_ptr<TemporaryPageBand[]> bands;
  std::int64_t refCount = 0;    // the sum of the bands' counts
};
