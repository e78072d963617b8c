/*
 * Provides the state common to the codec properties: kind, value type, access, version, name,
 * description and two flags. Derived constructors assign the fields that identify them, and the
 * getters here read them back, which lets sets and iterators examine a property through the base
 * type.
 */
#include "oxel/FormatCodecPropertyInterface.h"

namespace Oxel {

FormatCodecPropertyInterface::FormatCodecPropertyInterface() = default;
FormatCodecPropertyInterface::FormatCodecPropertyInterface(
    const FormatCodecPropertyInterface& other) = default;
FormatCodecPropertyInterface& FormatCodecPropertyInterface::operator=(
    const FormatCodecPropertyInterface& other) = default;
FormatCodecPropertyInterface::~FormatCodecPropertyInterface() = default;

int FormatCodecPropertyInterface::getKind() const { return kind_; }
int FormatCodecPropertyInterface::getValueType() const { return valueType_; }
bool FormatCodecPropertyInterface::isRequired() const { return required_; }
bool FormatCodecPropertyInterface::dependsOnImageData() const { return dependsOnImageData_; }
// This and getName return references into the property, so they must not outlive it.
const StringBuffer& FormatCodecPropertyInterface::getDescription() const { return description_; }
const StringBuffer& FormatCodecPropertyInterface::getName() const { return name_; }
int FormatCodecPropertyInterface::getAccess() const { return access_; }
int FormatCodecPropertyInterface::getVersion() const { return version_; }

}  // namespace Oxel
