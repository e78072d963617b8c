#include "codecs/native/georef/HeaderRecordScrambling.h"

#include <cstring>

namespace {

// The two constants of the format: bits rotated left within each byte, and
// the number of positions every byte moves towards the record's end (cyclically).
constexpr unsigned kBitRotation = 3;
constexpr std::size_t kByteShift = 77;
constexpr std::size_t kSize = RasterHeaderRecord::kBytes;

std::uint8_t rotateLeft(std::uint8_t v, unsigned n) {
  return static_cast<std::uint8_t>((v << n) | (v >> (8 - n)));
}

}  // namespace

void scrambleHeaderRecord(std::uint8_t record[kSize]) {
  std::uint8_t plain[kSize];
  std::memcpy(plain, record, kSize);
  for (std::size_t i = 0; i < kSize; ++i)
    record[(i + kByteShift) % kSize] = rotateLeft(plain[i], kBitRotation);
}

void unscrambleHeaderRecord(std::uint8_t record[kSize]) {
  std::uint8_t scrambled[kSize];
  std::memcpy(scrambled, record, kSize);
  for (std::size_t i = 0; i < kSize; ++i)
    record[i] = rotateLeft(scrambled[(i + kByteShift) % kSize], 8 - kBitRotation);
}
