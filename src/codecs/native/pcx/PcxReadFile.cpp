/*
 * Opens the single frame of a PCX file and works out its kind, palette and properties from the
 * header. PcxReadFile::openFrame() validates the header and passes it with the open file to
 * PcxReadFileFrame, whose constructor settles the pixel depth, then the palette, then the data
 * model, each step relying on the one before. The row iterators get the image specifier and the
 * header, and open the file for themselves. The frame borrows the correlations that PcxReadFile
 * owns, so it must not outlive that object.
 */
#include "codecs/native/pcx/PcxReadFile.h"

#include <algorithm>
#include <cstring>

#include "codecs/common/FormatStreamIo.h"
#include "codecs/native/pcx/PcxProperties.h"
#include "codecs/native/pcx/PcxRowIterator.h"
#include "oxel/CodecStrings.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/DataModel.h"
#include "oxel/FormatCodecExternalCorrelation.h"
#include "oxel/StringBuffer.h"
#include "oxel/Vector2d.h"

namespace {
constexpr int kDensityNameString = 8103;
constexpr int kCorrelationUnits = 6;
}  // namespace

PcxReadFile::PcxReadFile(Oxel::ImageFormatCodec* codec, const Oxel::FileSpecifier& image,
                         CorrelationPropertySetIterator* correlations)
    : codec_(codec), image_(image), correlations_(correlations) {}

PcxReadFile::~PcxReadFile() { delete correlations_; }

Oxel::ImageFormatCodec* PcxReadFile::getCodec() { return codec_; }

const Oxel::FileSpecifier* PcxReadFile::getFileSpecifier() { return &image_; }

int PcxReadFile::getFileCount() { return 1; }

Oxel::FileSpecifier PcxReadFile::getFileSpecifierAt(int) { return image_; }

int PcxReadFile::getFrameCount() { return 1; }

// Each successful call builds a new frame from a fresh read of the header. Every refusal returns
// null, and the unique_ptr closes over the file on those paths.
Oxel::ReadImageFileFrameInterface* PcxReadFile::openFrame(int index) {
  if (index != 0 || image_.getKind() != FileSpecifierPath) return nullptr;
  auto file = std::make_unique<Platform::BinaryFile>();
  if (!file->openForReading(FormatStreamIo::pathOf(image_))) return nullptr;
  PcxHeader header;
  if (file->readAt(0, header.bytes, PcxHeader::kBytes) != PcxHeader::kBytes) return nullptr;
  // The sides are differences of 16-bit coordinates and can be negative: a left edge of 10 and a
  // right edge of 5 give a width of -4. Row buffers are sized from these values, so they must be
  // at least 1 from here on.
  if (!header.isPcx() || header.encoding() > 1 || header.width() < 1 || header.height() < 1)
    return nullptr;
  return new PcxReadFileFrame(image_, std::move(file), header, correlations_);
}

PcxReadFileFrame::PcxReadFileFrame(const Oxel::FileSpecifier& image,
                                   std::unique_ptr<Platform::BinaryFile> file,
                                   const PcxHeader& header,
                                   CorrelationPropertySetIterator* correlations)
    : image_(image), correlations_(correlations), file_(std::move(file)), header_(header) {
  height_ = header_.height();
  width_ = header_.width();
  bits_ = header_.bitsPerPixel();
  // Depths not listed here keep the defaults: no palette, 8-bit data and model 0.
  if (bits_ == 1) {
    paletteSize_ = 2;
    dataType_ = DataType1Bit;
    dataModelType_ = DataModelTypeBitonal;
  } else if (bits_ == 2 || bits_ == 4 || bits_ == 8) {
    // One entry for each pixel value, so 4 bits give 1 << 4 = 16 entries.
    paletteSize_ = 1 << bits_;
    dataType_ = DataType8Bit;
  } else if (bits_ == 24 || bits_ == 32) {
    dataType_ = DataType32Bit;
    dataModelType_ = DataModelTypeRgb;
  }
  // Needs bits_, and must run before the ramp test below reads palette_.
  readPalette();
  if (paletteSize_ > 2) {
    // A palette whose entry i is (i, i, i) throughout maps each index to itself, so the image is
    // treated as gray even when the header does not say so. One differing entry ends the scan and
    // leaves the decision to the header's palette field.
    bool ramp = true;
    for (int i = 0; i < paletteSize_ && ramp; ++i)
      ramp = palette_[3 * i] == i && palette_[3 * i + 1] == i && palette_[3 * i + 2] == i;
    dataModelType_ = header_.paletteInfo() == 2 || ramp ? DataModelTypeGray : DataModelTypePalette;
  }
  if (!correlations_) return;
  const int h = header_.horizontalDpi();
  const int v = header_.verticalDpi();
  // At 300 dpi a pixel measures 1/300. If either density is zero, both sides fall back to 1.0,
  // which avoids the division by zero.
  Oxel::readExternalCorrelations(*correlations_, height_, width_,
                                 [h, v](Oxel::FormatCodecExternalCorrelation& correlation) {
                                   correlation.setPixelSize(h && v ? Oxel::Vector2d(1.0 / h, 1.0 / v)
                                                                   : Oxel::Vector2d(1.0, 1.0));
                                   correlation.setUnits(kCorrelationUnits);
                                 });
}

PcxReadFileFrame::~PcxReadFileFrame() = default;

void PcxReadFileFrame::readPalette() {
  // These 48 bytes are the 16 RGB entries in the header. They are the whole palette for up to 4
  // bits and the fallback for the first 16 entries at 8 bits.
  std::memcpy(palette_, header_.colorMap(), 48);
  if (bits_ == 8) {
    // Past the header's 16 entries: the version 5 trailer, else a gray ramp.
    for (int i = 16; i < 256; ++i)
      palette_[3 * i] = palette_[3 * i + 1] = palette_[3 * i + 2] = static_cast<std::uint8_t>(i);
    const std::int64_t size = file_->size();
    // The size test keeps the trailer clear of the header: the smallest file accepted has 128 +
    // 769 = 897 bytes, which puts the entries at offset 129.
    if (header_.version() == 5 && size >= PcxHeader::kBytes + PcxHeader::kTrailerBytes) {
      std::uint8_t trailer[768];
      // The entries go through a local buffer so that a short read leaves the fallback palette
      // whole.
      if (file_->readAt(size - 768, trailer, sizeof trailer) == sizeof trailer)
        std::memcpy(palette_, trailer, sizeof trailer);
    }
  }
  // Two equal entries would make both pixel values look the same, so the second is moved down by
  // one per channel. The cast wraps, so two black entries become 0 and 255, black and white.
  if (bits_ == 1 && std::memcmp(palette_, palette_ + 3, 3) == 0)
    for (int c = 0; c < 3; ++c) palette_[3 + c] = static_cast<std::uint8_t>(palette_[c] - 1);
}

bool PcxReadFileFrame::supportsAccess(int access) { return access == 0; }

int PcxReadFileFrame::getFrameIndex() { return 1; }

void PcxReadFileFrame::getSize(int& height, int& width) {
  height = height_;
  width = width_;
}

int PcxReadFileFrame::getDataModelType() { return dataModelType_; }

DataType PcxReadFileFrame::getDataType() { return dataType_; }

int PcxReadFileFrame::getBitsPerPixel() { return bits_ == 16 || bits_ == 32 ? 24 : bits_; }

SampleFormat PcxReadFileFrame::getSampleFormat() { return SampleFormatUnsigned; }

PackedLayout PcxReadFileFrame::getPackedLayout() { return PackedLayoutNone; }

int PcxReadFileFrame::getOrientation() { return 0; }

int PcxReadFileFrame::getPaletteSize() { return paletteSize_; }

// Copies no more than paletteSize_ entries; whatever else the caller's buffer holds stays
// untouched.
void PcxReadFileFrame::getPalette(int count, std::uint8_t* out) {
  if (!out || count <= 0) return;
  std::memcpy(out, palette_, static_cast<std::size_t>(3 * std::min(count, paletteSize_)));
}

Oxel::RowIteratorInterface* PcxReadFileFrame::createRowIterator() {
  // This check comes first so that the choices below see only supported layouts; one plane of 2
  // bits, for instance, stops here.
  if (!header_.isDelivered()) return nullptr;
  if (header_.planes() == 1) {
    switch (bits_) {
      case 1: return new PcxRowIterator_1_1(image_, header_);
      case 4: return new PcxRowIterator_4_8(image_, header_, isGray());
      case 8: return new PcxRowIterator_8_8(image_, header_, isGray(), palette_);
      default: return nullptr;
    }
  }
  if (bits_ == 24 && header_.bitsPerPlane() == 8) return new PcxRowIterator_24_32(image_, header_);
  // With single planes and three planes of 8 bits dealt with, only planes of 1 bit are left.
  return new PcxRowIterator_planar(image_, header_);
}

bool PcxReadFileFrame::isTiled(int, int) { return false; }

// Returns a new object that the caller owns, or null when either density is zero, since that means
// no usable density.
Oxel::FormatCodecPropertyInterface* PcxReadFileFrame::makeDensity() const {
  const int h = header_.horizontalDpi();
  const int v = header_.verticalDpi();
  if (!h || !v) return nullptr;
  return new PcxDensityProperty(static_cast<std::uint16_t>(h), static_cast<std::uint16_t>(v));
}

Oxel::FormatCodecPropertySetIterator* PcxReadFileFrame::getProperties() {
  auto set = std::make_unique<PcxPropertySetIterator>();
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> density(makeDensity());
  if (density) set->add(density.get());
  if (correlations_) Oxel::addValidCorrelations(*correlations_, *set);
  set->reset();
  return set.release();
}

// Only the density can be found by name; correlations are reached through getProperty() or
// getProperties().
Oxel::FormatCodecPropertyInterface* PcxReadFileFrame::getPropertyByName(
    const Oxel::StringBuffer& name) {
  Oxel::StringBuffer densityName;
  loadCodecString(kDensityNameString, densityName);
  return stringBuffersEqual(name, densityName) ? makeDensity() : nullptr;
}

Oxel::FormatCodecPropertyInterface* PcxReadFileFrame::getProperty(int kind) {
  if (kind == PropertyKindDensity) return makeDensity();
  if (kind == PropertyKindCorrelation && correlations_)
    return Oxel::cloneFirstValidCorrelation(*correlations_);
  return nullptr;
}
