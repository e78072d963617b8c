#pragma once

#include <cstdint>

#include "oxel/FormatCodecPropertyInterface.h"

namespace Oxel {

// A tagged scalar of up to 8 bytes (a no-data value, for instance).
class OXEL_API FormatCodecVoidDataProperty : public FormatCodecPropertyInterface {
 public:
  enum Tag : std::int32_t {
    TagNone = 0,
    TagShort = 1,
    TagInt = 2,
    TagFloat = 3,
    TagDouble = 4,
  };

  FormatCodecVoidDataProperty();
  FormatCodecVoidDataProperty(const FormatCodecVoidDataProperty& other);
  ~FormatCodecVoidDataProperty() override;
  FormatCodecVoidDataProperty* clone() const override;

  virtual bool setValueTag(int tag);

  // Each answers false, without effect, when the tag is another one.
  bool getShort(std::int16_t& out) const;
  bool setShort(std::int16_t value);
  bool getInt(std::int32_t& out) const;
  bool setInt(std::int32_t value);
  bool getFloat(float& out) const;
  bool setFloat(float value);
  bool getDouble(double& out) const;

 protected:
  std::int32_t tag_ = TagNone;
  std::uint8_t value_[8] = {};
};

}  // namespace Oxel
