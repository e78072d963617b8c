/*
 * Binds the WholePixel templates to one byte per pixel, giving the 8-bit blitters names of their
 * own. The pixel loops and their state live in the templates; these classes add only the pixel
 * type and the constructors. All are final, so behaviour is changed in the templates, where it
 * affects every pixel type built on them.
 */
#pragma once

// The 8-bit blitter family. Transparent classes skip pixels equal to the key byte.
// The column stitcher and splitter treat neighbour side 0 as the column before.

#include "runtime/blit/WholePixelBlitters.h"

class EightBitPixelCopier final : public WholePixel::Copier<std::uint8_t> {
};

class EightBitTransparentPixelCopier final : public WholePixel::TransparentCopier<std::uint8_t> {
 public:
  // The base takes a test object, not a bare key, so the key byte is wrapped in a KeyTest here.
  // The two transparent stitchers below do the same.
  explicit EightBitTransparentPixelCopier(const std::uint8_t& key)
      : TransparentCopier(WholePixel::KeyTest<std::uint8_t>{key}) {}
};

class EightBitColumnPixelCopier final : public WholePixel::ColumnCopier<std::uint8_t> {
 public:
  using ColumnCopier::ColumnCopier;
};

class EightBitLeftRightRowStitcher final : public WholePixel::LeftRightRowStitcher<std::uint8_t> {
};

class EightBitRightLeftRowStitcher final : public WholePixel::RightLeftRowStitcher<std::uint8_t> {
};

class EightBitTransparentRowRowStitcher final : public WholePixel::TransparentRowRowStitcher<std::uint8_t> {
 public:
  EightBitTransparentRowRowStitcher(int direction, const std::uint8_t& key)
      : TransparentRowRowStitcher(direction, WholePixel::KeyTest<std::uint8_t>{key}) {}
};

// Passes the same false template argument as EightBitColumnRowSplitter. Both follow one neighbour
// convention, so change the two together.
class EightBitColumnRowStitcher final : public WholePixel::ColumnRowStitcher<std::uint8_t, false> {
 public:
  using ColumnRowStitcher::ColumnRowStitcher;
};

class EightBitTransparentColumnRowStitcher final : public WholePixel::TransparentColumnRowStitcher<std::uint8_t> {
 public:
  EightBitTransparentColumnRowStitcher(int direction, const std::uint8_t& key)
      : TransparentColumnRowStitcher(direction, WholePixel::KeyTest<std::uint8_t>{key}) {}
};

class EightBitRowSplitter final : public WholePixel::RowSplitter<std::uint8_t> {
 public:
  using RowSplitter::RowSplitter;
};

// Unlike the transparent stitchers, the transparent splitters inherit their constructors, so
// callers pass exactly what the template's constructor takes.
class EightBitTransparentRowSplitter final : public WholePixel::TransparentRowSplitter<std::uint8_t> {
 public:
  using TransparentRowSplitter::TransparentRowSplitter;
};

class EightBitColumnRowSplitter final : public WholePixel::ColumnRowSplitter<std::uint8_t, false> {
 public:
  using ColumnRowSplitter::ColumnRowSplitter;
};

class EightBitTransparentColumnRowSplitter final : public WholePixel::TransparentColumnRowSplitter<std::uint8_t> {
 public:
  using TransparentColumnRowSplitter::TransparentColumnRowSplitter;
};
