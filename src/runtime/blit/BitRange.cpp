/*
 * Moves, fills and measures runs of bits in packed rows, doing partial bytes through masks and
 * whole bytes in bulk. copyBits and orBits share one template, moveBits, which takes a byte-wise
 * path when both positions are aligned and otherwise steps through the destination one byte at a
 * time. Bits of a destination byte outside the requested range keep their values throughout.
 */
#include "runtime/blit/BitRange.h"

#include <cstring>

namespace {

// Mask of bit positions first .. first + n - 1 of one byte (n >= 1, first + n <= 8).
inline std::uint8_t spanMask(int first, int n) {
  // For first 2 and n 3 this is 0x3F & ~0x07 = 0x38, the bits at positions 2, 3 and 4.
  return static_cast<std::uint8_t>((0xFF >> first) & ~(0xFF >> (first + n)));
}

// The n bits (1 <= n <= 8) of src from bit position, in the top n bits of
// the result; the second byte is read only when the bits reach into it.
inline std::uint8_t fetchBits(const std::uint8_t* src, int position, int n) {
  const int offset = position & 7;
  unsigned window = static_cast<unsigned>(src[position >> 3]) << 8;
  // Position 5 with n 6 needs bits 5 to 10, so the next byte is joined in. Skipping it otherwise
  // avoids reading past the end of a row.
  if (offset + n > 8) window |= src[(position >> 3) + 1];
  return static_cast<std::uint8_t>(window << offset >> 8);
}

template <bool orInto>
void moveBits(std::uint8_t* dst, int dstBit, const std::uint8_t* src, int srcBit, int count) {
  if (count <= 0) return;
  // The OR has its low three bits clear only when both positions are multiples of 8.
  if (((dstBit | srcBit) & 7) == 0) {
    std::uint8_t* d = dst + (dstBit >> 3);
    const std::uint8_t* s = src + (srcBit >> 3);
    const int whole = count >> 3;
    if constexpr (orInto) {
      for (int i = 0; i < whole; ++i) d[i] |= s[i];
    } else {
      std::memmove(d, s, static_cast<std::size_t>(whole));
    }
    const int rest = count & 7;
    if (rest) {
      // The last 1 to 7 bits are merged under a mask, so the rest of that byte survives.
      const std::uint8_t mask = spanMask(0, rest);
      d[whole] = orInto ? static_cast<std::uint8_t>(d[whole] | (s[whole] & mask))
                        : static_cast<std::uint8_t>((d[whole] & ~mask) | (s[whole] & mask));
    }
    return;
  }
  while (count > 0) {
    const int offset = dstBit & 7;
    // Stops at the end of the destination byte: dstBit 13 with count 10 takes 3 bits, then 7 from
    // the next byte.
    const int n = count < 8 - offset ? count : 8 - offset;
    // The fetched bits are top-aligned and may trail stray source bits; the shift lines them up
    // with the destination and the mask drops the strays.
    const std::uint8_t bits = static_cast<std::uint8_t>(fetchBits(src, srcBit, n) >> offset);
    const std::uint8_t mask = spanMask(offset, n);
    std::uint8_t& d = dst[dstBit >> 3];
    d = orInto ? static_cast<std::uint8_t>(d | (bits & mask))
               : static_cast<std::uint8_t>((d & ~mask) | (bits & mask));
    dstBit += n;
    srcBit += n;
    count -= n;
  }
}

}  // namespace

int countEqualBits(const std::uint8_t* row, int& position, int& bitValue, int limit) {
  const int start = position;
  // On this path neither position nor bitValue is changed.
  if (start < 0 || start >= limit) return 0;
  const int bit = getBit(row, start);
  bitValue = bit;
  int p = start + 1;
  while (p < limit && (p & 7) != 0 && getBit(row, p) == bit) ++p;
  if (p < limit && (p & 7) == 0) {
    // Whole words, then whole bytes, of the run's bit.
    const std::uint8_t fillByte = bit ? 0xFF : 0x00;
    const std::uint32_t fillWord = bit ? 0xFFFFFFFFu : 0u;
    for (;;) {
      if (p + 32 <= limit) {
        std::uint32_t word;
        // memcpy allows any alignment, and byte order does not matter because all four bytes of
        // fillWord are equal.
        std::memcpy(&word, row + (p >> 3), 4);
        if (word == fillWord) {
          p += 32;
          continue;
        }
      }
      // Also tried after a failed word test, so up to three more matching bytes are skipped before
      // the bit loop finishes the run.
      if (p + 8 <= limit && row[p >> 3] == fillByte) {
        p += 8;
        continue;
      }
      break;
    }
    while (p < limit && getBit(row, p) == bit) ++p;
  }
  position = p;
  return p - start;
}

void setBitRange(std::uint8_t* row, int value, int start, int count) {
  if (count <= 0) return;
  std::uint8_t* p = row + (start >> 3);
  const int offset = start & 7;
  const std::uint8_t fillByte = value ? 0xFF : 0x00;
  // A range inside one byte needs a single mask, since the head step below assumes that the range
  // runs to the byte's end.
  if (offset + count <= 8) {
    const std::uint8_t mask = spanMask(offset, count);
    *p = static_cast<std::uint8_t>(value ? *p | mask : *p & ~mask);
    return;
  }
  if (offset) {
    const std::uint8_t mask = spanMask(offset, 8 - offset);
    *p = static_cast<std::uint8_t>(value ? *p | mask : *p & ~mask);
    ++p;
    // Start 5 with count 14 sets 3 bits here and leaves 11: one whole byte by memset, then 3 bits
    // under mask 0xE0.
    count -= 8 - offset;
  }
  std::memset(p, fillByte, static_cast<std::size_t>(count >> 3));
  p += count >> 3;
  // Without this test an aligned end would still touch the byte after the range.
  if (count & 7) {
    const std::uint8_t mask = spanMask(0, count & 7);
    *p = static_cast<std::uint8_t>(value ? *p | mask : *p & ~mask);
  }
}

void copyBits(std::uint8_t* dst, int dstBit, const std::uint8_t* src, int srcBit, int count) {
  moveBits<false>(dst, dstBit, src, srcBit, count);
}

void orBits(std::uint8_t* dst, int dstBit, const std::uint8_t* src, int srcBit, int count) {
  moveBits<true>(dst, dstBit, src, srcBit, count);
}
