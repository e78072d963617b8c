#pragma once

// Loops of the row shearers over rows of bytes. stride is the distance of
// the byte that hands on its carry: 1 for 8-bit rows, 4 for 32-bit pixels,
// whose bytes carry per channel from the pixel to the right. The lane
// variants move 8 or 16 bytes per step with unsigned saturating arithmetic
// and give the plain results for every blend table t[v] = trunc(v * f),
// 0 <= f < 1, since no such result leaves 0 to 255.

#include <cstddef>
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
    const int share = tables[256 * std::ptrdiff_t(column) + v];
    dst[k] = static_cast<Byte>((v - share) + carries[k]);
    carries[k] = static_cast<Byte>(share);
  }
}

#if OXEL_BLIT_X86
// Eight table shares of the bytes at p, gathered into one word (the share of
// p[0] in the lowest byte) without a round trip through memory.
inline std::uint64_t gatherShares(const Byte* p, const Byte* t) {
  std::uint64_t word = 0;
  for (int j = 0; j < 8; ++j) word |= std::uint64_t(t[p[j]]) << (8 * j);
  return word;
}

// (s - share) + carry on 8 or 16 byte lanes, saturating.
inline __m128i blendLanes(__m128i s, __m128i share, __m128i carry) {
  return _mm_adds_epu8(_mm_subs_epu8(s, share), carry);
}

// Blocks of lanes bytes from the end of the row, then the plain loop over
// the bytes left at its start. The carry of byte i is the share of byte
// i + stride: the block's shares moved down by stride lanes, topped up with
// the first shares of the block to its right. Each block is read whole
// before it is written, so dst may lie at or after src in one buffer.
template <int lanes, int stride>
void shearRowLanes(Byte* dst, const Byte* src, int width, const Byte* t) {
  static_assert(lanes == 8 || lanes == 16);
  Byte carry[stride];
  int k = width;
  if constexpr (lanes == 16) {
    __m128i right = _mm_setzero_si128();
    for (; k >= lanes; k -= lanes) {
      const int base = k - lanes;
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + base));
      const __m128i share = _mm_set_epi64x(static_cast<long long>(gatherShares(src + base + 8, t)),
                                           static_cast<long long>(gatherShares(src + base, t)));
      const __m128i c = _mm_or_si128(_mm_srli_si128(share, stride),
                                     _mm_slli_si128(right, lanes - stride));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + base), blendLanes(s, share, c));
      right = share;
    }
    Byte first[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(first), right);
    for (int j = 0; j < stride; ++j) carry[(k + j) % stride] = first[j];
  } else {
    std::uint64_t right = 0;
    for (; k >= lanes; k -= lanes) {
      const int base = k - lanes;
      const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + base));
      const std::uint64_t share = gatherShares(src + base, t);
      const std::uint64_t c = share >> (8 * stride) | right << (8 * (lanes - stride));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + base),
                       blendLanes(s, _mm_cvtsi64_si128(static_cast<long long>(share)),
                                  _mm_cvtsi64_si128(static_cast<long long>(c))));
      right = share;
    }
    for (int j = 0; j < stride; ++j) carry[(k + j) % stride] = static_cast<Byte>(right >> (8 * j));
  }
  shearTail<stride>(dst, src, k, t, carry);
}

template <int lanes, int stride>
void shearColumnsLanes(Byte* dst, const Byte* const* rows, const int* rowIndexPerColumn,
                       const Byte* tables, Byte* carries, int width) {
  static_assert(lanes == 8 || lanes == 16);
  int k = 0;
  for (; k + lanes <= width; k += lanes) {
    std::uint64_t values[2] = {}, shares[2] = {};
    for (int j = 0; j < lanes; ++j) {
      const int column = (k + j) / stride;
      const std::uint64_t v = rows[rowIndexPerColumn[column]][k + j];
      values[j / 8] |= v << (8 * (j % 8));
      shares[j / 8] |= std::uint64_t(tables[256 * std::ptrdiff_t(column) + v]) << (8 * (j % 8));
    }
    if constexpr (lanes == 16) {
      const __m128i s = _mm_set_epi64x(static_cast<long long>(values[1]),
                                       static_cast<long long>(values[0]));
      const __m128i share = _mm_set_epi64x(static_cast<long long>(shares[1]),
                                           static_cast<long long>(shares[0]));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(carries + k));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), blendLanes(s, share, c));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(carries + k), share);
    } else {
      const __m128i share = _mm_cvtsi64_si128(static_cast<long long>(shares[0]));
      const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(carries + k));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + k),
                       blendLanes(_mm_cvtsi64_si128(static_cast<long long>(values[0])), share, c));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(carries + k), share);
    }
  }
  shearColumnsPlain<stride>(dst, rows, rowIndexPerColumn, tables, carries, k, width);
}
#endif

}  // namespace ShearKernels
