#pragma once

#include <cstdint>

// Which loop fastCopy takes for a copy of a given size under the CPU flags.
enum class FastCopyPath {
  Plain,      // an ordinary memory copy
  Streaming,  // 64-byte blocks with non-temporal prefetch and stores
  Words,      // 64-byte blocks of ordinary 8-byte stores
};

// Copies below this many bytes always take the plain path.
inline constexpr std::uint32_t fastCopyThreshold = 76;

FastCopyPath fastCopyPath(std::uint32_t bytes);

// Copies bytes from src to dst (the ranges must not overlap); large copies
// bypass the cache when the CPU flags allow it.
void fastCopy(void* dst, const void* src, std::uint32_t bytes);
