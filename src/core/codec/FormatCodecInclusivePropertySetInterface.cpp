/*
 * Implements property sets that own clones of the properties put into them, with PropertyArray
 * doing the storage work on items_, count_ and capacity_. The exclusive set builds on the
 * inclusive one and adds a selected index and a default index. Copying a set clones its items, so
 * two sets share no property objects.
 */
#include "oxel/FormatCodecInclusivePropertySetInterface.h"

#include "core/codec/PropertyArray.h"

namespace Oxel {

FormatCodecInclusivePropertySetInterface::FormatCodecInclusivePropertySetInterface() {
  valueType_ = PropertyValueTypeInclusiveSet;
  version_ = 1;
}

FormatCodecInclusivePropertySetInterface::FormatCodecInclusivePropertySetInterface(int capacity)
    : FormatCodecInclusivePropertySetInterface() {
  items_ = PropertyArray::make(capacity);
  // A failed or empty allocation leaves items_ null; a capacity of 0 then makes the first add
  // allocate the array.
  capacity_ = items_ ? capacity : 0;
}

// Written out because a memberwise copy would leave both sets deleting the same items. When no
// array could be made, count_ must be 0 too, or getItem would index a null pointer.
FormatCodecInclusivePropertySetInterface::FormatCodecInclusivePropertySetInterface(
    const FormatCodecInclusivePropertySetInterface& other)
    : FormatCodecPropertyInterface(other) {
  items_ = PropertyArray::cloneItems(other.items_, other.count_, other.capacity_);
  count_ = items_ ? other.count_ : 0;
  capacity_ = items_ ? other.capacity_ : 0;
}

FormatCodecInclusivePropertySetInterface::~FormatCodecInclusivePropertySetInterface() {
  PropertyArray::destroy(items_, count_);
}

FormatCodecInclusivePropertySetInterface* FormatCodecInclusivePropertySetInterface::clone() const {
  return new FormatCodecInclusivePropertySetInterface(*this);
}

int FormatCodecInclusivePropertySetInterface::getCount() const { return count_; }

// The pointer still belongs to the set, and it dangles once setAt replaces that slot or the set is
// destroyed.
FormatCodecPropertyInterface* FormatCodecInclusivePropertySetInterface::getItem(int index) const {
  return index >= 0 && index < count_ ? items_[index] : nullptr;
}

void FormatCodecInclusivePropertySetInterface::add(const FormatCodecPropertyInterface* property) {
  PropertyArray::add(items_, count_, capacity_, property);
}

void FormatCodecInclusivePropertySetInterface::setAt(int index,
                                                     const FormatCodecPropertyInterface* property) {
  PropertyArray::setAt(items_, count_, capacity_, index, property);
}

FormatCodecExclusivePropertySetInterface::FormatCodecExclusivePropertySetInterface() {
  valueType_ = PropertyValueTypeExclusiveSet;
}

FormatCodecExclusivePropertySetInterface::FormatCodecExclusivePropertySetInterface(int capacity)
    : FormatCodecInclusivePropertySetInterface(capacity) {
  // The base constructor has already stored the inclusive type, so this assignment has to come
  // after it.
  valueType_ = PropertyValueTypeExclusiveSet;
}

FormatCodecExclusivePropertySetInterface::FormatCodecExclusivePropertySetInterface(
    const FormatCodecExclusivePropertySetInterface& other) = default;

FormatCodecExclusivePropertySetInterface::~FormatCodecExclusivePropertySetInterface() = default;

FormatCodecExclusivePropertySetInterface* FormatCodecExclusivePropertySetInterface::clone() const {
  return new FormatCodecExclusivePropertySetInterface(*this);
}

int FormatCodecExclusivePropertySetInterface::getDefaultIndex() const { return defaultIndex_; }

int FormatCodecExclusivePropertySetInterface::getSelectedIndex() const { return selectedIndex_; }

// An index outside the current items is ignored without notice, so items must be added before one
// can be selected; on an empty set the call has no effect.
void FormatCodecExclusivePropertySetInterface::setSelectedIndex(int index) {
  if (index >= 0 && index < count_) selectedIndex_ = index;
}

}  // namespace Oxel
