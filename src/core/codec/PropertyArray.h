#pragma once

// The owned-clone arrays behind the property sets and the property-set
// iterator: {items, count, capacity}, grown by 10 slots when full.

namespace Oxel {

class FormatCodecPropertyInterface;

namespace PropertyArray {

// A new array of capacity null slots; null for a capacity of 0 or less.
FormatCodecPropertyInterface** make(int capacity);
// An array of the source's capacity holding clones of its first count items.
FormatCodecPropertyInterface** cloneItems(FormatCodecPropertyInterface* const* items, int count,
                                          int capacity);
// Deletes the first count items and the array.
void destroy(FormatCodecPropertyInterface** items, int count);
// Appends a clone of property; null is ignored.
void add(FormatCodecPropertyInterface**& items, int& count, int& capacity,
         const FormatCodecPropertyInterface* property);
// Replaces (or, at index == count, appends) a clone of property.
void setAt(FormatCodecPropertyInterface**& items, int& count, int& capacity, int index,
           const FormatCodecPropertyInterface* property);

}  // namespace PropertyArray
}  // namespace Oxel
