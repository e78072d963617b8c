#pragma once

#include "oxel/Export.h"

namespace Oxel {

// Told by a tiled image of every tile written.
class OXEL_API ImageReactorInterface {
 public:
  virtual ~ImageReactorInterface();
  virtual void tileModified(int tileRow, int tileColumn) = 0;
};

}  // namespace Oxel
