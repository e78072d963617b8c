#pragma once

#include <cstdint>

#include "oxel/Export.h"
#include "oxel/HeapOperators.h"
#include "oxel/StringBuffer.h"

// What a codec property describes.
enum PropertyKind : std::int32_t {
  PropertyKindCustom = 0,  // codec-specific, matched by name
  PropertyKindCompression = 2,
  PropertyKindDensity = 3,
  PropertyKindDataOrganization = 4,
  PropertyKindAlphaAssociation = 5,
  PropertyKindTransparency = 6,
  PropertyKindCorrelation = 7,  // placement in world coordinates
  PropertyKindColor = 8,
  PropertyKindSampleFormat = 14,
  PropertyKindTaggedScalar = 15,
};

// The form of a property's value.
enum PropertyValueType : std::int32_t {
  PropertyValueTypeTaggedScalar = 0,
  PropertyValueTypeBoolean = 2,
  PropertyValueTypeInteger = 3,
  PropertyValueTypeDouble = 4,
  PropertyValueTypeString = 5,
  PropertyValueTypeInclusiveSet = 6,
  PropertyValueTypeExclusiveSet = 7,
  PropertyValueTypeStructured = 9,
};

enum PropertyAccess : std::int32_t {
  PropertyAccessUnset = -1,  // until a subclass sets it
  PropertyAccessReadOnly = 1,
  PropertyAccessReadWrite = 2,
  PropertyAccessWriteOnly = 3,
};

namespace Oxel {

// Base of every codec property: everything about an image file beyond its
// pixels (compression, density, transparency, georeferencing, ...). Subclasses
// set kind, value type, flags, name, description and access in their
// constructors; clone makes a copy of the same class, owned by the caller.
class OXEL_API FormatCodecPropertyInterface : public HeapOperators {
 public:
  virtual ~FormatCodecPropertyInterface();
  virtual FormatCodecPropertyInterface* clone() const = 0;
  // PropertyKind.
  virtual int getKind() const;
  // PropertyValueType.
  virtual int getValueType() const;
  virtual bool isRequired() const;
  virtual bool dependsOnImageData() const;
  virtual const StringBuffer& getDescription() const;
  virtual const StringBuffer& getName() const;
  // PropertyAccess.
  virtual int getAccess() const;
  virtual int getVersion() const;

 protected:
  FormatCodecPropertyInterface();
  FormatCodecPropertyInterface(const FormatCodecPropertyInterface& other);
  FormatCodecPropertyInterface& operator=(const FormatCodecPropertyInterface& other);

  std::int32_t kind_ = PropertyKindCustom;
  std::int32_t valueType_ = PropertyValueTypeTaggedScalar;
  bool required_ = false;
  bool dependsOnImageData_ = false;
  AsciiStringBuffer name_{""};
  AsciiStringBuffer description_{""};
  std::int32_t access_ = PropertyAccessUnset;
  std::int32_t version_ = -1;  // 1 in every property class of the library
};

}  // namespace Oxel
