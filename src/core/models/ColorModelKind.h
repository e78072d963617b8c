#pragma once

#include "oxel/ColorModelInterface.h"
#include "oxel/DataModel.h"

namespace Oxel {

// The model type of a colour model, read through its DataModel side; -1 when
// the object has none.
inline int colorModelKind(const ColorModelInterface* model) {
  const auto* data = dynamic_cast<const DataModel*>(model);
  return data ? static_cast<int>(data->getDataModelType()) : -1;
}

}  // namespace Oxel
