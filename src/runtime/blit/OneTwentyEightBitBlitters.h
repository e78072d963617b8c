#pragma once

// The 128-bit blitter family. Transparent classes skip pixels equal to the key of four 32-bit words.

#include "runtime/blit/WholePixelBlitters.h"

class OneTwentyEightBitPixelCopier final : public WholePixel::Copier<Pixel128> {
};

class OneTwentyEightBitTransparentPixelCopier final : public WholePixel::TransparentCopier<Pixel128> {
 public:
  explicit OneTwentyEightBitTransparentPixelCopier(const Pixel128& key)
      : TransparentCopier(WholePixel::KeyTest<Pixel128>{key}) {}
};

class OneTwentyEightBitColumnPixelCopier final : public WholePixel::ColumnCopier<Pixel128> {
 public:
  using ColumnCopier::ColumnCopier;
};
