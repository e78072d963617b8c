/*
 * Fixes the WholePixel templates to std::uint32_t and adds no pixel loops of its own. The Rgba
 * transparent copier and stitchers use the same templates with an alpha test in place of the key
 * test made here, so a change in a shared template reaches both sets. Direction and key are passed
 * to the base at construction.
 */
#pragma once

// The 32-bit blitter family. Transparent classes skip pixels equal to the key 32-bit word.
// The column stitcher and splitter treat neighbour side 0 as the column after.

#include "runtime/blit/WholePixelBlitters.h"

class ThirtyTwoBitPixelCopier final : public WholePixel::Copier<std::uint32_t> {
};

class ThirtyTwoBitTransparentPixelCopier final : public WholePixel::TransparentCopier<std::uint32_t> {
 public:
  // The whole word is compared, so a pixel with the key's colour bytes but another fourth byte is
  // still copied.
  explicit ThirtyTwoBitTransparentPixelCopier(const std::uint32_t& key)
      : TransparentCopier(WholePixel::KeyTest<std::uint32_t>{key}) {}
};

class ThirtyTwoBitColumnPixelCopier final : public WholePixel::ColumnCopier<std::uint32_t> {
 public:
  using ColumnCopier::ColumnCopier;
};

class ThirtyTwoBitLeftRightRowStitcher final : public WholePixel::LeftRightRowStitcher<std::uint32_t> {
};

class ThirtyTwoBitRightLeftRowStitcher final : public WholePixel::RightLeftRowStitcher<std::uint32_t> {
};

class ThirtyTwoBitTransparentRowRowStitcher final : public WholePixel::TransparentRowRowStitcher<std::uint32_t> {
 public:
  // Direction goes to the base unchanged; only the key is wrapped, in the test that decides which
  // pixels are skipped.
  ThirtyTwoBitTransparentRowRowStitcher(int direction, const std::uint32_t& key)
      : TransparentRowRowStitcher(direction, WholePixel::KeyTest<std::uint32_t>{key}) {}
};

// Passes true as the 64-bit family does, for side 0 as the column after;
// ThirtyTwoBitColumnRowSplitter has to agree.
class ThirtyTwoBitColumnRowStitcher final : public WholePixel::ColumnRowStitcher<std::uint32_t, true> {
 public:
  using ColumnRowStitcher::ColumnRowStitcher;
};

class ThirtyTwoBitTransparentColumnRowStitcher final : public WholePixel::TransparentColumnRowStitcher<std::uint32_t> {
 public:
  ThirtyTwoBitTransparentColumnRowStitcher(int direction, const std::uint32_t& key)
      : TransparentColumnRowStitcher(direction, WholePixel::KeyTest<std::uint32_t>{key}) {}
};

class ThirtyTwoBitRowSplitter final : public WholePixel::RowSplitter<std::uint32_t> {
 public:
  using RowSplitter::RowSplitter;
};

class ThirtyTwoBitTransparentRowSplitter final : public WholePixel::TransparentRowSplitter<std::uint32_t> {
 public:
  using TransparentRowSplitter::TransparentRowSplitter;
};

class ThirtyTwoBitColumnRowSplitter final : public WholePixel::ColumnRowSplitter<std::uint32_t, true> {
 public:
  using ColumnRowSplitter::ColumnRowSplitter;
};

// Inherits its constructors, so a change to the base's parameters reaches callers directly.
class ThirtyTwoBitTransparentColumnRowSplitter final : public WholePixel::TransparentColumnRowSplitter<std::uint32_t> {
 public:
  using TransparentColumnRowSplitter::TransparentColumnRowSplitter;
};
