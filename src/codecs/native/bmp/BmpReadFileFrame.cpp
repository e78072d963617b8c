/*
 * Turns the headers and palette of a BMP into a frame description and creates the row iterators
 * that deliver its pixels. The constructor does all the parsing: readHeaders() checks and stores
 * the layout and has readPalette() fill the colour table, then feedCorrelations() uses the
 * resulting size and density. The getters answer from those stored fields without touching the
 * stream. Iterators receive the frame's own stream pointer, so a frame that owns its stream has to
 * outlive them.
 */
#include "codecs/native/bmp/BmpReadFileFrame.h"

#include <climits>
#include <cstring>
#include <memory>

#include "codecs/common/CodecErrorText.h"
#include "codecs/native/bmp/BmpDensityProperty.h"
#include "codecs/native/bmp/BmpHeader.h"
#include "codecs/native/bmp/BmpPropertySetIterator.h"
#include "codecs/native/bmp/BmpRLERowIterator.h"
#include "codecs/native/bmp/BmpRowIteratorUC.h"
#include "oxel/CodecStrings.h"
#include "oxel/CodecTypes.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/DataModel.h"
#include "oxel/DataStreamInterface.h"
#include "oxel/Exceptions.h"
#include "oxel/FormatCodecExternalCorrelation.h"
#include "oxel/StringBuffer.h"

namespace {

// Selects the text that getPropertyByName() compares the requested name with.
constexpr int kDensityNameString = 106;

}  // namespace

BmpReadFileFrame::BmpReadFileFrame(Oxel::SeekableDataStreamInterface* stream, bool ownsStream,
                                   CorrelationPropertySetIterator* correlations,
                                   const Oxel::FileSpecifier& image)
    : stream_(stream), correlations_(correlations), image_(image), ownsStream_(ownsStream) {
  // The destructor does not run for an object whose constructor throws, so the objects handed over
  // are released here before the error goes on.
  try {
    if (!stream_) throwCorruptImageFileException();
    readHeaders();
    feedCorrelations();
  } catch (...) {
    delete correlations_;
    if (ownsStream_) delete stream_;
    throw;
  }
}

BmpReadFileFrame::~BmpReadFileFrame() {
  delete correlations_;
  if (ownsStream_) delete stream_;
}

void BmpReadFileFrame::readHeaders() {
  BmpHeader header;
  if (header.read(*stream_) != BmpHeader::ReadStatus::Read) throwCorruptImageFileException();
  const int fileSize = stream_->seek(0, Oxel::DataStreamSeekEnd);
  if (fileSize < 0) throwCorruptImageFileException();
  switch (header.judge(fileSize)) {
    case IdentifyResultThisFormat:
      break;
    case IdentifyResultUnsupportedVariant:
      // A depth without a row iterator still makes a frame; other variants
      // would come out in wrong colours.
      if (BmpHeader::isReadableBitCount(header.bitCount) ||
          (!header.isCore() && header.compression > BmpHeader::kCompressionRle4))
        Oxel::raise<Oxel::FormatCodecException>("Invalid Color Model", 6);
      break;
    default:
      throwCorruptImageFileException();
  }
  // These values are ints from here on, so they are checked while still 64-bit. A width of
  // 600,000,000 fits an int, but at 4 bytes a pixel its row of 2,400,000,000 bytes does not.
  if (header.outputRowBytes() > INT_MAX || header.height > INT_MAX || header.width > INT_MAX)
    throwCorruptImageFileException();

  height_ = static_cast<int>(header.height);
  width_ = static_cast<int>(header.width);
  bitCount_ = header.bitCount;
  topDown_ = header.topDown;
  rle_ = header.isRle();
  rowBytes_ = static_cast<int>(header.outputRowBytes());
  dataOffset_ = header.dataOffset;
  endOfPixelData_ = header.endOfPixelData();
  // Without a positive x resolution both densities keep their initial -1, which makeDensity() and
  // feedCorrelations() take as unknown.
  if (!header.isCore() && header.xResolution > 0) {
    xDensity_ = header.xResolution;
    // A missing y resolution means square pixels.
    yDensity_ = header.yResolution > 0 ? header.yResolution : header.xResolution;
  }

  sampleFormat_ = SampleFormatUnsigned;
  packedLayout_ = PackedLayoutNone;
  switch (bitCount_) {
    case 1:
      dataModelType_ = DataModelTypeBitonal;
      dataType_ = DataType1Bit;
      bitsUsed_ = 1;
      break;
    case 4:
    case 8:
      dataModelType_ = DataModelTypePalette;
      // 4-bit pixels are delivered one to a byte, so both depths share this type and only
      // bitsUsed_ tells them apart.
      dataType_ = DataType8Bit;
      bitsUsed_ = bitCount_;
      break;
    case 16:
      dataModelType_ = DataModelTypeRgb5b;
      dataType_ = DataType16Bit;
      packedLayout_ = header.layout16();
      // The 5-6-5 layout uses all 16 bits; 5-5-5 leaves one unused.
      bitsUsed_ = packedLayout_ == PackedLayout565 ? 16 : 15;
      sampleFormat_ = SampleFormatPacked5Bit;
      break;
    // 24-bit and 32-bit data land here, both delivered as 32-bit pixels, and so do depths without
    // a row iterator.
    default:
      dataModelType_ = DataModelTypeRgb;
      dataType_ = DataType32Bit;
      bitsUsed_ = bitCount_;
      break;
  }

  const int entries = header.paletteEntries();
  if (entries > 0) readPalette(header.paletteOffset(), entries, header.paletteEntryBytes());

  if (bitCount_ == 1) {
    static const std::uint8_t whiteBlack[6] = {255, 255, 255, 0, 0, 0};
    // Only white at index 0 with black at index 1 counts as not inverted; any other pair, coloured
    // ones included, sets the flag.
    invertedBitonal_ = std::memcmp(palette_, whiteBlack, sizeof whiteBlack) != 0;
  } else if (bitCount_ == 4 || bitCount_ == 8) {
    // Gray when every entry is the level its index is delivered as: i for
    // 8-bit frames, 17 i for 4-bit frames (whose indexes are widened by 17),
    // so a gray frame shows exactly the palette's colours.
    const int step = bitCount_ == 4 ? 17 : 1;
    bool gray = true;
    // In a 4-bit file entry 3 has to be 51, 51, 51. Only entries the file carries are compared, so
    // a short gray ramp still counts as gray, and so would an empty palette.
    for (int i = 0; i < paletteSize_ && gray; ++i) {
      const std::uint8_t* e = palette_ + 3 * i;
      const int level = step * i;
      gray = e[0] == level && e[1] == level && e[2] == level;
    }
    if (gray) dataModelType_ = DataModelTypeGray;
  }
}

void BmpReadFileFrame::readPalette(std::int64_t offset, int entries, int entryBytes) {
  // Holds 256 entries of up to 4 bytes. The caller must not ask for more, which is also the
  // capacity of palette_.
  std::uint8_t bytes[256 * 4];
  const int n = entries * entryBytes;
  // Starts at -1 so that a read which never sets it counts as failed.
  int delivered = -1;
  if (offset > INT_MAX ||
      stream_->seek(static_cast<int>(offset), Oxel::DataStreamSeekBegin) != offset)
    throwCorruptImageFileException();
  stream_->read(n, bytes, &delivered);
  if (delivered != n) throwCorruptImageFileException();
  for (int i = 0; i < entries; ++i) {
    // Stored bytes 10, 20, 30 become red 30, green 20, blue 10. The fourth byte of the longer
    // entries is skipped.
    const std::uint8_t* in = bytes + i * entryBytes;  // blue, green, red
    palette_[3 * i] = in[2];
    palette_[3 * i + 1] = in[1];
    palette_[3 * i + 2] = in[0];
  }
  paletteSize_ = entries;
}

void BmpReadFileFrame::feedCorrelations() {
  if (!correlations_) return;
  const double x = xDensity_;
  const double y = yDensity_;
  Oxel::readExternalCorrelations(*correlations_, height_, width_,
                                 [x, y](Oxel::FormatCodecExternalCorrelation& correlation) {
                                   // Pixels per metre turn into metres per pixel: 2835 gives about
                                   // 0.000353. Testing x is enough for both divisions, because
                                   // readHeaders() sets a positive y density whenever it sets x.
                                   // Without a density the pixel size is 1 by 1 with no unit.
                                   if (x > 0) {
                                     correlation.setPixelSize(Oxel::Vector2d(1.0 / x, 1.0 / y));
                                     correlation.setUnits(CorrelationUnitMetre);
                                   } else {
                                     correlation.setPixelSize(Oxel::Vector2d(1.0, 1.0));
                                     correlation.setUnits(CorrelationUnitNone);
                                   }
                                 });
}

bool BmpReadFileFrame::supportsAccess(int access) {
  if (access == FrameAccessSequentialRows) return true;
  // RLE rows have no fixed length, so a row can only be found by decoding those before it.
  // Top-down files are limited to sequential access as well.
  if (access == FrameAccessSubRegions) return !topDown_ && !rle_;
  return false;
}

int BmpReadFileFrame::getFrameIndex() { return 1; }

void BmpReadFileFrame::getSize(int& height, int& width) {
  height = height_;
  width = width_;
}

int BmpReadFileFrame::getDataModelType() { return dataModelType_; }

DataType BmpReadFileFrame::getDataType() { return dataType_; }

int BmpReadFileFrame::getBitsPerPixel() { return bitsUsed_; }

SampleFormat BmpReadFileFrame::getSampleFormat() { return sampleFormat_; }

PackedLayout BmpReadFileFrame::getPackedLayout() { return packedLayout_; }

// Uncompressed rows come out last stored row first, RLE rows in file order,
// so the delivered rows start at the bottom image row when exactly one of
// top-down and RLE holds.
int BmpReadFileFrame::getOrientation() { return topDown_ != rle_ ? 2 : 0; }

int BmpReadFileFrame::getPaletteSize() { return paletteSize_; }

// count is in entries, so out needs room for three bytes each. Entries beyond the stored palette
// are left as they were.
void BmpReadFileFrame::getPalette(int count, std::uint8_t* out) {
  if (!out || count <= 0) return;
  const int n = count < paletteSize_ ? count : paletteSize_;
  std::memcpy(out, palette_, static_cast<std::size_t>(3 * n));
}

void BmpReadFileFrame::fourBitTable(std::uint8_t table[16]) const {
  // In gray frames index 15 becomes 255, so the levels span the whole byte and agree with the gray
  // test in readHeaders(). Palette frames keep the plain index, which the caller looks up in the
  // palette.
  const int step = dataModelType_ == DataModelTypeGray ? 17 : 1;
  for (int i = 0; i < 16; ++i) table[i] = static_cast<std::uint8_t>(i * step);
}

Oxel::RowIteratorInterface* BmpReadFileFrame::createRowIterator() {
  std::uint8_t table[16];
  fourBitTable(table);
  // Tested before the bit count, since depths 4 and 8 also have iterators for uncompressed rows
  // that would misread run-length codes.
  if (rle_)
    return new BmpRLERowIterator(stream_, height_, width_, bitCount_, rowBytes_, dataOffset_,
                                 table);
  switch (bitCount_) {
    case 1:
      return new BmpRowIterator_1_1(stream_, height_, width_, rowBytes_, endOfPixelData_,
                                    invertedBitonal_);
    case 4:
      return new BmpRowIterator_4_8(stream_, height_, width_, rowBytes_, endOfPixelData_, table);
    case 8:
      return new BmpRowIterator_8_8(stream_, height_, width_, rowBytes_, endOfPixelData_);
    case 16:
      return new BmpRowIterator_16_16(stream_, height_, width_, rowBytes_, endOfPixelData_);
    case 24:
      return new BmpRowIterator_24_32(stream_, height_, width_, rowBytes_, endOfPixelData_);
    case 32:
      return new BmpRowIterator_32_32(stream_, height_, width_, rowBytes_, endOfPixelData_);
    default:
      return nullptr;
  }
}

bool BmpReadFileFrame::isTiled(int, int) { return false; }

// Makes a new object on each call, or null when the header gave no density. Dividing by 100 turns
// pixels per metre into pixels per centimetre, so 2835 becomes 28.35.
Oxel::FormatCodecPropertyInterface* BmpReadFileFrame::makeDensity() const {
  if (!(xDensity_ > 0)) return nullptr;
  return new BmpDensityProperty(xDensity_ / 100.0, yDensity_ / 100.0);
}

Oxel::FormatCodecPropertySetIterator* BmpReadFileFrame::getProperties() {
  auto set = std::make_unique<BmpPropertySetIterator>();
  std::unique_ptr<Oxel::FormatCodecPropertyInterface> density(makeDensity());
  if (density) set->add(density.get());
  if (correlations_) Oxel::addValidCorrelations(*correlations_, *set);
  set->reset();
  return set.release();
}

// Density is the only property found by name. Correlations are reached through getProperties() or
// by kind.
Oxel::FormatCodecPropertyInterface* BmpReadFileFrame::getPropertyByName(
    const Oxel::StringBuffer& name) {
  Oxel::StringBuffer densityName;
  loadCodecString(kDensityNameString, densityName);
  if (!stringBuffersEqual(name, densityName)) return nullptr;
  return makeDensity();
}

// For a correlation this gives a clone of the first valid one only; getProperties() is the way to
// the others.
Oxel::FormatCodecPropertyInterface* BmpReadFileFrame::getProperty(int kind) {
  if (kind == PropertyKindDensity) return makeDensity();
  if (kind == PropertyKindCorrelation && correlations_)
    return Oxel::cloneFirstValidCorrelation(*correlations_);
  return nullptr;
}
