/*
 * Binds the WholePixel templates to std::uint16_t. The pixel loops come from those templates; the
 * classes here only fix the pixel type, pass on constructor arguments and choose the neighbour
 * order of the column classes. The copier and the stitchers that skip pixels take their key in
 * constructors written here, while the splitters inherit whatever constructors their base
 * declares.
 */
#pragma once

// The 16-bit blitter family. Transparent classes skip pixels equal to the key 16-bit value.
// The column stitcher and splitter treat neighbour side 0 as the column before.

#include "runtime/blit/WholePixelBlitters.h"

class SixteenBitPixelCopier final : public WholePixel::Copier<std::uint16_t> {
};

class SixteenBitTransparentPixelCopier final : public WholePixel::TransparentCopier<std::uint16_t> {
 public:
  // Wraps the key in the test object the base expects. Being explicit, it keeps a plain 16-bit
  // number from converting silently into a copier.
  explicit SixteenBitTransparentPixelCopier(const std::uint16_t& key)
      : TransparentCopier(WholePixel::KeyTest<std::uint16_t>{key}) {}
};

class SixteenBitColumnPixelCopier final : public WholePixel::ColumnCopier<std::uint16_t> {
 public:
  using ColumnCopier::ColumnCopier;
};

class SixteenBitLeftRightRowStitcher final : public WholePixel::LeftRightRowStitcher<std::uint16_t> {
};

class SixteenBitRightLeftRowStitcher final : public WholePixel::RightLeftRowStitcher<std::uint16_t> {
};

class SixteenBitTransparentRowRowStitcher final : public WholePixel::TransparentRowRowStitcher<std::uint16_t> {
 public:
  SixteenBitTransparentRowRowStitcher(int direction, const std::uint16_t& key)
      : TransparentRowRowStitcher(direction, WholePixel::KeyTest<std::uint16_t>{key}) {}
};

// The false argument goes with side 0 meaning the column before. SixteenBitColumnRowSplitter must
// pass the same value, or cutting and assembling would disagree about the neighbour.
class SixteenBitColumnRowStitcher final : public WholePixel::ColumnRowStitcher<std::uint16_t, false> {
 public:
  using ColumnRowStitcher::ColumnRowStitcher;
};

class SixteenBitTransparentColumnRowStitcher final : public WholePixel::TransparentColumnRowStitcher<std::uint16_t> {
 public:
  SixteenBitTransparentColumnRowStitcher(int direction, const std::uint16_t& key)
      : TransparentColumnRowStitcher(direction, WholePixel::KeyTest<std::uint16_t>{key}) {}
};

class SixteenBitRowSplitter final : public WholePixel::RowSplitter<std::uint16_t> {
 public:
  using RowSplitter::RowSplitter;
};

class SixteenBitTransparentRowSplitter final : public WholePixel::TransparentRowSplitter<std::uint16_t> {
 public:
  using TransparentRowSplitter::TransparentRowSplitter;
};

class SixteenBitColumnRowSplitter final : public WholePixel::ColumnRowSplitter<std::uint16_t, false> {
 public:
  using ColumnRowSplitter::ColumnRowSplitter;
};

// Has no neighbour-order argument, unlike the plain column splitter above.
class SixteenBitTransparentColumnRowSplitter final : public WholePixel::TransparentColumnRowSplitter<std::uint16_t> {
 public:
  using TransparentColumnRowSplitter::TransparentColumnRowSplitter;
};
