/*
 * Manages arrays of property pointers for owners that keep the items, count and capacity
 * themselves. Properties are cloned on the way in, so the caller keeps its original and the array
 * deletes only its own copies. Slots from count up to capacity hold null.
 */
#include "core/codec/PropertyArray.h"

#include <climits>
#include <new>

#include "oxel/FormatCodecPropertyInterface.h"

namespace Oxel::PropertyArray {

namespace {
constexpr int kGrowth = 10;
}  // namespace

FormatCodecPropertyInterface** make(int capacity) {
  if (capacity <= 0) return nullptr;
  auto** items = new (std::nothrow) FormatCodecPropertyInterface*[static_cast<unsigned>(capacity)];
  if (!items) return nullptr;
  for (int i = 0; i < capacity; ++i) items[i] = nullptr;
  return items;
}

// Null also results from a capacity of 0 or a failed allocation, so callers must then reset their
// count and capacity.
FormatCodecPropertyInterface** cloneItems(FormatCodecPropertyInterface* const* items, int count,
                                          int capacity) {
  FormatCodecPropertyInterface** copy = make(capacity);
  if (!copy) return nullptr;
  for (int i = 0; i < count && i < capacity; ++i)
    copy[i] = items[i] ? items[i]->clone() : nullptr;
  return copy;
}

void destroy(FormatCodecPropertyInterface** items, int count) {
  if (!items) return;
  for (int i = 0; i < count; ++i) delete items[i];
  delete[] items;
}

void add(FormatCodecPropertyInterface**& items, int& count, int& capacity,
         const FormatCodecPropertyInterface* property) {
  if (!property) return;
  if (count >= capacity) {
    if (capacity > INT_MAX - kGrowth) return;
    FormatCodecPropertyInterface** grown = make(capacity + kGrowth);
    if (!grown) return;
    // The pointers move to the new array without cloning, so only the old array is freed, not its
    // items. Starting from capacity 0, the first add makes 10 slots and the eleventh makes 20.
    for (int i = 0; i < count; ++i) grown[i] = items[i];
    delete[] items;
    items = grown;
    capacity += kGrowth;
  }
  items[count] = property->clone();
  ++count;
}

void setAt(FormatCodecPropertyInterface**& items, int& count, int& capacity, int index,
           const FormatCodecPropertyInterface* property) {
  // This does not grow the array or leave gaps: with 3 items in 10 slots, index 2 replaces, 3
  // appends and 4 is ignored.
  if (!property || index < 0 || index >= capacity || index > count) return;
  // Cloning comes before the delete below, so property may be the very item being replaced.
  FormatCodecPropertyInterface* copy = property->clone();
  if (index == count) {
    items[index] = copy;
    ++count;
    return;
  }
  delete items[index];
  items[index] = copy;
}

}  // namespace Oxel::PropertyArray
