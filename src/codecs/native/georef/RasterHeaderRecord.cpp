/*
 * Converts the georeference and the 208-byte header record around it between bytes and fields, and
 * turns a georeference into an image placement. The record's decode and encode handle the first 8
 * bytes and pass the rest to the georeference's own pair at offset 8, so decode and encode must
 * keep the same offsets. Values are taken as stored: isFinite is a separate test that neither
 * decode nor toPlacement makes.
 */
#include "codecs/native/georef/RasterHeaderRecord.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/LittleEndian.h"

using namespace LittleEndian;

RasterGeoreference RasterGeoreference::decode(const std::uint8_t bytes[kBytes]) {
  RasterGeoreference g;
  g.originX = loadF64(bytes);
  g.originY = loadF64(bytes + 8);
  g.scale = loadF64(bytes + 16);
  g.resolution = loadF64(bytes + 24);
  g.rotationDegrees = loadF64(bytes + 32);
  g.reserved40 = loadU16(bytes + 40);
  g.reserved42 = loadU16(bytes + 42);
  g.quarterTurns = loadI16(bytes + 44);
  g.reserved46 = loadU16(bytes + 46);
  g.foregroundIndex = loadU16(bytes + 48);
  g.reserved50 = loadU16(bytes + 50);
  g.reserved52 = loadU32(bytes + 52);
  return g;
}

void RasterGeoreference::encode(std::uint8_t bytes[kBytes]) const {
  storeF64(bytes, originX);
  storeF64(bytes + 8, originY);
  storeF64(bytes + 16, scale);
  storeF64(bytes + 24, resolution);
  storeF64(bytes + 32, rotationDegrees);
  storeU16(bytes + 40, reserved40);
  storeU16(bytes + 42, reserved42);
  // The cast keeps the bit pattern, so -1 is stored as 0xFFFF and loadI16 reads it back as -1.
  storeU16(bytes + 44, static_cast<std::uint16_t>(quarterTurns));
  storeU16(bytes + 46, reserved46);
  storeU16(bytes + 48, foregroundIndex);
  storeU16(bytes + 50, reserved50);
  storeU32(bytes + 52, reserved52);
}

bool RasterGeoreference::isFinite() const {
  return std::isfinite(originX) && std::isfinite(originY) && std::isfinite(scale) &&
         std::isfinite(resolution) && std::isfinite(rotationDegrees);
}

CorrelationPlacement RasterGeoreference::toPlacement(int rows, int columns,
                                                     bool useQuarterTurns) const {
  constexpr double pi = std::numbers::pi;
  CorrelationPlacement p;
  p.pixelSizeX = p.pixelSizeY = resolution != 0.0 ? 1.0 / resolution : 1.0;
  p.originX = originX;
  p.originY = originY;
  p.scaleX = p.scaleY = scale;
  const int turns = useQuarterTurns ? quarterTurns : 0;
  // Computed exactly so, so that whole turns compare equal to the constants below.
  p.rotation = rotationDegrees * pi / 180.0 + turns * pi / 2.0;
  // Only exact matches move the origin; other angles, or turns of -1 or 4 with no degrees, leave
  // it. With 100 rows, resolution 200 and scale 2, the pixel size is 0.005 and one quarter turn
  // adds 100 * 0.005 * 2 = 1 to origin x.
  if (p.rotation == pi / 2.0) {
    p.originX += rows * p.pixelSizeY * p.scaleY;
  } else if (p.rotation == pi) {
    p.originX += columns * p.pixelSizeX * p.scaleX;
    p.originY += rows * p.pixelSizeY * p.scaleY;
  } else if (p.rotation == 4.71238898038469) {
    p.originY += columns * p.pixelSizeX * p.scaleX;
  }
  return p;
}

RasterHeaderRecord RasterHeaderRecord::decode(const std::uint8_t bytes[kBytes]) {
  RasterHeaderRecord r;
  r.byteOrder = loadU16(bytes);
  r.reserved2 = loadU16(bytes + 2);
  r.rows = loadU16(bytes + 4);
  r.columns = loadU16(bytes + 6);
  r.georeference = RasterGeoreference::decode(bytes + 8);
  return r;
}

void RasterHeaderRecord::encode(std::uint8_t bytes[kBytes]) const {
  // Must come before the fields: it also clears bytes 64 to 207, which no store below reaches.
  std::memset(bytes, 0, kBytes);
  storeU16(bytes, byteOrder);
  storeU16(bytes + 2, reserved2);
  storeU16(bytes + 4, rows);
  storeU16(bytes + 6, columns);
  georeference.encode(bytes + 8);
}
