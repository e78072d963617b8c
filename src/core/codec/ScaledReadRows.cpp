#include "core/codec/ScaledReadRows.h"

#include "oxel/Geometry.h"
#include "oxel/RowProviderInterface.h"
#include "transforms/CreateResampler.h"
#include "transforms/Scale.h"

namespace Oxel {

RowProviderInterface* transformScaledReadRows(RowProviderInterface* rows, const Size& target,
                                              int kernel, int orientation) {
  if (!rows) return nullptr;
  if (orientation != 0) {
    delete rows;
    return nullptr;
  }
  Size size;
  rows->getSize(size);
  if (size == target) return rows;
  const int wanted[2] = {target.width, target.height};
  RowProviderInterface* scaled =
      kernel == ResampleKernelNone
          ? createScale(rows, target)
          : createResampler(rows, wanted, static_cast<ResampleKernel>(kernel), true, false);
  if (scaled && !scaled->isValid()) {
    delete scaled;
    return nullptr;
  }
  return scaled;
}

}  // namespace Oxel
