#pragma once

// Loops of the row shearers over rows of bytes. stride is the distance of
// the byte that hands on its carry: 1 for 8-bit rows, 4 for 32-bit pixels,
// whose bytes carry per channel from the pixel to the right. The lane
// variants move 8 or 16 bytes per step with unsigned saturating arithmetic
// and give the plain results for every blend table t[v] = trunc(v * f),
// 0 <= f < 1, since no such result leaves 0 to 255.

#include <cstdint>
#include <cstring>

#include "runtime/blit/CpuFlags.h"

#if OXEL_BLIT_X86
#include <emmintrin.h>
#endif

namespace ShearKernels {

using Byte = std::uint8_t;

// From byte `end` - 1 down to 0, with carry[i % stride] holding the share of
// byte i + stride.
template <int stride>
inline void shearTail(Byte* dst, const Byte* src, int end, const Byte* t, Byte (&carry)[stride]) {
  for (int i = end - 1; i >= 0; --i) {
    const int v = src[i];
    const int share = t[v];
    Byte& c = carry[i % stride];
    dst[i] = static_cast<Byte>(v - share + c);
    c = static_cast<Byte>(share);
  }
}

template <int stride>
void shearRowPlain(Byte* dst, const Byte* src, int width, const Byte* t) {
  Byte carry[stride] = {};
  shearTail<stride>(dst, src, width, t, carry);
}

template <int stride>
inline void shearColumnsPlain(Byte* dst, const Byte* const* rows, const int* rowIndexPerColumn,
                              const Byte* tables, Byte* carries, int from, int width) {
  for (int k = from; k < width; ++k) {
    const int column = k / stride;
    const int v = rows[rowIndexPerColumn[column]][k];
    const int share = tables[256 * column + v];
    dst[k] = static_cast<Byte>((v - share) + carries[k]);
    carries[k] = static_cast<Byte>(share);
  }
}

#if OXEL_BLIT_X86
// dst[j] = (s[j] - t[j]) + c[j] on lanes bytes, saturating.
template <int lanes>
inline void blendLanes(Byte* dst, const Byte* s, const Byte* t, const Byte* c) {
  if constexpr (lanes == 16) {
    const __m128i d = _mm_adds_epu8(
        _mm_subs_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(t))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(c)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), d);
  } else {
    static_assert(lanes == 8);
    const __m128i d = _mm_adds_epu8(
        _mm_subs_epu8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)),
                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(t))),
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), d);
  }
}

// Blocks of lanes bytes from the end of the row, then the plain loop over
// the bytes left at its start. Each block is read whole before it is
// written, so dst may lie at or after src in one buffer.
template <int lanes, int stride>
void shearRowLanes(Byte* dst, const Byte* src, int width, const Byte* t) {
  // share[0 .. lanes) of the block; share[lanes ..) the first shares of the
  // block to its right, which are this block's last carries.
  Byte share[lanes + stride] = {};
  Byte values[lanes];
  int k = width;
  for (; k >= lanes; k -= lanes) {
    const int base = k - lanes;
    std::memcpy(values, src + base, lanes);
    for (int j = 0; j < lanes; ++j) share[j] = t[values[j]];
    blendLanes<lanes>(dst + base, values, share, share + stride);
    std::memcpy(share + lanes, share, stride);
  }
  Byte carry[stride];
  for (int j = 0; j < stride; ++j) carry[(k + j) % stride] = share[lanes + j];
  shearTail<stride>(dst, src, k, t, carry);
}

template <int lanes, int stride>
void shearColumnsLanes(Byte* dst, const Byte* const* rows, const int* rowIndexPerColumn,
                       const Byte* tables, Byte* carries, int width) {
  Byte values[lanes];
  Byte share[lanes];
  int k = 0;
  for (; k + lanes <= width; k += lanes) {
    for (int j = 0; j < lanes; ++j) {
      const int column = (k + j) / stride;
      values[j] = rows[rowIndexPerColumn[column]][k + j];
      share[j] = tables[256 * column + values[j]];
    }
    blendLanes<lanes>(dst + k, values, share, carries + k);
    std::memcpy(carries + k, share, lanes);
  }
  shearColumnsPlain<stride>(dst, rows, rowIndexPerColumn, tables, carries, k, width);
}
#endif

}  // namespace ShearKernels
