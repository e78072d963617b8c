#include "core/codec/ScaledReadRows.h"

#include <cstdint>

#include "oxel/Exceptions.h"
#include "oxel/Geometry.h"
#include "oxel/RowProviderInterface.h"
#include "transforms/CreateResampler.h"
#include "transforms/ReorientFilter.h"

namespace Oxel {

RowProviderInterface* transformScaledReadRows(RowProviderInterface* rows, const Size& target,
                                              int kernel, int orientation) {
  if (!rows) return nullptr;
  Size size;
  rows->getSize(size);
  RowProviderInterface* scaled = rows;
  if (!(size == target)) {
    const int wanted[2] = {target.width, target.height};
    scaled = createResampler(rows, wanted, static_cast<ResampleKernel>(kernel), true, false);
    if (scaled && !scaled->isValid()) {
      delete scaled;
      return nullptr;
    }
  }
  if (orientation == 0 || !scaled) return scaled;
  // The turn is built in a temporary image of the scaled size.
  if (static_cast<std::int64_t>(target.width) * target.height > kMaxReorientedPixels) {
    delete scaled;
    return nullptr;
  }
  ReorientFilter* turned = nullptr;
  try {
    turned = new ReorientFilter(scaled, static_cast<OrientationCode>(orientation));
  } catch (OXELException* e) {
    // No temporary image (no page volume, or no room): no chain. The filter
    // has deleted its input.
    CaughtException owned(e);
    return nullptr;
  }
  if (!turned->isValid()) {
    delete turned;
    return nullptr;
  }
  return turned;
}

}  // namespace Oxel
