/*
 * Collects the attributes of one frame and writes them with its rows as an uncompressed Targa
 * file. The setters of TargaWriteFileFrame check each value and pass it to a TargaHeader;
 * writeFrame() then compares that header with the row iterator and writes header, colour map,
 * pixels, an extension area when there is alpha, and the footer. The order of calls matters:
 * setOutputFile() before createFrame(), the data model type before the bit depth, and the bit
 * depth before the transparency property. A write file takes one frame, after which written_
 * blocks further output.
 */
#include "codecs/native/targa/TargaWriteFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "codecs/common/WriteCorrelations.h"
#include "codecs/native/targa/TargaFile.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/FormatCodecCorrelation.h"
#include "oxel/RowIteratorInterface.h"
#include "platform/LittleEndian.h"

namespace {

constexpr int kMaxSide = 65534;

[[noreturn]] void fail(const char* message, int code) {
  Oxel::raise<Oxel::FormatCodecException>(message, code);
}

[[noreturn]] void invalidBits() { fail("Invalid Bits Per Pixel", 7); }

}  // namespace

TargaWriteFileFrame::TargaWriteFileFrame(CorrelationPropertySetIterator* correlations)
    : correlations_(correlations) {}

TargaWriteFileFrame::~TargaWriteFileFrame() { delete correlations_; }

// A side out of range is not reported here. The header keeps its earlier value, 0 at first, and
// writeFrame() raises an error when the iterator's dimensions differ from it.
void TargaWriteFileFrame::setSize(int height, int width) {
  height_ = height;
  width_ = width;
  if (width >= 1 && width <= kMaxSide) header_.setWidth(width);
  if (height >= 1 && height <= kMaxSide) header_.setHeight(height);
}

void TargaWriteFileFrame::setDataModelType(int type) {
  if (type != DataModelTypeRgb && type != DataModelTypePalette && type != DataModelTypeGray)
    fail("Invalid Color Model", 6);
  dataModelType_ = type;
  header_.setKind(type);
}

// Describes the rows coming in, not the file: true colour arrives as 32-bit words even when 24
// bits per pixel are stored. Type 0 means that no data model has been set yet, so either width
// passes.
void TargaWriteFileFrame::setStorageBits(int bits) {
  const bool fits = dataModelType_ == 0                   ? bits == 8 || bits == 32
                    : dataModelType_ == DataModelTypeRgb ? bits == 32
                                                          : bits == 8;
  if (!fits) invalidBits();
}

// Alpha is recorded only when the type is already RGB: 32 bits given before setDataModelType() is
// accepted but leaves hasAlpha_ false. The header is not touched, and its pixels stay at 24 bits
// until setProperty() receives the transparency.
void TargaWriteFileFrame::setBitsPerPixel(int bits) {
  hasAlpha_ = false;
  if (dataModelType_ == 0) {
    if (bits != 8 && bits != 24 && bits != 32) invalidBits();
  } else if (dataModelType_ == DataModelTypeRgb) {
    if (bits != 24 && bits != 32) invalidBits();
    hasAlpha_ = bits == 32;
  } else if (bits != 8) {
    invalidBits();
  }
}

void TargaWriteFileFrame::setPaletteSize(int count) {
  if (count >= 1 && count <= 256) paletteSize_ = count;
}

// Reads 3 * paletteSize_ bytes, so setPaletteSize() must come first. The remaining entries become
// black, because the file stores all 256.
void TargaWriteFileFrame::setPalette(const std::uint8_t* entries) {
  if (!entries) return;
  std::memset(palette_, 0, sizeof palette_);
  std::memcpy(palette_, entries, static_cast<std::size_t>(3 * paletteSize_));
  header_.setPalette(palette_);
}

Oxel::FormatCodecPropertySetIterator* TargaWriteFileFrame::getProperties() {
  auto set = std::make_unique<TargaPropertySetIterator>();
  if (hasAlpha_) {
    const TargaTransparency transparency;
    set->add(&transparency);
  }
  addEveryCorrelation(correlations_, *set);
  set->reset();
  return set.release();
}

Oxel::FormatCodecPropertyInterface* TargaWriteFileFrame::getPropertyByName(
    const Oxel::StringBuffer&) {
  return nullptr;
}

Oxel::FormatCodecPropertyInterface* TargaWriteFileFrame::getProperty(int kind) {
  if (kind == PropertyKindTransparency && hasAlpha_) return new TargaTransparency();
  return nullptr;
}

// Takes valid correlations, kept for writeFrame() to write out at its end, and alpha-channel
// transparency on a 32-bit RGB frame. The answer is false for anything else.
bool TargaWriteFileFrame::setProperty(const Oxel::FormatCodecPropertyInterface& property) {
  if (const auto* correlation = dynamic_cast<const Oxel::FormatCodecCorrelation*>(&property)) {
    if (!correlation->isValid()) return false;
    accepted_.add(correlation);
    return true;
  }
  if (const auto* transparency = dynamic_cast<const Oxel::FormatCodecTransparency*>(&property)) {
    if (transparency->getType() != TransparencyAlphaChannel || !hasAlpha_) return false;
    // This call is what turns the stored pixels from 24 into 32 bits and makes writeFrame() add
    // the extension area.
    header_.setAlpha();
    return true;
  }
  return false;
}

void TargaWriteFileFrame::clearProperties() {}

bool TargaWriteFileFrame::hasRequiredAttributes() { return true; }

TargaWriteFile::TargaWriteFile(Oxel::ImageFormatCodec* codec) : codec_(codec) {}

TargaWriteFile::~TargaWriteFile() = default;

// The correlations are made for output_, which is why setOutputFile() has to come first. The
// unique_ptr lets go only once the frame exists; from then on the frame deletes the set.
Oxel::WriteImageFileFrameInterface* TargaWriteFile::createFrame() {
  std::unique_ptr<CorrelationPropertySetIterator> correlations(
      makeWriteCorrelations(codec_, output_));
  auto* frame = new TargaWriteFileFrame(correlations.get());
  correlations.release();
  return frame;
}

Oxel::ImageFormatCodec* TargaWriteFile::getCodec() { return codec_; }

bool TargaWriteFile::setOutputFile(const Oxel::FileSpecifier& file) {
  if (file.getKind() != FileSpecifierPath || written_) return false;
  if (!file_.create(file)) return false;
  output_ = file;
  return true;
}

const Oxel::FileSpecifier* TargaWriteFile::getFileSpecifier() { return &output_; }

int TargaWriteFile::getFileCount() { return 1; }

Oxel::FileSpecifier TargaWriteFile::getFileSpecifierAt(int) { return output_; }

// Answers 1 when the file is complete and 0 when no output is open or the row source stops early;
// bad arguments and mismatched attributes raise an exception before anything is written.
int TargaWriteFile::writeFrame(Oxel::WriteImageFileFrameInterface* frameInterface,
                               Oxel::RowIteratorInterface* rows) {
  if (!frameInterface || !rows) fail("NULL parameter", 0);
  auto* frame = dynamic_cast<TargaWriteFileFrame*>(frameInterface);
  if (!frame) fail("Invalid Frame Attributes", 0);
  const int columns = rows->getNumColumns();
  const int rowCount = rows->getNumRows();
  if (columns < 1 || rowCount < 1) fail("Invalid RowIterator dimensions", 2);
  const TargaHeader& header = frame->header();
  if (columns != header.width() || rowCount != header.height())
    fail("RowIterator-Set Parameters mismatch", 3);
  // An image type of 0 means that setDataModelType() was never called.
  if (header.imageType() == 0 || header.width() == 0 || header.height() == 0 ||
      header.width() == 0xFFFF || header.height() == 0xFFFF)
    fail("Parameters Set mismatch", 4);
  if (written_) fail("Targa does not support multiple frames", 5);
  if (!file_.isOpen()) return 0;

  file_.writeAt(0, header.bytes(), TargaHeader::kBytes);
  std::int64_t offset = TargaHeader::kBytes;
  if (header.isColorMapped()) {
    std::vector<std::uint8_t> map(static_cast<std::size_t>(256 * header.entryBytes()));
    header.storeColorMap(map.data());
    file_.writeAt(offset, map.data(), map.size());
    offset += static_cast<std::int64_t>(map.size());
  }
  const int pixelBytes = header.pixelBytes();
  const std::int64_t stride = std::int64_t{columns} * pixelBytes;
  const std::int64_t inputBytes = std::int64_t{columns} * (header.imageType() == 2 ? 4 : 1);
  // The loop below reads columns * 4 bytes for true colour whatever the iterator claims, so the
  // buffer is never smaller than that. Bytes that readRow() does not fill in the first row are 0.
  Oxel::DataBuffer row(static_cast<int>(std::max<std::int64_t>(rows->getRowBytes(), inputBytes)));
  std::memset(row.getData(), 0, static_cast<std::size_t>(row.getSize()));
  std::vector<std::uint8_t> stored(static_cast<std::size_t>(stride));
  rows->start();
  for (int r = 0; r < rowCount; ++r) {
    rows->readRow(row);
    const std::uint8_t* in = row.getData();
    if (pixelBytes == 1) {
      std::memcpy(stored.data(), in, stored.size());
    } else {
      for (int x = 0; x < columns; ++x) {
        // Turns R, G, B, A into B, G, R and keeps the fourth byte only for 32-bit pixels.
        std::uint8_t* out = stored.data() + static_cast<std::ptrdiff_t>(x) * pixelBytes;
        out[0] = in[4 * x + 2];
        out[1] = in[4 * x + 1];
        out[2] = in[4 * x];
        if (pixelBytes == 4) out[3] = in[4 * x + 3];
      }
    }
    // The top row goes last: rows are stored bottom-up.
    file_.writeAt(offset + (rowCount - 1 - r) * stride, stored.data(), stored.size());
    // nextRow() is not asked after the last row. If it fails earlier, the file is closed without
    // keep() and written_ stays false.
    if (r + 1 < rowCount && !rows->nextRow()) {
      rows->finish();
      file_.close();
      return 0;
    }
  }
  rows->finish();
  std::int64_t end = offset + std::int64_t{rowCount} * stride;
  std::uint32_t extensionOffset = 0;
  // A 2 by 2 image with alpha has 16 pixel bytes, so the extension area starts at 18 + 16 = 34 and
  // the footer at 34 + 495 = 529. Without alpha the footer follows the pixels directly and the
  // offset in it stays 0.
  if (header.hasAlpha()) {
    std::uint8_t extension[TargaFile::kExtensionBytes] = {};
    LittleEndian::storeU16(extension, TargaFile::kExtensionBytes);
    extension[469] = ' ';
    extension[494] = 4;
    file_.writeAt(end, extension, sizeof extension);
    extensionOffset = static_cast<std::uint32_t>(end);
    end += TargaFile::kExtensionBytes;
  }
  std::uint8_t footer[TargaFile::kFooterBytes] = {};
  LittleEndian::storeU32(footer, extensionOffset);
  // The 16 signature characters fill bytes 8 to 23 and the full stop byte 24; byte 25 keeps its
  // initial 0.
  std::memcpy(footer + 8, TargaFile::kSignature, 16);
  footer[24] = '.';
  file_.writeAt(end, footer, sizeof footer);
  file_.keep();
  file_.close();
  written_ = true;
  // Side files come last, so they are written only for an image whose rows were all delivered.
  Oxel::writeExternalCorrelations(frame->accepted(), header.height(), header.width(), 8);
  return 1;
}
