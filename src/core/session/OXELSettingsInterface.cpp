/*
 * Defines the defaulted destructors of both settings interfaces out of line.
 */
#include "oxel/OXELSettingsInterface.h"

#include "oxel/OXELSettingsInterfaceEx.h"

namespace Oxel {

OXELSettingsInterface::~OXELSettingsInterface() = default;
OXELSettingsInterfaceEx::~OXELSettingsInterfaceEx() = default;

}  // namespace Oxel
