/*
 * Translates between EPSG unit codes and the library's own, and finds a coordinate system's unit
 * by binary search in the built-in tables.
 */
#include "codecs/tiff/geotiff/GeoTiffUnits.h"

#include <algorithm>

namespace {

// The rows must be sorted by ascending code. A negative code is refused first, since the unsigned
// cast would turn it into a large one.
int find(const EpsgUnitRow* rows, std::size_t count, int code) {
  if (code < 0) return 0;
  const EpsgUnitRow* end = rows + count;
  const EpsgUnitRow* at = std::lower_bound(
      rows, end, static_cast<std::uint32_t>(code),
      [](const EpsgUnitRow& row, std::uint32_t value) { return row.code < value; });
  return at != end && at->code == static_cast<std::uint32_t>(code) ? at->unit : 0;
}

}  // namespace

int epsgUnitToUnitCode(int epsgUnit) {
  switch (epsgUnit) {
    case 9001: return 4;
    case 9002: return 7;
    case 9003: return 8;
    // These share 7 with 9002, so a round trip is not exact: 9005 becomes 7, then 9002.
    case 9004: case 9005: case 9006: return 7;
    case 9101: return 23;
    case 9102: return 25;
    case 9104: return 24;
    default: return 0;
  }
}

int unitCodeToEpsgUnit(int unitCode) {
  switch (unitCode) {
    // 32767 is GeoTIFF's user-defined code.
    case 0: return 32767;
    case 4: return 9001;
    case 7: return 9002;
    case 8: return 9003;
    case 23: return 9101;
    case 24: return 9104;
    case 25: return 9102;
    default: return 0;
  }
}

bool isProjectedCsCode(int code) {
  return (code >= 2000 && code <= 3999) || (code >= 20000 && code <= 32766);
}

int projectedCsUnit(int code) { return find(kProjectedUnitRows, kProjectedUnitRowsCount, code); }

int geographicCsUnit(int code) {
  return find(kGeographicUnitRows, kGeographicUnitRowsCount, code);
}
