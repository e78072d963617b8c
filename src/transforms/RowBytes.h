#pragma once

#include "oxel/PixelTypes.h"

namespace Oxel {

// Row bytes of width pixels, padded to 8 bytes like every row, 128-bit
// pixels included (16 bytes each); 0 for widths of 0 or below and rows too
// large for the int range.
inline int rowBytesOf(int width, DataType type) {
  if (width <= 0) return 0;
  if (type != DataType128Bit) return rowBytesForDataType(width, type);
  const long long bytes = static_cast<long long>(width) * 16;
  return bytes > 0x7FFFFFF8LL ? 0 : static_cast<int>(bytes);
}

}  // namespace Oxel
