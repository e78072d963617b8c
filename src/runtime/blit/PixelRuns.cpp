/*
 * Turns pixel counts into byte lengths and hands them to one shared copy and one shared fill
 * routine. Both use a byte loop for short runs; longer ones get one 8-byte store at any alignment,
 * then 64-byte and 8-byte steps from an aligned destination, then single bytes. copyPixels8
 * handles its smallest counts itself.
 */
#include "runtime/blit/PixelRuns.h"

#include <cstddef>
#include <cstring>

namespace {

// Runs of at most this many bytes use the plain loop.
constexpr std::size_t shortRun = 16;

// memcpy allows any address; reading through a cast 64-bit pointer would need an aligned one.
inline std::uint64_t load64(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

inline void store64(std::uint8_t* p, std::uint64_t w) { std::memcpy(p, &w, 8); }

void copyBytes(std::uint8_t* d, const std::uint8_t* s, std::size_t bytes) {
  if (bytes <= shortRun) {
    for (std::size_t i = 0; i < bytes; ++i) d[i] = s[i];
    return;
  }
  // One store brings the destination to an 8-byte boundary.
  const std::size_t head = (0 - reinterpret_cast<std::uintptr_t>(d)) & 7;
  // More than 16 bytes remain, so 8 always fit. If d lies 5 past a boundary, head is 3: bytes 0 to
  // 7 are stored here and the loops resume at byte 3.
  store64(d, load64(s));
  d += head;
  s += head;
  bytes -= head;
  for (; bytes >= 64; bytes -= 64, d += 64, s += 64) {
    std::uint64_t w[8];
    std::memcpy(w, s, 64);
    std::memcpy(d, w, 64);
  }
  for (; bytes >= 8; bytes -= 8, d += 8, s += 8) store64(d, load64(s));
  for (std::size_t i = 0; i < bytes; ++i) d[i] = s[i];
}

// Fills with an 8-byte pattern that starts at the first byte of dst.
void fillPattern(std::uint8_t* d, const std::uint8_t (&pattern)[8], std::size_t bytes) {
  if (bytes <= shortRun) {
    for (std::size_t i = 0; i < bytes; ++i) d[i] = pattern[i & 7];
    return;
  }
  const std::size_t head = (0 - reinterpret_cast<std::uintptr_t>(d)) & 7;
  std::memcpy(d, pattern, 8);
  // From the aligned address on, the pattern continues rotated by head.
  std::uint8_t rotated[8];
  // With head 3 the order becomes pattern bytes 3 to 7, then 0 to 2. Unrotated, a multi-byte value
  // would continue out of phase.
  for (std::size_t i = 0; i < 8; ++i) rotated[i] = pattern[(head + i) & 7];
  const std::uint64_t word = load64(rotated);
  d += head;
  bytes -= head;
  for (; bytes >= 64; bytes -= 64, d += 64) {
    for (int i = 0; i < 8; ++i) store64(d + 8 * i, word);
  }
  for (; bytes >= 8; bytes -= 8, d += 8) store64(d, word);
  // The steps above are multiples of 8, so the tail starts at rotated[0] again.
  for (std::size_t i = 0; i < bytes; ++i) d[i] = rotated[i];
}

template <typename T>
void fillWith(void* dst, T value, int count) {
  if (count <= 0) return;
  std::uint8_t pattern[8];
  // sizeof(T) must divide 8; a 16-bit value is laid down four times.
  for (std::size_t i = 0; i < 8; i += sizeof(T)) std::memcpy(pattern + i, &value, sizeof(T));
  fillPattern(static_cast<std::uint8_t*>(dst), pattern,
              static_cast<std::size_t>(count) * sizeof(T));
}

void copyWith(void* dst, const void* src, int count, std::size_t size) {
  // Must precede the cast to size_t, which would make a negative count a huge length.
  if (count <= 0) return;
  copyBytes(static_cast<std::uint8_t*>(dst), static_cast<const std::uint8_t*>(src),
            static_cast<std::size_t>(count) * size);
}

}  // namespace

void copyPixels8(void* dst, const void* src, int count) {
  auto* d = static_cast<std::uint8_t*>(dst);
  const auto* s = static_cast<const std::uint8_t*>(src);
  // Runs of one to eight pixels, unrolled.
  switch (count) {
    case 8: d[7] = s[7]; [[fallthrough]];
    case 7: d[6] = s[6]; [[fallthrough]];
    case 6: d[5] = s[5]; [[fallthrough]];
    case 5: d[4] = s[4]; [[fallthrough]];
    case 4: d[3] = s[3]; [[fallthrough]];
    case 3: d[2] = s[2]; [[fallthrough]];
    case 2: d[1] = s[1]; [[fallthrough]];
    case 1: d[0] = s[0]; return;
    // Takes counts above 8, and those of 0 or less, which copyWith ignores.
    default: copyWith(dst, src, count, 1);
  }
}

void fillPixels8(void* dst, std::uint8_t value, int count) { fillWith(dst, value, count); }
void copyPixels16(void* dst, const void* src, int count) { copyWith(dst, src, count, 2); }
void fillPixels16(void* dst, std::uint16_t value, int count) { fillWith(dst, value, count); }
void copyPixels32(void* dst, const void* src, int count) { copyWith(dst, src, count, 4); }
void fillPixels32(void* dst, std::uint32_t value, int count) { fillWith(dst, value, count); }
void fillPixels64(void* dst, std::uint64_t value, int count) { fillWith(dst, value, count); }
