/*
 * Tests the seven placement values together; a single infinity or NaN makes the whole placement
 * not finite.
 */
#include "codecs/native/georef/CorrelationPlacement.h"

#include <cmath>

bool CorrelationPlacement::isFinite() const {
  return std::isfinite(originX) && std::isfinite(originY) && std::isfinite(scaleX) &&
         std::isfinite(scaleY) && std::isfinite(pixelSizeX) && std::isfinite(pixelSizeY) &&
         std::isfinite(rotation);
}
