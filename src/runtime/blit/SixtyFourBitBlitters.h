/*
 * Instantiates the WholePixel templates for pixels held in one std::uint64_t. Copiers move runs,
 * stitchers assemble output rows from tiles and splitters cut source rows into tiles, with the
 * work done in the base templates. Changing the pixel type in one base clause alone would make
 * that class step through memory at a different pixel size from the rest of the family.
 */
#pragma once

// The 64-bit blitter family. Transparent classes skip pixels equal to the key of two 32-bit words.
// The column stitcher and splitter treat neighbour side 0 as the column after.

#include "runtime/blit/WholePixelBlitters.h"

class SixtyFourBitPixelCopier final : public WholePixel::Copier<std::uint64_t> {
};

class SixtyFourBitTransparentPixelCopier final : public WholePixel::TransparentCopier<std::uint64_t> {
 public:
  // The key is a single 64-bit value, so both of its 32-bit words must match before a pixel is
  // skipped; a match in one word still copies it.
  explicit SixtyFourBitTransparentPixelCopier(const std::uint64_t& key)
      : TransparentCopier(WholePixel::KeyTest<std::uint64_t>{key}) {}
};

class SixtyFourBitColumnPixelCopier final : public WholePixel::ColumnCopier<std::uint64_t> {
 public:
  using ColumnCopier::ColumnCopier;
};

class SixtyFourBitLeftRightRowStitcher final : public WholePixel::LeftRightRowStitcher<std::uint64_t> {
};

class SixtyFourBitRightLeftRowStitcher final : public WholePixel::RightLeftRowStitcher<std::uint64_t> {
};

class SixtyFourBitTransparentRowRowStitcher final : public WholePixel::TransparentRowRowStitcher<std::uint64_t> {
 public:
  SixtyFourBitTransparentRowRowStitcher(int direction, const std::uint64_t& key)
      : TransparentRowRowStitcher(direction, WholePixel::KeyTest<std::uint64_t>{key}) {}
};

// The true argument goes with side 0 meaning the column after, the opposite of the 16-bit family.
// Keep it equal to the one in SixtyFourBitColumnRowSplitter.
class SixtyFourBitColumnRowStitcher final : public WholePixel::ColumnRowStitcher<std::uint64_t, true> {
 public:
  using ColumnRowStitcher::ColumnRowStitcher;
};

class SixtyFourBitTransparentColumnRowStitcher final : public WholePixel::TransparentColumnRowStitcher<std::uint64_t> {
 public:
  SixtyFourBitTransparentColumnRowStitcher(int direction, const std::uint64_t& key)
      : TransparentColumnRowStitcher(direction, WholePixel::KeyTest<std::uint64_t>{key}) {}
};

class SixtyFourBitRowSplitter final : public WholePixel::RowSplitter<std::uint64_t> {
 public:
  using RowSplitter::RowSplitter;
};

// Declares no key parameter of its own; its constructors are those of the base.
class SixtyFourBitTransparentRowSplitter final : public WholePixel::TransparentRowSplitter<std::uint64_t> {
 public:
  using TransparentRowSplitter::TransparentRowSplitter;
};

class SixtyFourBitColumnRowSplitter final : public WholePixel::ColumnRowSplitter<std::uint64_t, true> {
 public:
  using ColumnRowSplitter::ColumnRowSplitter;
};

class SixtyFourBitTransparentColumnRowSplitter final : public WholePixel::TransparentColumnRowSplitter<std::uint64_t> {
 public:
  using TransparentColumnRowSplitter::TransparentColumnRowSplitter;
};
