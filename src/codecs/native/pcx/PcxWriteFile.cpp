/*
 * Collects the settings of one PCX frame directly in header bytes, then checks them against a row
 * source and writes header, encoded rows and palette to the output. The setters of the frame and
 * writeFrame share that header: sizes, depth and density are put in by the one and read back by
 * the other. The output has to be set before writeFrame can produce anything, and before
 * createFrame if the correlations are to be made for its name. A finished frame sets written_,
 * after which both a new output and a second frame are refused.
 */
#include "codecs/native/pcx/PcxWriteFile.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "codecs/common/WriteCorrelations.h"
#include "oxel/CodecStrings.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/Exceptions.h"
#include "oxel/FormatCodecCorrelation.h"
#include "oxel/RowIteratorInterface.h"
#include "oxel/StringBuffer.h"
#include "platform/LittleEndian.h"

namespace {

constexpr int kDensityNameString = 8103;
constexpr int kMaxSide = 65536;

[[noreturn]] void fail(const char* message, int code) {
  Oxel::raise<Oxel::FormatCodecException>(message, code);
}

// Stores the low 16 bits of value, low byte first, at byte offset at; callers keep value within 0
// to 65535.
void put16(PcxHeader& header, int at, int value) {
  LittleEndian::storeU16(header.bytes + at, static_cast<std::uint16_t>(value));
}

}  // namespace

PcxWriteFileFrame::PcxWriteFileFrame(CorrelationPropertySetIterator* correlations)
    : correlations_(correlations) {
  for (int i = 0; i < 256; ++i)
    palette_[3 * i] = palette_[3 * i + 1] = palette_[3 * i + 2] = static_cast<std::uint8_t>(i);
}

// The frame owns the set handed to its constructor; deleting null does nothing.
PcxWriteFileFrame::~PcxWriteFileFrame() { delete correlations_; }

void PcxWriteFileFrame::setSize(int height, int width) {
  if (height < 1 || height > kMaxSide || width < 1 || width > kMaxSide)
    fail("Invalid Bits Per Pixel", 9);
  // The header holds the last coordinate, not the count, so a side of 65536 is stored as 65535 and
  // still fits 16 bits. writeFrame adds the 1 back before comparing.
  put16(header_, 8, width - 1);
  put16(header_, 10, height - 1);
  sized_ = true;
}

void PcxWriteFileFrame::setDataModelType(int type) {
  std::uint8_t* b = header_.bytes;
  if (type == DataModelTypePalette || type == DataModelTypeGray) {
    // A depth of 1 set earlier is refused for palette and gray, while bitonal below replaces
    // whatever depth was there.
    if (b[3] != 0 && b[3] != 8) fail("Invalid Bits Per Pixel", 7);
    b[3] = 8;
    b[65] = 1;
  } else if (type == DataModelTypeBitonal) {
    b[3] = 1;
    b[65] = 1;
    // writeFrame accepts a bitonal frame only with a palette size of 2, so a different count set
    // after this makes the write fail with code 4.
    paletteSize_ = 2;
  } else {
    fail("Invalid Bits Per Pixel", 6);
  }
  dataModelType_ = type;
}

void PcxWriteFileFrame::setStorageBits(int bits) { storageBits_ = bits; }

void PcxWriteFileFrame::setBitsPerPixel(int bits) {
  if (bits != 1 && bits != 8) fail("Invalid Bits Per Pixel", 7);
  // Before a model is chosen the depth is stored for setDataModelType to test. Afterwards the
  // model has fixed it, and the call only checks that the value agrees.
  switch (dataModelType_) {
    case 0:
      header_.bytes[3] = static_cast<std::uint8_t>(bits);
      break;
    case DataModelTypePalette:
    case DataModelTypeGray:
      if (bits != 8) fail("Invalid Bits Per Pixel", 7);
      break;
    case DataModelTypeBitonal:
      if (bits != 1) fail("Invalid Bits Per Pixel", 7);
      break;
    default:
      break;
  }
}

void PcxWriteFileFrame::setPaletteSize(int count) {
  // Counts out of range are ignored and the earlier count stays in force.
  if (count >= 1 && count <= 256) paletteSize_ = count;
}

void PcxWriteFileFrame::setPalette(const std::uint8_t* entries) {
  // The amount copied follows the current palette size, so setPaletteSize has to come first: with
  // 0 nothing is copied, with 16 the first 48 bytes are replaced and the rest keep their values.
  if (entries) std::memcpy(palette_, entries, static_cast<std::size_t>(3 * paletteSize_));
}

Oxel::FormatCodecPropertySetIterator* PcxWriteFileFrame::getProperties() {
  // The unique_ptr frees the set if an addition throws; the caller owns it after the release.
  auto set = std::make_unique<PcxPropertySetIterator>();
  const PcxDensityProperty density(static_cast<std::uint16_t>(header_.horizontalDpi()),
                                   static_cast<std::uint16_t>(header_.verticalDpi()));
  set->add(&density);
  addEveryCorrelation(correlations_, *set);
  set->reset();
  return set.release();
}

Oxel::FormatCodecPropertyInterface* PcxWriteFileFrame::getPropertyByName(
    const Oxel::StringBuffer& name) {
  Oxel::StringBuffer densityName;
  loadCodecString(kDensityNameString, densityName);
  return stringBuffersEqual(name, densityName) ? getProperty(PropertyKindDensity) : nullptr;
}

Oxel::FormatCodecPropertyInterface* PcxWriteFileFrame::getProperty(int kind) {
  if (kind != PropertyKindDensity) return nullptr;
  return new PcxDensityProperty(static_cast<std::uint16_t>(header_.horizontalDpi()),
                                static_cast<std::uint16_t>(header_.verticalDpi()));
}

bool PcxWriteFileFrame::setProperty(const Oxel::FormatCodecPropertyInterface& property) {
  // Density goes into header bytes 12 to 15, which writeFrame copies to the file. Correlations are
  // gathered in accepted_ and used only after the image is complete; other properties are refused.
  if (const auto* density = dynamic_cast<const PcxDensityProperty*>(&property)) {
    put16(header_, 12, density->horizontal());
    put16(header_, 14, density->vertical());
    return true;
  }
  if (const auto* correlation = dynamic_cast<const Oxel::FormatCodecCorrelation*>(&property)) {
    accepted_.add(correlation);
    return true;
  }
  return false;
}

void PcxWriteFileFrame::clearProperties() {
  put16(header_, 12, 0);
  put16(header_, 14, 0);
}

bool PcxWriteFileFrame::hasRequiredAttributes() { return true; }

PcxWriteFile::PcxWriteFile(Oxel::ImageFormatCodec* codec) : codec_(codec) {}

PcxWriteFile::~PcxWriteFile() = default;

Oxel::WriteImageFileFrameInterface* PcxWriteFile::createFrame() {
  // Holds the set until the frame exists. Releasing it earlier would leak it if the frame's
  // allocation failed; not releasing it would delete it twice.
  std::unique_ptr<CorrelationPropertySetIterator> correlations(
      makeWriteCorrelations(codec_, output_));
  auto* frame = new PcxWriteFileFrame(correlations.get());
  correlations.release();
  return frame;
}

Oxel::ImageFormatCodec* PcxWriteFile::getCodec() { return codec_; }

bool PcxWriteFile::setOutputFile(const Oxel::FileSpecifier& file) {
  if (file.getKind() != FileSpecifierPath || written_) return false;
  if (!file_.create(file)) return false;
  // The name changes only once the file has been created, so a failed call leaves the former one.
  output_ = file;
  return true;
}

const Oxel::FileSpecifier* PcxWriteFile::getFileSpecifier() { return &output_; }

int PcxWriteFile::getFileCount() { return 1; }

Oxel::FileSpecifier PcxWriteFile::getFileSpecifierAt(int) { return output_; }

void PcxWriteFile::encodeRow(const std::uint8_t* row, int bytes, std::vector<std::uint8_t>& out) {
  int i = 0;
  while (i < bytes) {
    const std::uint8_t value = row[i];
    // The count has six bits, hence at most 63 per run: 100 equal bytes v become FF v (63) and E5
    // v (37).
    int run = 1;
    while (i + run < bytes && run < 63 && row[i + run] == value) ++run;
    // A lone byte with both top bits set would be read as a count, so it is written as a run of
    // one. The bytes 05 05 05 C8 become C3 05 C1 C8.
    if (run > 1 || value >= 0xC0) {
      out.push_back(static_cast<std::uint8_t>(0xC0 | run));
      out.push_back(value);
    } else {
      out.push_back(value);
    }
    i += run;
  }
}

int PcxWriteFile::writeFrame(Oxel::WriteImageFileFrameInterface* frameInterface,
                             Oxel::RowIteratorInterface* rows) {
  if (!frameInterface || !rows) fail("NULL parameter", 0);
  auto* frame = dynamic_cast<PcxWriteFileFrame*>(frameInterface);
  if (!frame) fail("Invalid Frame Attributes", 0);
  if (!frame->hasRequiredAttributes()) fail("Required Properties Not Set", 1);
  const int columns = rows->getNumColumns();
  const int rowCount = rows->getNumRows();
  if (columns < 1 || rowCount < 1) fail("Invalid RowIterator dimensions", 2);
  const PcxHeader& built = frame->header();
  if (columns != built.u16(8) + 1 || rowCount != built.u16(10) + 1)
    fail("RowIterator-Set Parameters mismatch", 3);
  const int bits = built.bitsPerPlane();
  bool complete = frame->isSized();
  // Each model has its own test of depth and palette size; a model never set ends in the default
  // and fails.
  switch (frame->dataModelType()) {
    case DataModelTypePalette: complete = complete && bits == 8 && frame->paletteSize() == 256; break;
    case DataModelTypeGray: complete = complete && bits == 8; break;
    case DataModelTypeBitonal: complete = complete && bits == 1 && frame->paletteSize() == 2; break;
    default: complete = false;
  }
  if (!complete) fail("Parameters Set mismatch", 4);
  if (written_) fail("PCX does not support multiple frames", 5);
  // Without an open output the result is 0, and the iterator has not been started.
  if (!file_.isOpen()) return 0;

  PcxHeader header;
  header.bytes[0] = 10;
  header.bytes[1] = 5;
  header.bytes[2] = 1;
  header.bytes[3] = static_cast<std::uint8_t>(bits);
  std::memcpy(header.bytes + 8, built.bytes + 8, 8);  // xmax, ymax, dpi
  header.bytes[65] = 1;
  // Bits are rounded up to whole bytes: 10 columns of 1 bit take (10 + 7) / 8 = 2 bytes.
  const int bytesPerLine = bits == 1 ? (columns + 7) / 8 : columns;
  put16(header, 66, bytesPerLine);
  file_.write(header.bytes, PcxHeader::kBytes);

  // The encoder reads bytesPerLine bytes whatever the iterator's own row size is, so the buffer
  // takes the larger of the two.
  Oxel::DataBuffer row(std::max(rows->getRowBytes(), bytesPerLine));
  std::memset(row.getData(), 0, static_cast<std::size_t>(row.getSize()));
  std::vector<std::uint8_t> encoded;
  rows->start();
  for (int r = 0; r < rowCount; ++r) {
    rows->readRow(row);
    std::uint8_t* data = row.getData();
    // Bitonal rows are inverted here just as PcxRowIterator_1_1 inverts them on reading, so a
    // written image reads back with the same bits.
    if (bits == 1)
      for (int i = 0; i < bytesPerLine; ++i) data[i] = static_cast<std::uint8_t>(~data[i]);
    encoded.clear();
    // Each row is encoded by itself, so no run crosses into the next row.
    encodeRow(data, bytesPerLine, encoded);
    file_.write(encoded.data(), encoded.size());
    // The iterator advances only between rows, never after the last. If it ends early, the file is
    // closed without keep(), written_ stays false and the result is 0.
    if (r + 1 < rowCount && !rows->nextRow()) {
      rows->finish();
      file_.close();
      return 0;
    }
  }
  rows->finish();
  // The byte 12 announces the 256-colour palette. All 768 bytes follow for every model, bitonal
  // included.
  const std::uint8_t marker = 12;
  file_.write(&marker, 1);
  file_.write(frame->palette(), 768);
  file_.keep();
  file_.close();
  written_ = true;
  // The correlations come last, when the image file is already complete and closed.
  Oxel::writeExternalCorrelations(frame->accepted(), rowCount, columns, bits);
  return 1;
}
