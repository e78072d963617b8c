#pragma once

#include <cstddef>
#include <cstdint>

// EPSG units of measure and the library's correlation unit codes, and the
// built-in unit tables of EPSG coordinate systems.

struct EpsgUnitRow {
  std::uint32_t code;
  std::uint16_t unit;
  std::uint16_t reserved;
};

// Sorted by code (EpsgUnitTables.cpp, generated).
extern const EpsgUnitRow kProjectedUnitRows[];
extern const std::size_t kProjectedUnitRowsCount;
extern const EpsgUnitRow kGeographicUnitRows[];
extern const std::size_t kGeographicUnitRowsCount;

// 9001 -> 4, 9002 -> 7, 9003 -> 8, 9004 to 9006 -> 7, 9101 -> 23,
// 9102 -> 25, 9104 -> 24, anything else 0.
int epsgUnitToUnitCode(int epsgUnit);
// 0 -> 32767, 4 -> 9001, 7 -> 9002, 8 -> 9003, 23 -> 9101, 24 -> 9104,
// 25 -> 9102, anything else 0.
int unitCodeToEpsgUnit(int unitCode);
// 2000 to 3999 and 20000 to 32766.
bool isProjectedCsCode(int code);
// The unit of a coordinate system in a built-in table; 0 when it has no row.
int projectedCsUnit(int code);
int geographicCsUnit(int code);
