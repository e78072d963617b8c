#pragma once

#include <cstdint>

#include "oxel/Export.h"
#include "oxel/PixelTypes.h"

namespace Oxel {

class FormatCodecPropertyInterface;
class FormatCodecPropertySetIterator;
class RowIteratorInterface;
class StringBuffer;

// One frame (page, image) of a file opened for reading. Every object it
// returns is new and belongs to the caller.
class OXEL_API ReadImageFileFrameInterface {
 public:
  virtual ~ReadImageFileFrameInterface();
  // access: FrameAccess.
  virtual bool supportsAccess(int access) = 0;
  virtual int getFrameIndex() = 0;
  // Rows first.
  virtual void getSize(int& height, int& width) = 0;
  // DataModelType: 1 RGB, 2 palette, 3 gray, 4 bitonal, 5 16-bit RGB with
  // 5-bit channels; any other value is plain data.
  virtual int getDataModelType() = 0;
  // Storage class of one delivered pixel.
  virtual DataType getDataType() = 0;
  // Bits used per pixel.
  virtual int getBitsPerPixel() = 0;
  virtual SampleFormat getSampleFormat() = 0;
  virtual PackedLayout getPackedLayout() = 0;
  // OrientationCode of the delivered rows (0: stored top row first).
  virtual int getOrientation() = 0;
  // Palette entries, 0 when there is none.
  virtual int getPaletteSize() = 0;
  // count entries of 3 bytes: red, green, blue.
  virtual void getPalette(int count, std::uint8_t* out) = 0;
  // A new iterator over the whole frame; it may also be a sub-region or a
  // sub-sampling iterator.
  virtual RowIteratorInterface* createRowIterator() = 0;
  virtual bool isTiled(int, int) = 0;
  // Copies of every property of the frame.
  virtual FormatCodecPropertySetIterator* getProperties() = 0;
  // A new property, or null.
  virtual FormatCodecPropertyInterface* getPropertyByName(const StringBuffer& name) = 0;
  // kind: PropertyKind. A new property, or null.
  virtual FormatCodecPropertyInterface* getProperty(int kind) = 0;
};

}  // namespace Oxel
