/*
 * Stores one scalar as raw bytes in value_, with tag_ saying which type those bytes represent.
 * Choose the type with setValueTag first; typed accessors then work only when their own tag
 * matches, and otherwise return false without touching the value or the output.
 */
#include "oxel/FormatCodecVoidDataProperty.h"

#include <cstring>

namespace Oxel {

FormatCodecVoidDataProperty::FormatCodecVoidDataProperty() {
  kind_ = PropertyKindTaggedScalar;
  valueType_ = PropertyValueTypeTaggedScalar;
  access_ = PropertyAccessReadWrite;
  version_ = 1;
}

FormatCodecVoidDataProperty::FormatCodecVoidDataProperty(
    const FormatCodecVoidDataProperty& other) = default;
FormatCodecVoidDataProperty::~FormatCodecVoidDataProperty() = default;

FormatCodecVoidDataProperty* FormatCodecVoidDataProperty::clone() const {
  return new FormatCodecVoidDataProperty(*this);
}

// Changes the label but not the bytes. If an int of 1065353216 (0x3F800000) is stored and the tag
// becomes TagFloat, getFloat reads those same bits as 1.0 with IEEE floats.
bool FormatCodecVoidDataProperty::setValueTag(int tag) {
  tag_ = tag;
  return true;
}

namespace {

template <class T>
bool getAs(std::int32_t tag, std::int32_t wanted, const std::uint8_t* value, T& out) {
  if (tag != wanted) return false;
  // Copying bytes avoids the alignment and aliasing trouble of casting value to a T pointer. The
  // buffer must hold at least sizeof(T) bytes.
  std::memcpy(&out, value, sizeof(T));
  return true;
}

template <class T>
bool setAs(std::int32_t tag, std::int32_t wanted, std::uint8_t* value, T in) {
  if (tag != wanted) return false;
  std::memcpy(value, &in, sizeof(T));
  return true;
}

}  // namespace

bool FormatCodecVoidDataProperty::getShort(std::int16_t& out) const {
  return getAs(tag_, TagShort, value_, out);
}
bool FormatCodecVoidDataProperty::setShort(std::int16_t value) {
  return setAs(tag_, TagShort, value_, value);
}
bool FormatCodecVoidDataProperty::getInt(std::int32_t& out) const {
  return getAs(tag_, TagInt, value_, out);
}
bool FormatCodecVoidDataProperty::setInt(std::int32_t value) {
  return setAs(tag_, TagInt, value_, value);
}
bool FormatCodecVoidDataProperty::getFloat(float& out) const {
  return getAs(tag_, TagFloat, value_, out);
}
bool FormatCodecVoidDataProperty::setFloat(float value) {
  return setAs(tag_, TagFloat, value_, value);
}
bool FormatCodecVoidDataProperty::getDouble(double& out) const {
  return getAs(tag_, TagDouble, value_, out);
}

}  // namespace Oxel
