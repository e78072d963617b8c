#pragma once

// Control points of a MapInfo .tab file: lines "(x, y) (col, row)" pairing
// world coordinates with the pixel centre they fall on.

#include <cstdint>
#include <vector>

#include "codecs/native/georef/CorrelationPlacement.h"

struct TabControlPoint {
  double worldX = 0.0;
  double worldY = 0.0;
  std::int32_t pixelX = 0;
  std::int32_t pixelY = 0;
};

class TabControlPoints {
 public:
  static constexpr std::size_t kMaxPoints = 100;

  // Collects the control points of a NUL-terminated text (at most 100; later
  // point lines are ignored). False when a point's values are not finite or a
  // pixel coordinate lies outside the 32-bit range.
  bool parse(const char* text);

  const std::vector<TabControlPoint>& points() const { return points_; }

  // The placement of an image of the given rows; the pixel size already held
  // by the correlation seeds the pixels-per-world-unit ratios. False without
  // points or when the ratios give no finite placement.
  bool toPlacement(int rows, double heldPixelSizeX, double heldPixelSizeY,
                   CorrelationPlacement& out) const;

 private:
  std::vector<TabControlPoint> points_;
};
