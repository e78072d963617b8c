/*
 * Holds a text setting with its default and a maximum length given at construction; texts are
 * handed out through a caller's buffer.
 */
#pragma once

#include <cstdint>

#include "oxel/FormatCodecPropertyInterface.h"

namespace Oxel {

class OXEL_API FormatCodecStringProperty : public FormatCodecPropertyInterface {
 public:
  FormatCodecStringProperty(const StringBuffer& value, int maxLength);
  FormatCodecStringProperty(const FormatCodecStringProperty& other);
  ~FormatCodecStringProperty() override;
  FormatCodecStringProperty* clone() const override;

  virtual void getDefaultValue(StringBuffer& out) const;
  virtual void getValue(StringBuffer& out) const;
  // Stores a copy; true when the copy has bytes.
  virtual bool setValue(const StringBuffer& value);
  virtual int getMaxLength() const;
  virtual int getTextKind() const;

 protected:
  StringBuffer defaultValue_;
  // After setting an empty text this is empty too, although setValue answers false, so false does
  // not mean the old text was kept.
  StringBuffer value_;
  std::int32_t maxLength_;
  std::int32_t textKind_ = 0;
};

}  // namespace Oxel
