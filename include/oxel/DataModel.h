#pragma once

#include <cstdint>

#include "oxel/Export.h"
#include "oxel/PixelTypes.h"

// What the pixels of an image or a row stream mean.
enum DataModelType : std::int32_t {
  DataModelTypePlain = 0,  // raw samples without colour meaning
  DataModelTypeRgb = 1,
  DataModelTypePalette = 2,
  DataModelTypeGray = 3,
  DataModelTypeBitonal = 4,
  DataModelTypeRgb5b = 5,  // 16-bit RGB with 5-bit (and one 6-bit) channels
};

namespace Oxel {

// The six questions every model answers.
class OXEL_API DataModelAttributes {
 public:
  virtual DataType getDataType() const = 0;
  virtual int getBitsPerPixel() const = 0;
  virtual DataModelType getDataModelType() const = 0;
  virtual PixelType getPixelType() const = 0;
  virtual SampleFormat getSampleFormat() const = 0;
  virtual PackedLayout getPackedLayout() const = 0;
  virtual ~DataModelAttributes();
};

// How pixels are stored: raw data of 1 to 64 bits per sample. The colour
// models derive from it and from ColorModelInterface.
class OXEL_API DataModel : public DataModelAttributes {
 public:
  // Bits per pixel equal the storage bits of the data type.
  DataModel(DataModelType modelType, SampleFormat sampleFormat, DataType dataType);
  // A plain data model (model type 0).
  DataModel(SampleFormat sampleFormat, DataType dataType, int bitsPerPixel);
  DataModel(DataModelType modelType, SampleFormat sampleFormat, DataType dataType,
            int bitsPerPixel);

  DataType getDataType() const override;
  int getBitsPerPixel() const override;
  DataModelType getDataModelType() const override;
  PixelType getPixelType() const override;
  SampleFormat getSampleFormat() const override;
  PackedLayout getPackedLayout() const override;
  ~DataModel() override;

  // A new model of the same class, with the default tile size of its data type.
  virtual DataModel* clone() const;
  virtual TileSizeCode getTileSizeCode() const;
  virtual bool isTileSizeAllowed(TileSizeCode code) const;
  virtual bool isDataType(DataType type) const;
  // Equal model type, data type and bits per pixel; nothing else is compared.
  virtual bool operator==(const DataModel& other) const;
  // The negation of the class's own operator==.
  virtual bool operator!=(const DataModel& other) const;

  int getStorageBits() const { return storageBits_; }

 protected:
  DataModel(const DataModel&) = delete;
  DataModel& operator=(const DataModel&) = delete;

 private:
  DataModelType modelType_;
  DataType dataType_;
  SampleFormat sampleFormat_;
  int storageBits_;
  int bitsPerPixel_;
  TileSizeCode tileSizeCode_;
};

// Storage bits of a data type: 1, 16, 32, 64 for types 0, 2, 3, 4 and 8 for any other.
OXEL_API int storageBitsForDataType(DataType type);
// Default tile side of a data type: 512 for 1- and 8-bit, 256 for 16- and 32-bit,
// 128 for 64-bit; 512 for any other type.
OXEL_API TileSizeCode defaultTileSizeCode(DataType type);

}  // namespace Oxel
