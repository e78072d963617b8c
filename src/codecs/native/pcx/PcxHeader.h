#pragma once

// The 128-byte header of a PCX file and the layouts the reader delivers.

#include <cstdint>

#include "oxel/CodecTypes.h"
#include "platform/LittleEndian.h"

struct PcxHeader {
  static constexpr int kBytes = 128;
  static constexpr int kTrailerBytes = 769;  // the byte 12 and 256 RGB entries

  std::uint8_t bytes[kBytes] = {};

  int manufacturer() const { return bytes[0]; }
  int version() const { return bytes[1]; }
  int encoding() const { return bytes[2]; }
  int bitsPerPlane() const { return bytes[3]; }
  int planes() const { return bytes[65]; }
  int bitsPerPixel() const { return bitsPerPlane() * planes(); }
  int width() const { return u16(8) - u16(4) + 1; }
  int height() const { return u16(10) - u16(6) + 1; }
  int horizontalDpi() const { return u16(12); }
  int verticalDpi() const { return u16(14); }
  const std::uint8_t* colorMap() const { return bytes + 16; }
  int bytesPerLine() const { return u16(66); }
  int paletteInfo() const { return u16(68); }
  int u16(int at) const { return LittleEndian::loadU16(bytes + at); }

  // Manufacturer 10 and version 0, 2, 3 or 5.
  bool isPcx() const {
    const int v = version();
    return manufacturer() == 10 && (v == 0 || v == 2 || v == 3 || v == 5);
  }
  // A layout a row iterator delivers: 1, 4 or 8 bits in one plane, three
  // planes of 8 bits, or planes of 1 bit.
  bool isDelivered() const {
    const int bits = bitsPerPixel();
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
    if (planes() == 1) return bits != 24;
    return bitsPerPlane() == 1 || (planes() == 3 && bitsPerPlane() == 8);
  }
};
