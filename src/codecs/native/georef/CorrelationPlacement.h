#pragma once

// The placement values a side file yields, before they are set on a
// correlation: the lower-left outer corner, scale, pixel size and rotation
// (radians, counter-clockwise).
struct CorrelationPlacement {
  double originX = 0.0;
  double originY = 0.0;
  double scaleX = 1.0;
  double scaleY = 1.0;
  double pixelSizeX = 1.0;
  double pixelSizeY = 1.0;
  double rotation = 0.0;

  // Every value is a finite number.
  bool isFinite() const;
};
