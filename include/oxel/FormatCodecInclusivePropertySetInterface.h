#pragma once

#include <cstdint>

#include "oxel/FormatCodecPropertyInterface.h"

namespace Oxel {

// A property whose value is a list of properties (owned clones).
class OXEL_API FormatCodecInclusivePropertySetInterface : public FormatCodecPropertyInterface {
 public:
  FormatCodecInclusivePropertySetInterface();
  // That many empty slots.
  explicit FormatCodecInclusivePropertySetInterface(int capacity);
  // Clones every item into an array of the source's capacity.
  FormatCodecInclusivePropertySetInterface(const FormatCodecInclusivePropertySetInterface& other);
  FormatCodecInclusivePropertySetInterface& operator=(
      const FormatCodecInclusivePropertySetInterface&) = delete;
  ~FormatCodecInclusivePropertySetInterface() override;
  FormatCodecInclusivePropertySetInterface* clone() const override;

  virtual int getCount() const;
  // The item, still owned by the set; null for an index outside 0 .. count - 1.
  virtual FormatCodecPropertyInterface* getItem(int index) const;

  // Appends a clone (the array grows by 10 slots when full); null is ignored.
  void add(const FormatCodecPropertyInterface* property);
  // Replaces the item at index by a clone; an index equal to the count
  // appends. Ignored for null, an index at or above the capacity, or above the count.
  void setAt(int index, const FormatCodecPropertyInterface* property);

 protected:
  FormatCodecPropertyInterface** items_ = nullptr;
  std::int32_t count_ = 0;
  std::int32_t capacity_ = 0;
};

// A list of alternatives of which one is chosen.
class OXEL_API FormatCodecExclusivePropertySetInterface
    : public FormatCodecInclusivePropertySetInterface {
 public:
  FormatCodecExclusivePropertySetInterface();
  explicit FormatCodecExclusivePropertySetInterface(int capacity);
  FormatCodecExclusivePropertySetInterface(const FormatCodecExclusivePropertySetInterface& other);
  ~FormatCodecExclusivePropertySetInterface() override;
  FormatCodecExclusivePropertySetInterface* clone() const override;

  virtual int getDefaultIndex() const;
  virtual int getSelectedIndex() const;
  // An index outside 0 .. count - 1 is ignored.
  virtual void setSelectedIndex(int index);

 protected:
  std::int32_t defaultIndex_ = 0;
  std::int32_t selectedIndex_ = 0;
};

}  // namespace Oxel
