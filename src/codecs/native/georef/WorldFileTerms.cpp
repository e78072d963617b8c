#include "codecs/native/georef/WorldFileTerms.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "oxel/Vector2d.h"
#include "platform/CLocaleNumbers.h"

namespace {

// Start of the line after the one at pos: past the first LF at or after pos,
// or past the first CR when there is no LF, then past every CR and LF. Null
// when there is neither.
const char* nextLine(const char* pos) {
  const char* p = std::strchr(pos, '\n');
  if (!p) p = std::strchr(pos, '\r');
  if (!p) return nullptr;
  ++p;
  while (*p == '\r' || *p == '\n') ++p;
  return p;
}

}  // namespace

bool WorldFileTerms::parse(const char* text, WorldFileTerms& out) {
  if (!text) return false;
  double values[6];
  const char* line = text;
  for (int i = 0; i < 6; ++i) {
    if (i > 0) {
      line = nextLine(line);
      if (!line) return false;
    }
    if (!Platform::scanDouble(line, values[i], nullptr) || !std::isfinite(values[i]))
      return false;
  }
  out.a = values[0];
  out.d = values[1];
  out.b = values[2];
  out.e = values[3];
  out.c = values[4];
  out.f = values[5];
  return true;
}

bool WorldFileTerms::toPlacement(int rows, int columns, CorrelationPlacement& out) const {
  if (rows <= 0 || columns <= 0) return false;
  double bb = b;
  // A b term whose sign disagrees with d's is taken with d's sign.
  if (bb != 0.0 && d != 0.0 && (bb < 0.0) != (d < 0.0)) bb = -bb;
  const auto mapX = [&](double col, double row) { return a * col + bb * row + c; };
  const auto mapY = [&](double col, double row) { return d * col + e * row + f; };
  const double lowerRow = rows - 0.5;
  const double lx = mapX(-0.5, lowerRow), ly = mapY(-0.5, lowerRow);
  const double rx = mapX(columns - 0.5, lowerRow), ry = mapY(columns - 0.5, lowerRow);
  const double ux = mapX(-0.5, -0.5), uy = mapY(-0.5, -0.5);

  const double alongX = rx - lx, alongY = ry - ly;
  const double bottomLength = std::sqrt(alongX * alongX + alongY * alongY);
  const double sideLength = std::sqrt((ux - lx) * (ux - lx) + (uy - ly) * (uy - ly));

  if (!(bottomLength > 0.0) || !(sideLength > 0.0)) return false;
  // The angle between the bottom edge and (1, 0), counter-clockwise.
  double angle = Oxel::Vector2d(alongX, alongY).getAngleBetween(Oxel::Vector2d(1.0, 0.0));
  if (alongY < 0.0) angle = 2.0 * std::numbers::pi - angle;

  CorrelationPlacement p;
  p.originX = lx;
  p.originY = ly;
  p.scaleX = 1.0;
  p.scaleY = 1.0;
  p.pixelSizeX = bottomLength / columns;
  p.pixelSizeY = sideLength / rows;
  p.rotation = angle;
  if (!p.isFinite() || !(p.pixelSizeX > 0.0) || !(p.pixelSizeY > 0.0)) return false;
  out = p;
  return true;
}

WorldFileTerms WorldFileTerms::fromPlacement(const CorrelationPlacement& placement, int rows) {
  const double sx = placement.scaleX * placement.pixelSizeX;
  const double sy = placement.scaleY * placement.pixelSizeY;
  const double t = placement.rotation;
  WorldFileTerms w;
  w.a = std::cos(t) * sx;
  w.d = std::sin(t) * sx;
  w.b = std::sin(t) * sy;
  w.e = -std::cos(t) * sy;
  w.c = placement.originX + 0.5 * w.a - w.b * (rows - 0.5);
  w.f = placement.originY + 0.5 * w.d - w.e * (rows - 0.5);
  return w;
}

std::string WorldFileTerms::format() const {
  std::string text;
  for (double v : {a, d, b, e, c, f}) {
    text += Platform::formatFixed(v, 37, 14);
    text += "\r\n";
  }
  return text;
}
