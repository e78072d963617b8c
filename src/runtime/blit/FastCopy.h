#pragma once

#include <cstdint>

// Which loop fastCopy takes for a copy of a given size under the CPU flags.
enum class FastCopyPath {
  Plain,      // an ordinary memory copy
  Streaming,  // SSE allowed: 64-byte blocks with non-temporal prefetch and stores
  Mmx,        // MMX allowed: 64-byte blocks of ordinary 8-byte stores
};

// Copies below this many bytes always take the plain path. Below it the
// plain copy measures several times faster than the block loops (about 2x at
// 4 MiB, 20x and more at rows of a few hundred bytes, which stay in cache);
// from about 8 MiB, when source and destination outgrow the caches, the
// non-temporal stores win (bench/BlitterBench, CopyLoop).
inline constexpr std::uint32_t fastCopyThreshold = 8u << 20;

FastCopyPath fastCopyPath(std::uint32_t bytes);

// Copies by the given loop; a loop the build does not have copies plainly.
void copyByPath(FastCopyPath path, void* dst, const void* src, std::uint32_t bytes);

// Copies bytes from src to dst (the ranges must not overlap); large copies
// bypass the cache when the CPU flags allow it.
void fastCopy(void* dst, const void* src, std::uint32_t bytes);
