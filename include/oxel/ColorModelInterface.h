#pragma once

#include "oxel/Export.h"

namespace Oxel {

class RowProviderInterface;

// The colour side of a model: which other models it converts to and from,
// and the row filters that do it. The other model's kind is read through its
// DataModel side.
//
// createConverterTo and createConverterFrom take ownership of input: the
// result is either the input itself (no conversion needed) or a converter
// that owns it.
class OXEL_API ColorModelInterface {
 public:
  virtual ~ColorModelInterface();
  virtual bool canConvertTo(const ColorModelInterface* target) const = 0;
  virtual RowProviderInterface* createConverterTo(const ColorModelInterface* target,
                                                  RowProviderInterface* input) const = 0;
  virtual bool canConvertFrom(const ColorModelInterface* source) const = 0;
  virtual RowProviderInterface* createConverterFrom(const ColorModelInterface* source,
                                                    RowProviderInterface* input) const = 0;
};

}  // namespace Oxel
