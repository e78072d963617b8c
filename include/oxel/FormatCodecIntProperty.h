#pragma once

#include <cstdint>

#include "oxel/FormatCodecPropertyInterface.h"

namespace Oxel {

// An integer within an inclusive range.
class OXEL_API FormatCodecIntProperty : public FormatCodecPropertyInterface {
 public:
  FormatCodecIntProperty(int min, int max, int value);
  FormatCodecIntProperty(const FormatCodecIntProperty& other);
  ~FormatCodecIntProperty() override;
  FormatCodecIntProperty* clone() const override;

  virtual void getDefaultValue(int& out) const;
  virtual int getValue() const;
  // False, and nothing changes, when below min or above max.
  virtual bool setValue(int value);
  virtual void getRange(int& min, int& max) const;

 protected:
  std::int32_t value_;
  std::int32_t defaultValue_;
  std::int32_t max_;
  std::int32_t min_;
};

}  // namespace Oxel
