/*
 * Holds an on/off codec setting as a current value beside a default, with no getter of its own for
 * the default.
 */
#pragma once

#include <cstdint>

#include "oxel/FormatCodecPropertyInterface.h"

namespace Oxel {

class OXEL_API FormatCodecBooleanProperty : public FormatCodecPropertyInterface {
 public:
  explicit FormatCodecBooleanProperty(bool value);
  FormatCodecBooleanProperty(const FormatCodecBooleanProperty& other);
  ~FormatCodecBooleanProperty() override;
  FormatCodecBooleanProperty* clone() const override;

  // Not virtual, so a subclass cannot override it.
  void setValue(bool value);
  void getValue(bool& out) const;

 protected:
  std::uint8_t defaultValue_;
  std::uint8_t value_;
};

}  // namespace Oxel
