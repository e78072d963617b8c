#pragma once

#include "oxel/Export.h"

// A point of three doubles. Correlation origins use z = 0; the GeoTIFF
// utilities use pairs of them as tie points.
struct OXEL_API Point3d {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  Point3d() = default;
  Point3d(double px, double py, double pz) : x(px), y(py), z(pz) {}
};
