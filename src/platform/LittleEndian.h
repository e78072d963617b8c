/*
 * Builds each value byte by byte with shifts, so neither the alignment of the pointer nor the byte
 * order of the host matters; the caller must provide enough bytes.
 */
#pragma once

// Loads and stores of little-endian fields at any offset of a byte buffer.

#include <cstdint>
#include <cstring>

namespace LittleEndian {

// The bytes 34 12 (hex) give 0x1234.
inline std::uint16_t loadU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
// Reinterprets the top bit as the sign: FF FF gives -1.
inline std::int16_t loadI16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(loadU16(p));
}
inline std::uint32_t loadU32(const std::uint8_t* p) {
  // Widened before shifting, since a byte of 0x80 or more shifted by 24 would not fit a signed
  // int.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::uint64_t loadU64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(loadU32(p)) | static_cast<std::uint64_t>(loadU32(p + 4)) << 32;
}
inline double loadF64(const std::uint8_t* p) {
  const std::uint64_t bits = loadU64(p);
  double value;
  // Copies the bit pattern; a pointer cast would break the aliasing rules.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline void storeU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void storeU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void storeU64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void storeF64(std::uint8_t* p, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  storeU64(p, bits);
}

}  // namespace LittleEndian
