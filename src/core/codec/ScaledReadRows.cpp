#include "core/codec/ScaledReadRows.h"

#include "oxel/Geometry.h"
#include "oxel/RowProviderInterface.h"

namespace Oxel {

RowProviderInterface* transformScaledReadRows(RowProviderInterface* rows, const Size& target,
                                              int, int orientation) {
  if (!rows) return nullptr;
  Size size;
  rows->getSize(size);
  if (size == target && orientation == 0) return rows;
  delete rows;
  return nullptr;
}

}  // namespace Oxel
