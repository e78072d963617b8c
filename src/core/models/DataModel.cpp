/*
 * Holds the pixel description that the colour models build on: model type, data type, sample
 * format and bits per pixel. The constructors funnel into the last one, which derives storage bits
 * and tile size from the data type instead of taking them as arguments. Tile size rules are kept
 * per data type, both for the default and for the check of permitted codes.
 */
#include "oxel/DataModel.h"

namespace Oxel {

// The same sizes as the pixel width of a data type.
int storageBitsForDataType(DataType type) { return bitsPerPixelForDataType(type); }

// A default must also pass isTileSizeAllowed for its type; 16-bit data, for example, gets
// TileSize256, inside its range of TileSize128 to TileSize512.
TileSizeCode defaultTileSizeCode(DataType type) {
  switch (type) {
    case DataType16Bit:
    case DataType32Bit: return TileSize256;
    case DataType64Bit: return TileSize128;
    default: return TileSize512;  // 1-bit, 8-bit, and types no image can have
  }
}

DataModelAttributes::~DataModelAttributes() = default;

DataModel::DataModel(DataModelType modelType, SampleFormat sampleFormat, DataType dataType)
    : DataModel(modelType, sampleFormat, dataType, storageBitsForDataType(dataType)) {}

DataModel::DataModel(SampleFormat sampleFormat, DataType dataType, int bitsPerPixel)
    : DataModel(DataModelTypePlain, sampleFormat, dataType, bitsPerPixel) {}

// bitsPerPixel is independent of the storage bits: an RgbModel of 24 bits per pixel still takes
// its storage bits from DataType32Bit.
DataModel::DataModel(DataModelType modelType, SampleFormat sampleFormat, DataType dataType,
                     int bitsPerPixel)
    : modelType_(modelType),
      dataType_(dataType),
      sampleFormat_(sampleFormat),
      storageBits_(storageBitsForDataType(dataType)),
      bitsPerPixel_(bitsPerPixel),
      tileSizeCode_(defaultTileSizeCode(dataType)) {}

DataModel::~DataModel() = default;

DataType DataModel::getDataType() const { return dataType_; }
int DataModel::getBitsPerPixel() const { return bitsPerPixel_; }
DataModelType DataModel::getDataModelType() const { return modelType_; }

PixelType DataModel::getPixelType() const {
  switch (dataType_) {
    case DataType1Bit: return PixelTypeData1;
    case DataType16Bit: return PixelTypeData16;
    case DataType32Bit: return PixelTypeData32;
    case DataType64Bit: return PixelTypeData64;
    default: return PixelTypeData8;
  }
}

SampleFormat DataModel::getSampleFormat() const { return sampleFormat_; }
PackedLayout DataModel::getPackedLayout() const { return PackedLayoutNone; }

DataModel* DataModel::clone() const {
  // Makes a plain DataModel, so a subclass with more state needs its own clone; the tile size is
  // derived again.
  return new DataModel(modelType_, sampleFormat_, dataType_, bitsPerPixel_);
}

TileSizeCode DataModel::getTileSizeCode() const { return tileSizeCode_; }

bool DataModel::isTileSizeAllowed(TileSizeCode code) const {
  switch (dataType_) {
    case DataType1Bit: return code == TileSize512 || code == TileSize1024;
    // The range tests rely on the tile size codes rising with the size.
    case DataType8Bit: return code >= TileSize128 && code <= TileSize1024;
    case DataType16Bit: return code >= TileSize128 && code <= TileSize512;
    case DataType32Bit: return code >= TileSize64 && code <= TileSize1024;
    case DataType64Bit: return code >= TileSize64 && code <= TileSize256;
    default: return false;
  }
}

bool DataModel::isDataType(DataType type) const { return dataType_ == type; }

bool DataModel::operator==(const DataModel& other) const {
  // Sample format and tile size do not count, so two models that differ in sample format alone are
  // equal.
  return modelType_ == other.modelType_ && dataType_ == other.dataType_ &&
         bitsPerPixel_ == other.bitsPerPixel_;
}

bool DataModel::operator!=(const DataModel& other) const { return !(*this == other); }

}  // namespace Oxel
