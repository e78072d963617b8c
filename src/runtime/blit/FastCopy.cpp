/*
 * Copies memory through one of three loops, chosen by size and by the CPU flags. fastCopy asks
 * fastCopyPath for the loop and hands it to copyByPath, which can also be called directly to force
 * a loop at any size.
 */
#include "runtime/blit/FastCopy.h"

#include <cstddef>
#include <cstring>

#include "runtime/blit/CpuFlags.h"

#if OXEL_BLIT_X86
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

// A flag that is still 2 does not equal 0, so copies made before the flags are settled take the
// plain path. SSE wins when both features are allowed.
FastCopyPath fastCopyPath(std::uint32_t bytes) {
  if (bytes < fastCopyThreshold) return FastCopyPath::Plain;
#if OXEL_BLIT_X86
  if (noSse == 0) return FastCopyPath::Streaming;
  if (noMmx == 0) return FastCopyPath::Mmx;
#endif
  return FastCopyPath::Plain;
}

#if OXEL_BLIT_X86
namespace {

// Hints that the block starting offset bytes after p will be read once. The
// address is formed as an integer because it may lie past the source's end;
// a prefetch never faults.
inline void prefetchAhead(const std::uint8_t* p, std::uintptr_t offset) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(p) + offset),
               _MM_HINT_NTA);
}

// For 200 bytes to an address ending in 5, the head takes 3 bytes, three blocks take 192, and the
// last 5 go one by one.
template <bool streaming>
void blockCopy(std::uint8_t* d, const std::uint8_t* s, std::size_t bytes) {
  // Bytes up to the next 8-byte boundary of the destination.
  std::size_t head = (0 - reinterpret_cast<std::uintptr_t>(d)) & 7;
  if (head > bytes) head = bytes;
  for (std::size_t i = 0; i < head; ++i) *d++ = *s++;
  bytes -= head;
  for (std::size_t blocks = bytes / 64; blocks > 0; --blocks) {
    std::int64_t w[8];
    if constexpr (streaming) {
      prefetchAhead(s, 64);
      prefetchAhead(s, 96);
    }
    // Only the destination has been aligned; memcpy reads the source at whatever alignment it has.
    std::memcpy(w, s, sizeof w);
    for (int i = 0; i < 8; ++i) {
      if constexpr (streaming) {
        _mm_stream_si64(reinterpret_cast<long long*>(d) + i, w[i]);
      } else {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_cvtsi64_si128(w[i]));
        d += 8;
      }
    }
    // The streaming stores index from a fixed d, so it moves here once per block, while the other
    // branch has already advanced it.
    if constexpr (streaming) d += 64;
    s += 64;
  }
  bytes %= 64;
  for (; bytes >= 8; bytes -= 8, d += 8, s += 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)));
  }
  // Non-temporal stores are weakly ordered; the fence makes them visible before any store that
  // follows.
  if constexpr (streaming) _mm_sfence();
  for (std::size_t i = 0; i < bytes; ++i) d[i] = s[i];
}

}  // namespace
#endif

void copyByPath(FastCopyPath path, void* dst, const void* src, std::uint32_t bytes) {
  switch (path) {
#if OXEL_BLIT_X86
    case FastCopyPath::Streaming:
      blockCopy<true>(static_cast<std::uint8_t*>(dst), static_cast<const std::uint8_t*>(src),
                      bytes);
      return;
    case FastCopyPath::Mmx:
      blockCopy<false>(static_cast<std::uint8_t*>(dst), static_cast<const std::uint8_t*>(src),
                       bytes);
      return;
#endif
    default:
      // memcpy requires valid pointers even for zero bytes, so an empty copy skips the call.
      if (bytes != 0) std::memcpy(dst, src, bytes);
      return;
  }
}

void fastCopy(void* dst, const void* src, std::uint32_t bytes) {
  copyByPath(fastCopyPath(bytes), dst, src, bytes);
}
