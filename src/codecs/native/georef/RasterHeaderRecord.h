#pragma once

// The 208-byte georeference record of .res files and of RLC and IG4
// trailers, and the placement it gives an image.
//
// Byte layout (little-endian once in the file's byte order):
//   0 byte order, 2 reserved, 4 rows (u16), 6 columns (u16), then from 8 the
//   georeference that RLC image reference records share:
//   +0 origin x, +8 origin y, +16 scale, +24 resolution (pixels per world
//   unit), +32 rotation in degrees (doubles), +40 and +42 reserved,
//   +44 quarter turns (s16), +46 reserved, +48 foreground colour index (u16,
//   low byte used), +50 reserved, +52 reserved (u32), +56 144 reserved bytes.

#include <cstddef>
#include <cstdint>

#include "codecs/native/georef/CorrelationPlacement.h"

struct RasterGeoreference {
  // Bytes of the georeference fields before the 144 reserved bytes.
  static constexpr std::size_t kBytes = 56;

  double originX = 0.0;
  double originY = 0.0;
  double scale = 1.0;
  double resolution = 0.0;
  double rotationDegrees = 0.0;
  std::uint16_t reserved40 = 0xFFFF;
  std::uint16_t reserved42 = 0;
  std::int16_t quarterTurns = 0;
  std::uint16_t reserved46 = 1;
  std::uint16_t foregroundIndex = 0;
  std::uint16_t reserved50 = 0;
  std::uint32_t reserved52 = 0;

  static RasterGeoreference decode(const std::uint8_t bytes[kBytes]);
  void encode(std::uint8_t bytes[kBytes]) const;

  // The doubles are finite numbers.
  bool isFinite() const;

  // The placement of an image of rows x columns pixels: origin (x, y); scale
  // (s, s); pixel size (1/r, 1/r), or (1, 1) for a resolution of 0; rotation
  // degrees * pi / 180 + quarter turns * pi / 2 (the quarter turns only when
  // useQuarterTurns); then the origin moves to the corner that an exact
  // quarter, half or three-quarter turn brings to the lower left.
  CorrelationPlacement toPlacement(int rows, int columns, bool useQuarterTurns) const;
};

struct RasterHeaderRecord {
  static constexpr std::size_t kBytes = 208;

  std::uint16_t byteOrder = 0x4949;
  std::uint16_t reserved2 = 0;
  std::uint16_t rows = 0;
  std::uint16_t columns = 0;
  RasterGeoreference georeference;

  // Reads a plain (unscrambled, little-endian) record. The reserved tail is
  // not kept; encode writes it as zeros.
  static RasterHeaderRecord decode(const std::uint8_t bytes[kBytes]);
  void encode(std::uint8_t bytes[kBytes]) const;
};
