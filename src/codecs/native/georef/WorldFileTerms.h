#pragma once

// The six terms of a world file, in file order a, d, b, e, c, f, of the
// mapping from pixel centres (col, row) to world coordinates:
//   x = a * col + b * row + c,  y = d * col + e * row + f.

#include <cstddef>
#include <string>

#include "codecs/native/georef/CorrelationPlacement.h"

struct WorldFileTerms {
  double a = 0.0, d = 0.0, b = 0.0, e = 0.0, c = 0.0, f = 0.0;

  // Parses a NUL-terminated text: one number at the start of each of six
  // lines. False when a line is missing or a value does not convert to a
  // finite number.
  static bool parse(const char* text, WorldFileTerms& out);

  // The placement of an image of rows x columns pixels; false for an empty
  // image or a mapping that gives no usable pixel size.
  bool toPlacement(int rows, int columns, CorrelationPlacement& out) const;

  // The terms that place an image of the given rows as the placement says.
  static WorldFileTerms fromPlacement(const CorrelationPlacement& placement, int rows);

  // The file text: each term as "%37.14lf" followed by CR LF.
  std::string format() const;
};
