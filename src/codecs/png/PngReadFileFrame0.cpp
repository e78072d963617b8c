/*
 * Describes the single image of a PNG and creates the objects that read its rows and properties.
 * The constructor copies size, depth, colour type and palette out of the header decoder, so the
 * simple getters answer without libpng. Properties are built on request from the same decoder's
 * info structure, while correlations come from the set owned by the read file. createRowIterator
 * asks the read file for a decoder and passes the copied header values on in a PngRowLayout, which
 * decides the row format.
 */
#include "codecs/png/PngReadFileFrame0.h"

#include <cstring>
#include <memory>

#include "codecs/png/PngDecoder.h"
#include "codecs/png/PngProperties.h"
#include "codecs/png/PngReadFile.h"
#include "codecs/png/PngRowIterator.h"
#include "oxel/CodecTypes.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/DataModel.h"
#include "oxel/FormatCodecCorrelation.h"
#include "oxel/FormatCodecExternalCorrelation.h"
#include "oxel/StringBuffer.h"

PngReadFileFrame0::PngReadFileFrame0(PngReadFile* file, CorrelationPropertySetIterator* correlations)
    : file_(file), correlations_(correlations) {
  png_structp png = file_->headerDecoder()->png();
  png_infop info = file_->headerDecoder()->info();
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  bitDepth_ = bitDepth;
  colourType_ = colourType;
  interlaceType_ = interlace;
  channels_ = png_get_channels(png, info);
  hasTrns_ = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      // Only depth 1 is bitonal; grey of 2, 4, 8 or 16 bits is reported as grey, and the row
      // iterator brings it to one byte per pixel.
      kind_ = bitDepth == 1 ? DataModelTypeBitonal : DataModelTypeGray;
      break;
    case PNG_COLOR_TYPE_PALETTE: {
      kind_ = DataModelTypePalette;
      png_colorp palette = nullptr;
      int count = 0;
      if (png_get_PLTE(png, info, &palette, &count) && palette) {
        // palette_ has room for 256 entries of 3 bytes, so the count is clamped before the copy
        // loop. Without a PLTE chunk the count stays 0 and getPalette writes nothing.
        paletteCount_ = count < 0 ? 0 : count > 256 ? 256 : count;
        for (int i = 0; i < paletteCount_; ++i) {
          palette_[3 * i] = palette[i].red;
          palette_[3 * i + 1] = palette[i].green;
          palette_[3 * i + 2] = palette[i].blue;
        }
      }
      break;
    }
    default:
      kind_ = DataModelTypeRgb;
      break;
  }
  // The callback does nothing with the correlations it is given; the call is made for its effect
  // on the set, which getProperties and getProperty consult later.
  if (correlations_)
    Oxel::readExternalCorrelations(*correlations_, height_, width_,
                                   [](Oxel::FormatCodecExternalCorrelation&) {});
}

PngReadFileFrame0::~PngReadFileFrame0() = default;

bool PngReadFileFrame0::supportsAccess(int access) { return access == FrameAccessSequentialRows; }

int PngReadFileFrame0::getFrameIndex() { return 0; }

void PngReadFileFrame0::getSize(int& height, int& width) {
  height = height_;
  width = width_;
}

int PngReadFileFrame0::getDataModelType() { return kind_; }

// Describes the rows as delivered: RGB is 32-bit because the iterator pads every pixel to 4 bytes,
// even where getBitsPerPixel reports 24.
DataType PngReadFileFrame0::getDataType() {
  switch (kind_) {
    case DataModelTypeRgb:
      return DataType32Bit;
    case DataModelTypeBitonal:
      return DataType1Bit;
    default:
      return DataType8Bit;
  }
}

int PngReadFileFrame0::getBitsPerPixel() {
  switch (kind_) {
    case DataModelTypeRgb:
      // Four channels means RGBA. An RGB image with a tRNS key has three and reports 24, although
      // its rows carry the key as a fourth byte.
      return channels_ == 4 ? 32 : 24;
    case DataModelTypePalette:
      // The depth of the stored index, not of the delivered one: a 4-bit palette image reports 4,
      // while its rows hold one byte per index.
      return bitDepth_ < 8 ? bitDepth_ : 8;
    case DataModelTypeGray:
      return 8;
    default:
      return 1;
  }
}

SampleFormat PngReadFileFrame0::getSampleFormat() { return SampleFormatUnsigned; }

PackedLayout PngReadFileFrame0::getPackedLayout() { return PackedLayoutNone; }

int PngReadFileFrame0::getOrientation() { return 0; }

int PngReadFileFrame0::getPaletteSize() { return paletteCount_; }

void PngReadFileFrame0::getPalette(int count, std::uint8_t* out) {
  if (!out || count <= 0 || paletteCount_ == 0) return;
  // The smaller of the caller's room and the entries present: a count of 300 with 16 entries
  // copies 48 bytes, and the rest of the caller's buffer is left as it was.
  const int n = count < paletteCount_ ? count : paletteCount_;
  std::memcpy(out, palette_, static_cast<std::size_t>(3 * n));
}

Oxel::RowIteratorInterface* PngReadFileFrame0::createRowIterator() {
  bool owned = false;
  PngDecoder* decoder = file_->decoderForRows(owned);
  // No iterator exists yet to take over a decoder, so nothing has to be freed on this path.
  if (!decoder) return nullptr;
  PngRowLayout layout;
  layout.width = width_;
  layout.height = height_;
  layout.bitDepth = bitDepth_;
  layout.colourType = colourType_;
  layout.kind = kind_;
  layout.hasTrns = hasTrns_;
  // The iterator receives the owned flag with the decoder and deletes it only when the flag is
  // set; the header decoder stays with the read file.
  if (interlaceType_ != PNG_INTERLACE_NONE) return new PngInterlacedRowIterator(decoder, owned, layout);
  return new PngRowIterator(decoder, owned, layout);
}

bool PngReadFileFrame0::isTiled(int, int) { return false; }

Oxel::FormatCodecPropertySetIterator* PngReadFileFrame0::getProperties() {
  auto set = std::make_unique<PngPropertySetIterator>();
  buildPngPropertySet(file_->headerDecoder()->png(), file_->headerDecoder()->info(), *set);
  if (correlations_) Oxel::addValidCorrelations(*correlations_, *set);
  // Puts the cursor back at the start after the additions, so that the caller, who now owns the
  // set, can iterate at once.
  set->reset();
  return set.release();
}

Oxel::FormatCodecPropertyInterface* PngReadFileFrame0::getPropertyByName(const Oxel::StringBuffer& name) {
  png_structp png = file_->headerDecoder()->png();
  png_infop info = file_->headerDecoder()->info();
  // The name to compare with is taken from a temporary property of each type, which keeps the
  // names defined in one place.
  if (stringBuffersEqual(name, PngDensity().getName())) return makePngDensity(png, info);
  if (stringBuffersEqual(name, PngBackground().getName())) return makePngBackground(png, info);
  if (stringBuffersEqual(name, PngTransparency(0).getName())) return makePngTransparency(png, info);
  Oxel::StringBuffer customName;
  // Ids for which no name is returned are passed over; the first matching name wins.
  for (int id = 0; id < PngIdCount; ++id)
    if (getPngCustomPropertyName(id, customName) && stringBuffersEqual(name, customName))
      return makePngCustomProperty(png, info, id);
  return nullptr;
}

Oxel::FormatCodecPropertyInterface* PngReadFileFrame0::getProperty(int kind) {
  png_structp png = file_->headerDecoder()->png();
  png_infop info = file_->headerDecoder()->info();
  switch (kind) {
    case PropertyKindDensity:
      return makePngDensity(png, info);
    case PropertyKindTransparency:
      return makePngTransparency(png, info);
    case PropertyKindCorrelation:
      // The one kind answered from the correlation set instead of the PNG header; without a set
      // there is none.
      return correlations_ ? Oxel::cloneFirstValidCorrelation(*correlations_) : nullptr;
    case PropertyKindColor:
      return makePngBackground(png, info);
    default:
      return nullptr;
  }
}
