/*
 * Turns the text of a control-point file into an image placement. parse cuts the text into lines,
 * skips comments and headings, and has scanLine read each remaining line as a world position and a
 * pixel position; toPlacement then derives the pixels per world unit of each axis from the stored
 * points and works out the origin. parse must run first, and since it succeeds even when no line
 * held a point, an empty list is refused only in toPlacement.
 */
#include "codecs/native/georef/TabControlPoints.h"

#include <cmath>
#include <limits>
#include <string>

#include "platform/CLocaleNumbers.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool isSpace(char c) { return isBlank(c) || c == '\n' || c == '\r'; }

// A small scanner that follows the scanf rules for the two point formats:
// white space in the format skips any white space; other characters must
// match; each conversion skips white space first.
class PointScanner {
 public:
  explicit PointScanner(const char* text) : p_(text) {}
  void skipSpace() {
    while (isSpace(*p_)) ++p_;
  }
  bool literal(char c) {
    if (*p_ != c) return false;
    ++p_;
    return true;
  }
  bool number(double& v) { return Platform::scanDouble(p_, v, &p_); }
  bool integer(std::int64_t& v) { return Platform::scanLong(p_, v, &p_); }

 private:
  const char* p_;
};

// NotAPoint only skips the line, while OutOfRange makes parse drop every point and fail.
enum class ScanResult { NotAPoint, Point, OutOfRange };

// "( %lf , %lf ) ( %ld , %ld ) " when integral, else "( %lf , %lf ) ( %lf , %lf ) ".
template <class Pixel, class Read>
int scanPoint(const char* line, double world[2], Pixel pixel[2], Read read) {
  PointScanner s(line);
  int assigned = 0;
  if (!s.literal('(')) return assigned;
  s.skipSpace();
  if (!s.number(world[0])) return assigned;
  ++assigned;
  s.skipSpace();
  if (!s.literal(',')) return assigned;
  s.skipSpace();
  if (!s.number(world[1])) return assigned;
  ++assigned;
  s.skipSpace();
  if (!s.literal(')')) return assigned;
  s.skipSpace();
  if (!s.literal('(')) return assigned;
  s.skipSpace();
  if (!read(s, pixel[0])) return assigned;
  ++assigned;
  s.skipSpace();
  if (!s.literal(',')) return assigned;
  s.skipSpace();
  if (!read(s, pixel[1])) return assigned;
  // The fourth value completes a point; the closing ')' after it is not looked at.
  return ++assigned;
}

bool fitsPixelRange(double v) {
  // The bounds lie one beyond the 32-bit range because the value is truncated afterwards:
  // 2147483647.9 still becomes 2147483647.
  return std::isfinite(v) && v > -2147483649.0 && v < 2147483648.0;
}

ScanResult scanLine(const char* line, TabControlPoint& out) {
  double world[2];
  std::int64_t whole[2];
  double fractional[2];
  const auto readLong = [](PointScanner& s, std::int64_t& v) { return s.integer(v); };
  const auto readDouble = [](PointScanner& s, double& v) { return s.number(v); };
  double px, py;
  // Whole pixels are tried first. For a pixel pair ( 3.7 , 8 ) that pass stops at the '.' with 3
  // values assigned, so the line is scanned again with doubles and gives pixel (3, 8).
  if (scanPoint(line, world, whole, readLong) == 4) {
    px = static_cast<double>(whole[0]);
    py = static_cast<double>(whole[1]);
    if (whole[0] < std::numeric_limits<std::int32_t>::min() ||
        whole[0] > std::numeric_limits<std::int32_t>::max() ||
        whole[1] < std::numeric_limits<std::int32_t>::min() ||
        whole[1] > std::numeric_limits<std::int32_t>::max())
      return ScanResult::OutOfRange;
  } else if (scanPoint(line, world, fractional, readDouble) == 4) {
    if (!fitsPixelRange(fractional[0]) || !fitsPixelRange(fractional[1]))
      return ScanResult::OutOfRange;
    px = std::trunc(fractional[0]);
    py = std::trunc(fractional[1]);
  } else {
    return ScanResult::NotAPoint;
  }
  if (!std::isfinite(world[0]) || !std::isfinite(world[1])) return ScanResult::OutOfRange;
  out.worldX = world[0];
  out.worldY = world[1];
  out.pixelX = static_cast<std::int32_t>(px);
  out.pixelY = static_cast<std::int32_t>(py);
  return ScanResult::Point;
}

bool startsWithTypeWord(const char* line) {
  static const char word[] = "type";
  for (int i = 0; i < 4; ++i) {
    const char c = line[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != word[i]) return false;
  }
  return true;
}

// Pixels per world unit along one axis, from the running sums over
// consecutive points.
template <class Pixel, class World>
double ratio(const std::vector<TabControlPoint>& points, double seed, Pixel pixel, World world) {
  double r = seed;
  std::int64_t sumPixels = 0;
  double sumWorld = 0.0;
  for (std::size_t k = 1; k < points.size(); ++k) {
    // The sums telescope to the distance from the first point, so the last point that differs from
    // it in both terms decides: pixels 0, 100, 200 at world 10, 20, 30 give 200 / 20 = 10. When
    // none does, as with a single point, the seed is the answer. Widening to 64 bits first keeps
    // the difference from overflowing.
    sumPixels += static_cast<std::int64_t>(pixel(points[k])) - pixel(points[k - 1]);
    sumWorld += world(points[k]) - world(points[k - 1]);
    if (sumWorld != 0.0 && sumPixels != 0) r = static_cast<double>(sumPixels) / sumWorld;
  }
  return r;
}

}  // namespace

bool TabControlPoints::parse(const char* text) {
  points_.clear();
  if (!text) return false;
  const char* p = text;
  std::string line;
  while (*p) {
    const char* end = p;
    while (*end && *end != '\n') ++end;
    line.clear();
    for (const char* q = p; q < end; ++q)
      if (*q != '\r') line.push_back(*q);
    p = *end ? end + 1 : end;

    const char* start = line.c_str();
    while (isBlank(*start)) ++start;
    if (!*start || *start == '!' || startsWithTypeWord(start)) continue;
    // Points past the limit are ignored unscanned, so an out-of-range one there does not fail the
    // parse.
    if (points_.size() >= kMaxPoints) continue;
    TabControlPoint point;
    switch (scanLine(start, point)) {
      case ScanResult::Point:
        points_.push_back(point);
        break;
      case ScanResult::OutOfRange:
        points_.clear();
        return false;
      case ScanResult::NotAPoint:
        break;
    }
  }
  return true;
}

bool TabControlPoints::toPlacement(int rows, double heldPixelSizeX, double heldPixelSizeY,
                                   CorrelationPlacement& out) const {
  if (points_.empty()) return false;
  const double rx = ratio(
      points_, heldPixelSizeX, [](const TabControlPoint& p) { return p.pixelX; },
      [](const TabControlPoint& p) { return p.worldX; });
  const double ry = ratio(
      points_, heldPixelSizeY, [](const TabControlPoint& p) { return p.pixelY; },
      [](const TabControlPoint& p) { return p.worldY; });

  // The origin divides by both ratios.
  if (rx == 0.0 || ry == 0.0) return false;
  const TabControlPoint& first = points_.front();
  // World x of pixel column 0: extrapolated from the first point unless a point lies on that
  // column.
  double x0 = first.worldX - first.pixelX / rx;
  for (const TabControlPoint& p : points_)
    if (p.pixelX == 0) {
      x0 = p.worldX;
      break;
    }
  double y0 = first.worldY - first.pixelY / ry;
  for (const TabControlPoint& p : points_)
    if (p.pixelY == 0) {
      y0 = p.worldY;
      break;
    }

  CorrelationPlacement placement;
  // Shifts by half a pixel from column 0, and in y to half a pixel beyond the last row. With rows
  // 100, ry -10 and y0 50, origin y is 50 + 99.5 / -10 = 40.05.
  placement.originX = x0 - 0.5 / rx;
  placement.originY = y0 + (rows - 0.5) / ry;
  // A ratio is negative when pixels and world run in opposite directions, yet the sizes must stay
  // positive.
  placement.pixelSizeX = 1.0 / std::fabs(rx);
  placement.pixelSizeY = 1.0 / std::fabs(ry);
  placement.rotation = 0.0;
  placement.scaleX = 1.0;
  placement.scaleY = 1.0;
  if (!placement.isFinite()) return false;
  out = placement;
  return true;
}
