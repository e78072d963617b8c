/*
 * Defines the interface's destructor out of line, which derived models need in order to link.
 */
#include "oxel/ColorModelInterface.h"

namespace Oxel {

ColorModelInterface::~ColorModelInterface() = default;

}  // namespace Oxel
