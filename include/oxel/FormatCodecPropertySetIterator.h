#pragma once

#include <cstdint>

#include "oxel/Export.h"
#include "oxel/HeapOperators.h"

namespace Oxel {

class FormatCodecPropertyInterface;

// The properties a frame hands out: owned clones and a cursor. Readers
// reset, then while not isDone take getCurrent, use it, releaseCurrent and
// next; then delete the iterator. Items it returns stay owned by it.
class OXEL_API FormatCodecPropertySetIterator : public HeapOperators {
 public:
  FormatCodecPropertySetIterator();
  // That many empty slots.
  explicit FormatCodecPropertySetIterator(int capacity);
  // Clones every item into an array of the source's capacity; the cursor starts at 0.
  FormatCodecPropertySetIterator(const FormatCodecPropertySetIterator& other);
  FormatCodecPropertySetIterator& operator=(const FormatCodecPropertySetIterator&) = delete;
  virtual ~FormatCodecPropertySetIterator();

  // The cursor goes back to 0.
  virtual void reset();
  // The cursor moves on unless already at the count; answers the cursor.
  virtual int next();
  virtual bool isDone() const;
  virtual int getCount() const;
  // kind: PropertyKind. The first item of that kind, or null.
  virtual FormatCodecPropertyInterface* findByKind(int kind) const;
  // The item at the cursor, or null.
  virtual FormatCodecPropertyInterface* getCurrent() const;
  // Nothing to do: the items stay owned by the iterator.
  virtual void releaseCurrent();

  // As FormatCodecInclusivePropertySetInterface::add and setAt.
  void add(const FormatCodecPropertyInterface* property);
  void setAt(int index, const FormatCodecPropertyInterface* property);

 protected:
  FormatCodecPropertyInterface** items_ = nullptr;
  std::int32_t count_ = 0;
  std::int32_t capacity_ = 0;
  std::int32_t cursor_ = 0;
};

}  // namespace Oxel
