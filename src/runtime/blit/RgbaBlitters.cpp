/*
 * Blends runs of four-byte pixels through two tables built once per opacity, so the pixel loops
 * need no division. The virtual skips decides which source pixels leave the destination untouched.
 */
#include "runtime/blit/RgbaBlitters.h"

#include <cstddef>

RgbaBlend::RgbaBlend(int opacity) : opacity_(opacity < 0 ? 0 : opacity > 255 ? 255 : opacity) {
  for (int i = 0; i < 256; ++i) {
    // Both shares truncate: at opacity 128, i = 100 gives 50 here and 49 below, so blending 100
    // over 100 yields 99.
    a_[i] = static_cast<std::uint8_t>(opacity_ * i / 255);
    b_[i] = static_cast<std::uint8_t>((255 - opacity_) * i / 255);
  }
}

void RgbaBlender::copy(void* dst, int dstIndex, const void* src, int srcIndex, int count) {
  auto* d = static_cast<std::uint8_t*>(dst) + std::ptrdiff_t(dstIndex) * 4;
  const auto* s = static_cast<const std::uint8_t*>(src) + std::ptrdiff_t(srcIndex) * 4;
  for (int i = 0; i < count; ++i, d += 4, s += 4) {
    if (!skips(s)) blend_.blendPixel(d, s);
  }
}

void RgbaBlender::fill(void* dst, int dstIndex, PixelValue value, int count) {
  auto* d = static_cast<std::uint8_t*>(dst) + std::ptrdiff_t(dstIndex) * 4;
  // A fill does not consult skips.
  for (int i = 0; i < count; ++i, d += 4) blend_.blendPixel(d, value.value);
}

void RgbaBlendRowSplitter::split(void* tileLine, int targetIndex, int sourceIndex, int count) {
  auto* d = static_cast<std::uint8_t*>(tileLine) + std::ptrdiff_t(targetIndex) * 4;
  for (std::ptrdiff_t i = 0; i < count; ++i, d += 4) {
    // Mirrored with width 10 and sourceIndex 2, this reads pixels 7, 6, 5 and so on.
    const std::ptrdiff_t from = mirrored_ ? std::ptrdiff_t(width_) - 1 - sourceIndex - i
                                          : sourceIndex + i;
    const std::uint8_t* s = row_ + from * 4;
    if (!skips(s)) blend_.blendPixel(d, s);
  }
}
