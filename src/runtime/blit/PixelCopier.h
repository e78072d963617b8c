#pragma once

#include "oxel/PixelTypes.h"

namespace Oxel {

// Copies and fills runs of pixels of one size. Indexes and counts are in pixels.
class PixelCopier {
 public:
  virtual ~PixelCopier();
  virtual void copy(void* dst, int dstIndex, const void* src, int srcIndex, int count) = 0;
  virtual void fill(void* dst, int dstIndex, PixelValue value, int count) = 0;
};

}  // namespace Oxel
