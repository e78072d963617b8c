#pragma once

// RGBA variants of the 32-bit family. A pixel is four bytes red, green, blue,
// alpha; a source pixel is transparent when its alpha byte is 0 (no key).

#include <cstdint>

#include "runtime/blit/WholePixelBlitters.h"

class RgbaTransparentPixelCopier final
    : public WholePixel::TransparentCopier<std::uint32_t, WholePixel::AlphaZeroTest> {};

class RgbaTransparentRowRowStitcher final
    : public WholePixel::TransparentRowRowStitcher<std::uint32_t, WholePixel::AlphaZeroTest> {
 public:
  explicit RgbaTransparentRowRowStitcher(int direction)
      : TransparentRowRowStitcher(direction, WholePixel::AlphaZeroTest{}) {}
};

class RgbaTransparentColumnRowStitcher final
    : public WholePixel::TransparentColumnRowStitcher<std::uint32_t, WholePixel::AlphaZeroTest> {
 public:
  explicit RgbaTransparentColumnRowStitcher(int direction)
      : TransparentColumnRowStitcher(direction, WholePixel::AlphaZeroTest{}) {}
};

// The blend of opacity o (limited to 0..255): each colour byte becomes
// min(255, A[source] + B[destination]) with A[i] = trunc(o * i / 255) and
// B[i] = trunc((255 - o) * i / 255); the destination keeps its alpha.
class RgbaBlend {
 public:
  explicit RgbaBlend(int opacity);
  int opacity() const { return opacity_; }
  void blendPixel(std::uint8_t* dst, const std::uint8_t* src) const {
    for (int c = 0; c < 3; ++c) {
      const int sum = a_[src[c]] + b_[dst[c]];
      dst[c] = static_cast<std::uint8_t>(sum > 255 ? 255 : sum);
    }
  }

 private:
  int opacity_;
  std::uint8_t a_[256];
  std::uint8_t b_[256];
};

class RgbaBlender : public Oxel::PixelCopier {
 public:
  explicit RgbaBlender(int opacity) : blend_(opacity) {}
  void copy(void* dst, int dstIndex, const void* src, int srcIndex, int count) override;
  // Blends the value's three colour bytes into each destination pixel.
  void fill(void* dst, int dstIndex, PixelValue value, int count) override;

 protected:
  virtual bool skips(const std::uint8_t*) const { return false; }

 private:
  RgbaBlend blend_;
};

// Also skips source pixels whose alpha is 0.
class RgbaTransparentBlender final : public RgbaBlender {
 public:
  using RgbaBlender::RgbaBlender;

 protected:
  bool skips(const std::uint8_t* src) const override { return src[3] == 0; }
};

// Blends the source row into a tile line: in order for direction 0,
// mirrored across the source width for any other direction.
class RgbaBlendRowSplitter : public Oxel::RowSplitter {
 public:
  RgbaBlendRowSplitter(int direction, int opacity)
      : blend_(opacity), mirrored_(direction != 0) {}
  void setSourceRow(const void* row, int width) override {
    row_ = static_cast<const std::uint8_t*>(row);
    width_ = width;
  }
  void setTargetColumn(int, int) override {}
  void split(void* tileLine, int targetIndex, int sourceIndex, int count) override;

 protected:
  virtual bool skips(const std::uint8_t*) const { return false; }

 private:
  RgbaBlend blend_;
  const std::uint8_t* row_ = nullptr;
  int width_ = 0;
  bool mirrored_;
};

class RgbaTransparentBlendRowSplitter final : public RgbaBlendRowSplitter {
 public:
  using RgbaBlendRowSplitter::RgbaBlendRowSplitter;

 protected:
  bool skips(const std::uint8_t* src) const override { return src[3] == 0; }
};
