/*
 * Reads the header once, at construction, and answers size, orientation and property queries from
 * that copy. The stream is used again only by row iterators, which receive it with the checked
 * size. Correlations are owned by the frame and completed at construction, so property calls
 * merely filter and copy them. Properties are built anew on each call and belong to the caller.
 */
#include "codecs/native/cals/CalsReadFileFrame.h"

#include <memory>

#include "codecs/common/CodecErrorText.h"
#include "codecs/native/cals/CalsDensityProperty.h"
#include "codecs/native/cals/CalsPropertySetIterator.h"
#include "codecs/native/cals/CalsRowIterator.h"
#include "codecs/native/cals/CalsStringProperty.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/DataModel.h"
#include "oxel/DataStreamInterface.h"
#include "oxel/Exceptions.h"
#include "oxel/FormatCodecCorrelation.h"
#include "oxel/FormatCodecExternalCorrelation.h"
#include "oxel/FormatCodecPropertyInterface.h"
#include "oxel/StringBuffer.h"

namespace {

// Seven text records and the density.
constexpr int kHeaderCapacity = 8;

}  // namespace

CalsReadFileFrame::CalsReadFileFrame(Oxel::DataStreamInterface* stream,
                                     CorrelationPropertySetIterator* correlations)
    : stream_(stream), correlations_(correlations) {
  try {
    // The stream is shared with other frames and row iterators, so its position is unknown here
    // and the header must be read from the start.
    stream_->rewind();
    int delivered = 0;
    stream_->read(CalsHeader::kBytes, header_.bytes(), &delivered);
    const std::int64_t width = header_.width();
    const std::int64_t height = header_.height();
    // Sizes are checked as 64-bit values because the header can hold numbers far beyond int; a
    // height above 2^31 - 1 must be refused before the cast.
    if (width < 1 || height < 1 || width > kMaxWidth || height > 0x7FFFFFFF)
      throwCorruptImageFileException();
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    // Rows are rounded up to whole bytes: 1728 pixels take 216 bytes, 1729 take 217.
    rowBytes_ = static_cast<int>((width + 7) / 8);
    if (correlations_)
      Oxel::readExternalCorrelations(*correlations_, height_, width_,
                                     [](Oxel::FormatCodecExternalCorrelation&) {});
  } catch (...) {
    // The destructor does not run when a constructor throws, so the set is freed here. The caller
    // has given it up in either case.
    delete correlations_;
    throw;
  }
}

CalsReadFileFrame::~CalsReadFileFrame() { delete correlations_; }

bool CalsReadFileFrame::supportsAccess(int access) { return access == 0; }
int CalsReadFileFrame::getFrameIndex() { return 0; }

void CalsReadFileFrame::getSize(int& height, int& width) {
  height = height_;
  width = width_;
}

int CalsReadFileFrame::getDataModelType() { return DataModelTypeBitonal; }
DataType CalsReadFileFrame::getDataType() { return DataType1Bit; }
int CalsReadFileFrame::getBitsPerPixel() { return 1; }
SampleFormat CalsReadFileFrame::getSampleFormat() { return SampleFormatUnsigned; }
PackedLayout CalsReadFileFrame::getPackedLayout() { return PackedLayoutNone; }

int CalsReadFileFrame::orientationOf(std::int64_t pelPath, std::int64_t lineProgression) {
  // Any line progression other than 90 is treated like 270. The default header's "000, 270" gives
  // 0, "000, 090" gives 2, and an unlisted pel path gives 0.
  const bool ninety = lineProgression == 90;
  switch (pelPath) {
    case 0: return ninety ? 2 : 0;
    case 90: return ninety ? 4 : 6;
    case 180: return ninety ? 1 : 3;
    case 270: return ninety ? 7 : 5;
    default: return 0;
  }
}

int CalsReadFileFrame::getOrientation() {
  return orientationOf(header_.firstNumber(CalsHeader::Orientation),
                       header_.secondNumber(CalsHeader::Orientation));
}

int CalsReadFileFrame::getPaletteSize() { return 0; }
void CalsReadFileFrame::getPalette(int, std::uint8_t*) {}

Oxel::RowIteratorInterface* CalsReadFileFrame::createRowIterator() {
  // The iterator gets the frame's own stream, not a copy, so iterators of the same file share one
  // stream.
  return new CalsRowIterator(stream_, width_, height_, rowBytes_);
}

bool CalsReadFileFrame::isTiled(int, int) { return false; }

Oxel::FormatCodecPropertySetIterator* CalsReadFileFrame::getProperties() {
  auto set = std::make_unique<CalsPropertySetIterator>(kHeaderCapacity);
  // Header properties go in first so that they keep items 0 to 7; correlations follow, and the set
  // is rewound before it is handed over.
  set->addHeaderProperties(header_);
  if (correlations_) Oxel::addValidCorrelations(*correlations_, *set);
  set->reset();
  return set.release();
}

Oxel::FormatCodecPropertyInterface* CalsReadFileFrame::headerPropertyByName(
    const CalsHeader& header, const Oxel::StringBuffer& name) {
  // A name that is no key gives record 0, which is neither a text record nor the density, so the
  // result is null. Keys without a property here, such as "rtype:", also end in null.
  const int record = CalsHeader::recordOfName(name);
  if (CalsHeader::isTextRecord(record))
    return new CalsStringProperty(CalsStringProperty::ofRecord(header, record));
  if (record == CalsHeader::Density) {
    // Looked up by name, the density uses the header's value as its default too and is not
    // required, unlike the one in the full set.
    auto* density = new CalsDensityProperty(header.density(), header.density());
    density->nameAfterRecord(false);
    return density;
  }
  return nullptr;
}

Oxel::FormatCodecPropertyInterface* CalsReadFileFrame::getPropertyByName(
    const Oxel::StringBuffer& name) {
  return headerPropertyByName(header_, name);
}

Oxel::FormatCodecPropertyInterface* CalsReadFileFrame::getProperty(int kind) {
  if (kind == PropertyKindCorrelation && correlations_)
    return Oxel::cloneFirstValidCorrelation(*correlations_);
  // Looked up by kind, the density keeps the codec's own name and the default 200. A correlation
  // request without a correlation set falls through to null.
  if (kind == PropertyKindDensity)
    return new CalsDensityProperty(CalsDensityProperty::kDefaultDensity, header_.density());
  return nullptr;
}
