#pragma once

#include <cstdint>

#include "oxel/Export.h"

namespace Oxel {

class FormatCodecPropertyInterface;
class FormatCodecPropertySetIterator;
class StringBuffer;

// The description of one frame to be written. A bad combination of colour
// kind and bits is refused with FormatCodecException "Invalid Bits Per
// Pixel" (code 7).
class OXEL_API WriteImageFileFrameInterface {
 public:
  virtual ~WriteImageFileFrameInterface();
  virtual void setSize(int height, int width) = 0;
  // DataModelType.
  virtual void setDataModelType(int type) = 0;
  // Bits of the DataType of the rows to come: 1, 8, 16, 32 or 64.
  virtual void setStorageBits(int bits) = 0;
  // Bits used per pixel.
  virtual void setBitsPerPixel(int bits) = 0;
  // 1 to 256 entries.
  virtual void setPaletteSize(int count) = 0;
  // The entries of setPaletteSize, 3 bytes each: red, green, blue.
  virtual void setPalette(const std::uint8_t* entries) = 0;
  // A new iterator over copies of the frame's current properties.
  virtual FormatCodecPropertySetIterator* getProperties() = 0;
  virtual FormatCodecPropertyInterface* getPropertyByName(const StringBuffer& name) = 0;
  virtual FormatCodecPropertyInterface* getProperty(int kind) = 0;
  // False for a kind the codec does not write or a value it refuses.
  virtual bool setProperty(const FormatCodecPropertyInterface& property) = 0;
  // Back to the codec's defaults.
  virtual void clearProperties() = 0;
  virtual bool hasRequiredAttributes() = 0;
};

}  // namespace Oxel
