#pragma once

#include <cstdint>
#include <random>
#include <vector>

// 1-bit rows as one int per pixel, packed most significant bit first.
using Bits = std::vector<int>;
using Bytes = std::vector<std::uint8_t>;

inline Bytes pack(const Bits& bits) {
  Bytes bytes((bits.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (bits[i]) bytes[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
  }
  return bytes;
}

inline Bits unpack(const Bytes& bytes, std::size_t count) {
  Bits bits(count);
  for (std::size_t i = 0; i < count; ++i) bits[i] = bytes[i / 8] >> (7 - i % 8) & 1;
  return bits;
}

// Random bits in runs of random length, so that whole bytes and words occur.
inline Bits randomRuns(std::mt19937& random, std::size_t count) {
  Bits bits;
  int bit = static_cast<int>(random() & 1);
  while (bits.size() < count) {
    const std::size_t run = 1 + random() % 40;
    for (std::size_t i = 0; i < run && bits.size() < count; ++i) bits.push_back(bit);
    bit ^= 1;
  }
  return bits;
}
