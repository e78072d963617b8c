/*
 * Translates what a parsed PictReader knows into the frame interface. The reader's depth, 8 or
 * otherwise, decides model, data type and bits per pixel together, so these answers have to stay
 * in step. Pixels are not touched here: the row iterator shares the reader and pulls rows from it.
 * Property requests are answered from the correlation set alone.
 */
#include "codecs/native/pict/PictReadFileFrame.h"

#include <cstring>
#include <utility>

#include "codecs/native/pict/PictReader.h"
#include "codecs/native/pict/PictRowIterator.h"
#include "oxel/CodecTypes.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/DataModel.h"
#include "oxel/FormatCodecExternalCorrelation.h"
#include "oxel/FormatCodecPropertyInterface.h"

PictReadFileFrame::PictReadFileFrame(std::shared_ptr<PictReader> reader,
                                     CorrelationPropertySetIterator* correlations)
    : reader_(std::move(reader)), correlations_(correlations) {
  // A constructor that throws gets no destructor call, so the owned set has to be deleted here
  // before the exception goes on.
  try {
    if (correlations_)
      Oxel::readExternalCorrelations(*correlations_, reader_->getHeight(), reader_->getWidth(),
                                     [](Oxel::FormatCodecExternalCorrelation&) {});
  } catch (...) {
    delete correlations_;
    throw;
  }
}

PictReadFileFrame::~PictReadFileFrame() { delete correlations_; }

bool PictReadFileFrame::supportsAccess(int access) { return access == FrameAccessSequentialRows; }

int PictReadFileFrame::getFrameIndex() { return 1; }

void PictReadFileFrame::getSize(int& height, int& width) {
  height = reader_->getHeight();
  width = reader_->getWidth();
}

int PictReadFileFrame::getDataModelType() {
  return reader_->getDepth() == 8 ? DataModelTypePalette : DataModelTypeRgb;
}

DataType PictReadFileFrame::getDataType() {
  // RGB rows take 32 bits per pixel although getBitsPerPixel says 24, because the reader adds a
  // fourth byte of 255 to each pixel.
  return reader_->getDepth() == 8 ? DataType8Bit : DataType32Bit;
}

int PictReadFileFrame::getBitsPerPixel() { return reader_->getDepth() == 8 ? 8 : 24; }

SampleFormat PictReadFileFrame::getSampleFormat() { return SampleFormatUnsigned; }

PackedLayout PictReadFileFrame::getPackedLayout() { return PackedLayoutNone; }

int PictReadFileFrame::getOrientation() { return 0; }

int PictReadFileFrame::getPaletteSize() { return reader_->getPaletteSize(); }

void PictReadFileFrame::getPalette(int count, std::uint8_t* out) {
  // A count outside the palette leaves out untouched. The reader's palette is empty for RGB
  // pictures, so there every count is refused.
  if (!out || count < 1 || count > reader_->getPaletteSize()) return;
  std::memcpy(out, reader_->getPalette().data(), static_cast<std::size_t>(3 * count));
}

Oxel::RowIteratorInterface* PictReadFileFrame::createRowIterator() {
  if (!reader_->isValid()) return nullptr;
  // The iterator holds its own share of the reader and may outlive this frame.
  return new PictRowIterator(reader_);
}

bool PictReadFileFrame::isTiled(int, int) { return false; }

Oxel::FormatCodecPropertySetIterator* PictReadFileFrame::getProperties() {
  // The caller gets a new object in either case, an empty set when there are no correlations.
  if (correlations_) return new CorrelationPropertySetIterator(*correlations_);
  return new Oxel::FormatCodecPropertySetIterator();
}

Oxel::FormatCodecPropertyInterface* PictReadFileFrame::getPropertyByName(const Oxel::StringBuffer&) {
  return nullptr;
}

Oxel::FormatCodecPropertyInterface* PictReadFileFrame::getProperty(int kind) {
  if (kind == PropertyKindCorrelation && correlations_)
    return Oxel::cloneFirstValidCorrelation(*correlations_);
  return nullptr;
}
