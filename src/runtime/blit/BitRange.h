#pragma once

#include <cstdint>

// Helpers of 1-bit rows, packed most significant bit first: pixel x lies in
// byte x / 8 under the mask 0x80 >> (x % 8). Positions and counts are in bits.

inline int getBit(const std::uint8_t* row, int position) {
  return row[position >> 3] >> (7 - (position & 7)) & 1;
}

inline void putBit(std::uint8_t* row, int position, int value) {
  const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (position & 7));
  if (value) {
    row[position >> 3] |= mask;
  } else {
    row[position >> 3] &= static_cast<std::uint8_t>(~mask);
  }
}

// Length of the run of equal bits that starts at position and ends at limit
// at the latest; the run's bit goes to bitValue and position moves to the
// run's end. Reads no byte at or past bit limit. 0 when position >= limit.
int countEqualBits(const std::uint8_t* row, int& position, int& bitValue, int limit);

// Sets (value not 0) or clears count bits from start.
void setBitRange(std::uint8_t* row, int value, int start, int count);

// Copies count bits from src at srcBit to dst at dstBit.
void copyBits(std::uint8_t* dst, int dstBit, const std::uint8_t* src, int srcBit, int count);

// ORs count bits from src at srcBit into dst at dstBit.
void orBits(std::uint8_t* dst, int dstBit, const std::uint8_t* src, int srcBit, int count);
