/*
 * Walks a list of owned property clones with a cursor, and also searches that list by kind. A pass
 * calls reset, then repeats getCurrent and next until isDone. Storage is handled by PropertyArray,
 * as in the property sets.
 */
#include "oxel/FormatCodecPropertySetIterator.h"

#include "core/codec/PropertyArray.h"
#include "oxel/FormatCodecPropertyInterface.h"

namespace Oxel {

FormatCodecPropertySetIterator::FormatCodecPropertySetIterator() = default;

FormatCodecPropertySetIterator::FormatCodecPropertySetIterator(int capacity) {
  items_ = PropertyArray::make(capacity);
  capacity_ = items_ ? capacity : 0;
}

// Clones the items so that each iterator can delete its own; the position of other is not carried
// over.
FormatCodecPropertySetIterator::FormatCodecPropertySetIterator(
    const FormatCodecPropertySetIterator& other) {
  items_ = PropertyArray::cloneItems(other.items_, other.count_, other.capacity_);
  count_ = items_ ? other.count_ : 0;
  capacity_ = items_ ? other.capacity_ : 0;
}

FormatCodecPropertySetIterator::~FormatCodecPropertySetIterator() {
  PropertyArray::destroy(items_, count_);
}

void FormatCodecPropertySetIterator::reset() { cursor_ = 0; }

// Stops at count_ and does not wrap: with two items, calls after reset return 1, 2 and then 2
// again.
int FormatCodecPropertySetIterator::next() {
  if (cursor_ < count_) ++cursor_;
  return cursor_;
}

bool FormatCodecPropertySetIterator::isDone() const { return cursor_ >= count_; }

int FormatCodecPropertySetIterator::getCount() const { return count_; }

// Returns the first match in list order, still owned by the iterator, and leaves the cursor where
// it is.
FormatCodecPropertyInterface* FormatCodecPropertySetIterator::findByKind(int kind) const {
  for (int i = 0; i < count_; ++i)
    if (items_[i] && items_[i]->getKind() == kind) return items_[i];
  return nullptr;
}

FormatCodecPropertyInterface* FormatCodecPropertySetIterator::getCurrent() const {
  return cursor_ >= 0 && cursor_ < count_ ? items_[cursor_] : nullptr;
}

// Nothing is freed here, because getCurrent hands out the stored item itself, which the destructor
// deletes.
void FormatCodecPropertySetIterator::releaseCurrent() {}

void FormatCodecPropertySetIterator::add(const FormatCodecPropertyInterface* property) {
  PropertyArray::add(items_, count_, capacity_, property);
}

void FormatCodecPropertySetIterator::setAt(int index,
                                           const FormatCodecPropertyInterface* property) {
  PropertyArray::setAt(items_, count_, capacity_, index, property);
}

}  // namespace Oxel
