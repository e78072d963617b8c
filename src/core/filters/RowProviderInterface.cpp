/*
 * Gives the interface's virtual destructor its single out-of-line definition.
 */
#include "oxel/RowProviderInterface.h"

namespace Oxel {

RowProviderInterface::~RowProviderInterface() = default;

}  // namespace Oxel
