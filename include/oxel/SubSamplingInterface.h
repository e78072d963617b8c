#pragma once

#include "oxel/Export.h"

struct Size;

namespace Oxel {

// Optional mix-in of a read frame that can deliver itself at reduced sizes.
// Found by dynamic_cast.
class OXEL_API SubSamplingInterface {
 public:
  virtual ~SubSamplingInterface();
  // False: the frame cannot deliver a reduced size. Otherwise achievable is
  // the size the frame can deliver closest to wanted and toRequest the size to
  // ask of its sub-sampling iterator.
  virtual bool getSubSampledSize(const Size* full, const Size* wanted, Size* achievable,
                                 Size* toRequest) = 0;
};

}  // namespace Oxel
