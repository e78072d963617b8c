/*
 * Copies, fills, stitches and splits rows of 1-bit pixels. Work in row order goes to copyBits or
 * orBits, mirrored work is written run by run through putMirroredRuns, and column work moves
 * single bits, because neighbouring pixels of a column lie a whole line apart. A stitcher needs
 * its source line and destination set before stitch, and its write position carries over from one
 * stitch to the next. A splitter needs its source row set, but takes its positions anew with each
 * call.
 */
#include "runtime/blit/OneBitBlitters.h"

#include "runtime/blit/BitRange.h"

namespace {

// Calls run(sourceStart, length, bit) for each run of equal bits of src in
// first .. first + count - 1.
template <typename Run>
void forEachRun(const std::uint8_t* src, int first, int count, Run run) {
  if (count <= 0) return;
  const int limit = first + count;
  int position = first;
  int bit = 0;
  while (position < limit) {
    // countEqualBits moves position on and sets bit to the value of the run, so the start has to
    // be saved first.
    const int start = position;
    const int length = countEqualBits(src, position, bit, limit);
    // Without progress the loop would never end, so an empty run stops it.
    if (length <= 0) break;
    run(start, length, bit);
  }
}

// Writes the bits of src from position .. position + count - 1 backwards into
// row: the first at bit last, each following one a bit further left. Runs of
// 0 bits are left out when skipZeros.
void putMirroredRuns(std::uint8_t* row, int last, const std::uint8_t* src, int position,
                     int count, bool skipZeros) {
  // With position 5 and last 20, a run of 3 bits starting at 8 belongs at 17 down to 15. The range
  // therefore starts at 20 - 3 - 3 + 1 = 15 and grows upwards.
  forEachRun(src, position, count, [&](int start, int length, int bit) {
    // Source bit s lands at last - (s - position).
    if (bit || !skipZeros) setBitRange(row, bit, last - (start - position) - length + 1, length);
  });
}

}  // namespace

void OneBitPixelCopier::copy(void* dst, int dstIndex, const void* src, int srcIndex, int count) {
  copyBits(static_cast<std::uint8_t*>(dst), dstIndex, static_cast<const std::uint8_t*>(src),
           srcIndex, count);
}

void OneBitPixelCopier::fill(void* dst, int dstIndex, PixelValue value, int count) {
  setBitRange(static_cast<std::uint8_t*>(dst), value.value[0] & 1, dstIndex, count);
}

// ORing leaves the destination as it is wherever the source has a 0 bit, so no key has to be
// compared.
void OneBitTransparentPixelCopier::copy(void* dst, int dstIndex, const void* src, int srcIndex,
                                        int count) {
  orBits(static_cast<std::uint8_t*>(dst), dstIndex, static_cast<const std::uint8_t*>(src),
         srcIndex, count);
}

void OneBitColumnPixelCopier::copyColumn(void* tile, int line, const void* src, int srcIndex,
                                         int count) {
  auto* t = static_cast<std::uint8_t*>(tile);
  const auto* s = static_cast<const std::uint8_t*>(src);
  for (int i = 0; i < count; ++i) {
    // With direction 3, srcIndex 10 and count 4, the lines receive source bits 13, 12, 11 and 10.
    const int from = direction_ == 3 ? srcIndex + count - 1 - i : srcIndex + i;
    putBit(t, static_cast<int>(std::ptrdiff_t(line + i) * lineLength_ + column_), getBit(s, from));
  }
}

void OneBitLeftRightRowStitcher::setDestination(void* row, int start, int) {
  row_ = static_cast<std::uint8_t*>(row);
  position_ = start;
}

void OneBitLeftRightRowStitcher::stitch(const void* tileData, int position, int count) {
  if (count <= 0) return;
  copyBits(row_, position_, static_cast<const std::uint8_t*>(tileData) + offset_, position, count);
  // The next tile continues where this one ended, so tiles must be stitched in destination order.
  position_ += count;
}

// Mirrored output starts at the last bit of the destination. With start 8 and count 16 that is bit
// 23; a first stitch of 5 fills 23 down to 19 and the next one begins at 18.
void OneBitRightLeftRowStitcher::setDestination(void* row, int start, int count) {
  row_ = static_cast<std::uint8_t*>(row);
  position_ = start + count - 1;
}

void OneBitRightLeftRowStitcher::stitch(const void* tileData, int position, int count) {
  if (count <= 0) return;
  putMirroredRuns(row_, position_, static_cast<const std::uint8_t*>(tileData) + offset_, position,
                  count, false);
  position_ -= count;
}

void OneBitTransparentRowRowStitcher::setDestination(void* row, int start, int count) {
  row_ = static_cast<std::uint8_t*>(row);
  position_ = reversed_ ? start + count - 1 : start;
}

void OneBitTransparentRowRowStitcher::stitch(const void* tileData, int position, int count) {
  if (count <= 0) return;
  const auto* line = static_cast<const std::uint8_t*>(tileData) + offset_;
  // Only the 1 bits are written: in order that is an OR of the source bits.
  if (reversed_)
    putMirroredRuns(row_, position_, line, position, count, true);
  else
    orBits(row_, position_, line, position, count);
  // The position moves by the full count, including the 0 bits that were left out, so the next
  // tile still lands in its place.
  position_ += reversed_ ? -count : count;
}

void OneBitColumnRowStitcher::setDestination(void* row, int start, int count) {
  row_ = static_cast<std::uint8_t*>(row);
  // A negative step walks down from the last bit, so count must be that of the whole destination,
  // not of one tile.
  position_ = step_ < 0 ? std::ptrdiff_t(start) + count - 1 : start;
}

void OneBitColumnRowStitcher::stitch(const void* tileData, int line, int count) {
  const auto* tile = static_cast<const std::uint8_t*>(tileData);
  const bool skipZeros = transparent();
  for (int i = 0; i < count; ++i) {
    const int bit = getBit(tile, static_cast<int>((line + i) * lineLength_ + column_));
    if (bit || !skipZeros) putBit(row_, static_cast<int>(position_), bit);
    // Advances for skipped bits too, which keeps each source line tied to its own destination bit.
    position_ += step_;
  }
}

void OneBitRowSplitter::split(void* tileLine, int targetIndex, int sourceIndex, int count) {
  if (count <= 0) return;
  auto* line = static_cast<std::uint8_t*>(tileLine);
  const bool skipZeros = transparent();
  if (!mirrored_) {
    if (!skipZeros) {
      copyBits(line, targetIndex, row_, sourceIndex, count);
      return;
    }
    orBits(line, targetIndex, row_, sourceIndex, count);
    return;
  }
  // Target bit targetIndex + i takes source bit width - 1 - sourceIndex - i.
  const int last = width_ - 1 - sourceIndex;
  // putMirroredRuns reads upwards, so it gets the lowest source bit and the highest target bit.
  // With width 100, sourceIndex 10, targetIndex 0 and count 4, last is 89: bits 86 to 89 are read,
  // 86 goes to target bit 3 and 89 to bit 0.
  putMirroredRuns(line, targetIndex + count - 1, row_, last - count + 1, count, skipZeros);
}

void OneBitColumnRowSplitter::split(void* tile, int line, int sourceIndex, int count) {
  auto* t = static_cast<std::uint8_t*>(tile);
  const bool skipZeros = transparent();
  for (int i = 0; i < count; ++i) {
    // Mirroring counts from the right end of the row: with width 100 and sourceIndex 10, the first
    // line takes bit 89 and the next bit 88. The width given to setSourceRow must therefore be in
    // pixels.
    const int from = mirrored_ ? width_ - 1 - sourceIndex - i : sourceIndex + i;
    const int bit = getBit(row_, from);
    if (bit || !skipZeros) {
      putBit(t, static_cast<int>(std::ptrdiff_t(line + i) * lineLength_ + column_), bit);
    }
  }
}
