/*
 * Checks a frame against its row source, then writes headers, palette and pixels as one BMP file.
 * writeFrame settles the palette and file size before opening the output, points target_ at the
 * file or the caller's stream, and writes through writeBytes and seekTo. Rows are stored from the
 * end of the file backwards, so the first row delivered is the last one stored. If the write does
 * not complete, abandonOutput uses target_ and openedOutput_ to clean up.
 */
#include "codecs/native/bmp/BmpWriteFile.h"

#include <algorithm>
#include <cstring>

#include "codecs/common/FormatStreamIo.h"
#include "codecs/common/WriteCorrelations.h"
#include "codecs/native/bmp/BmpWriteFileFrame.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataModel.h"
#include "oxel/DataStreamInterface.h"
#include "oxel/Exceptions.h"
#include "oxel/RowIteratorInterface.h"
#include "platform/BinaryFile.h"
#include "platform/LittleEndian.h"

namespace {

constexpr int kFileHeaderBytes = 14;
constexpr int kInfoHeaderBytes = 40;

[[noreturn]] void fail(const char* message, int code) {
  Oxel::raise<Oxel::FormatCodecException>(message, code);
}

[[noreturn]] void writeError() { Oxel::raise<Oxel::FileIOException>("Write file error", 5); }

bool isSubByteOrByte(int bits) { return bits == 2 || bits == 4 || bits == 8; }

// Whether the frame's colour kind, bit count and palette make a BMP file.
bool isWritableCombination(const BmpWriteFileFrame& frame) {
  const BmpInfoHeader& header = frame.header();
  if (header.width < 1 || header.height < 1) return false;
  const int bits = header.bitCount;
  const int palette = frame.paletteSize();
  switch (frame.dataModelType()) {
    // RGB pixels carry their own colours, so a frame that still has palette entries is refused.
    case DataModelTypeRgb: return bits == 24 && palette == 0;
    case DataModelTypePalette:
      return isSubByteOrByte(bits) && palette >= 1 && palette <= (1 << bits);
    // The palette needs no check here, because writeFrame calls ensureGrayPalette first.
    case DataModelTypeGray: return isSubByteOrByte(bits);
    case DataModelTypeBitonal: return bits == 1 && palette == 2;
    default: return false;
  }
}

// Bytes of one row as the iterator delivers it for a stored bit count.
std::int64_t inputRowBytes(int bitCount, std::int64_t width) {
  // RGB rows arrive with 4 bytes per pixel, rows for 4-bit and 8-bit files with one.
  switch (bitCount) {
    case 1: return (width + 7) / 8;
    case 24: return 4 * width;
    default: return width;
  }
}

// Converts a delivered row in place to its stored pixels (2-bit pixels as
// 4-bit ones); answers their bytes.
std::int64_t convertRow(std::uint8_t* row, int bitCount, std::int64_t width) {
  switch (bitCount) {
    case 1: return (width + 7) / 8;
    case 4: {
      // Two pixels per byte from their low nibbles, the first in the high one.
      const std::int64_t pairs = width / 2;
      // Pixels 1, 2, 3, 4, 5 become 0x12, 0x34, 0x50. Going forwards works because byte i never
      // lies beyond bytes 2i and 2i + 1, which are read for it.
      for (std::int64_t i = 0; i < pairs; ++i)
        row[i] = static_cast<std::uint8_t>((row[2 * i] & 0x0F) << 4 | (row[2 * i + 1] & 0x0F));
      if (width % 2) row[pairs] = static_cast<std::uint8_t>((row[2 * pairs] & 0x0F) << 4);
      return (width + 1) / 2;
    }
    case 24:
      // The colours are copied out first because the first pixel's output overlaps its own input.
      for (std::int64_t i = 0; i < width; ++i) {
        const std::uint8_t red = row[4 * i];
        const std::uint8_t green = row[4 * i + 1];
        const std::uint8_t blue = row[4 * i + 2];
        row[3 * i] = blue;
        row[3 * i + 1] = green;
        row[3 * i + 2] = red;
      }
      return 3 * width;
    default: return width;
  }
}

}  // namespace

// A 10 by 10 image at 24 bits has a stride of 32 and no palette: 14 + 40 + 320 = 374 bytes.
std::int64_t BmpWriteFile::fileSizeOf(int storedBits, std::int64_t width, std::int64_t height,
                                      int paletteEntries) {
  return kFileHeaderBytes + kInfoHeaderBytes + 4 * std::int64_t{paletteEntries} +
         height * strideOf(storedBits, width);
}

BmpWriteFile::BmpWriteFile(Oxel::ImageFormatCodec* codec,
                           Oxel::SeekableDataStreamInterface* stream)
    : stream_(stream), codec_(codec) {}

// openedOutput_ stays set after a successful write, so without the written_ test the finished file
// would be removed.
BmpWriteFile::~BmpWriteFile() {
  if (!written_) abandonOutput();
}

Oxel::WriteImageFileFrameInterface* BmpWriteFile::createFrame() {
  // Holds the correlations until the frame owns them, so they are freed if creating it throws.
  std::unique_ptr<CorrelationPropertySetIterator> correlations(
      makeWriteCorrelations(codec_, output_));
  auto* frame = new BmpWriteFileFrame(correlations.get());
  correlations.release();
  return frame;
}

Oxel::ImageFormatCodec* BmpWriteFile::getCodec() { return codec_; }

bool BmpWriteFile::setOutputFile(const Oxel::FileSpecifier& file) {
  if (file.getKind() != FileSpecifierPath) return false;
  output_ = file;
  return true;
}

const Oxel::FileSpecifier* BmpWriteFile::getFileSpecifier() { return &output_; }

int BmpWriteFile::getFileCount() { return 1; }

Oxel::FileSpecifier BmpWriteFile::getFileSpecifierAt(int) { return output_; }

// target_ must already be set, which writeFrame does after opening. The count is checked because
// write takes an int.
void BmpWriteFile::writeBytes(const void* bytes, std::int64_t count) {
  if (count < 0 || count > 0x7FFFFFFF || !target_->write(static_cast<int>(count), bytes))
    writeError();
}

// expected is an absolute position even for a relative seek; landing anywhere else counts as a
// failure.
void BmpWriteFile::seekTo(std::int64_t offset, int whence, std::int64_t expected) {
  if (offset < -0x7FFFFFFF || offset > 0x7FFFFFFF ||
      target_->seek(static_cast<int>(offset), whence) != expected)
    writeError();
}

// Closes the file before removing it and clears its state, so the destructor's later call does
// nothing more. The caller's stream is closed only if writeFrame had opened it.
void BmpWriteFile::abandonOutput() {
  if (file_) file_->close();
  file_.reset();
  if (stream_ && target_ == stream_) stream_->close();
  target_ = nullptr;
  if (openedOutput_) Platform::BinaryFile::remove(FormatStreamIo::pathOf(output_));
  openedOutput_ = false;
}

bool BmpWriteFile::writeRows(BmpWriteFileFrame& frame, Oxel::RowIteratorInterface& rows,
                             int storedBits, std::int64_t stride, std::int64_t fileSize) {
  const std::int64_t width = frame.header().width;
  const std::int64_t height = frame.header().height;
  // One buffer holds the delivered row, then the packed row with its padding, so it takes the
  // largest size.
  const std::int64_t bufferBytes =
      std::max({std::int64_t{rows.getRowBytes()}, stride, inputRowBytes(storedBits, width)});
  if (bufferBytes > 0x7FFFFFFF) writeError();
  Oxel::DataBuffer row(static_cast<int>(bufferBytes));
  std::memset(row.getData(), 0, static_cast<std::size_t>(bufferBytes));

  // For a 374-byte file with a stride of 32, the first row goes to 342. Writing it ends at 374,
  // and moving back 64 reaches 310 for the next row.
  seekTo(fileSize - stride, Oxel::DataStreamSeekBegin, fileSize - stride);
  rows.start();
  for (std::int64_t r = 0; r < height; ++r) {
    rows.readRow(row);
    const std::int64_t packed = convertRow(row.getData(), storedBits, width);
    // Five 24-bit pixels pack into 15 bytes of a 16-byte stride; the last byte still holds
    // delivered data until cleared.
    std::memset(row.getData() + packed, 0, static_cast<std::size_t>(stride - packed));
    writeBytes(row.getData(), stride);
    // After the last row, another step back would land ahead of the pixel data.
    if (r + 1 == height) break;
    // Back to the start of the row stored above this one.
    seekTo(-2 * stride, Oxel::DataStreamSeekCurrent, fileSize - (r + 2) * stride);
    if (!rows.nextRow()) {
      rows.finish();
      return false;
    }
  }
  rows.finish();
  return true;
}

// Answers 1 for a finished file, and 0 when the output does not open or the rows stop early.
int BmpWriteFile::writeFrame(Oxel::WriteImageFileFrameInterface* frameInterface,
                             Oxel::RowIteratorInterface* rows) {
  if (!frameInterface || !rows) fail("NULL parameter", 0);
  auto* frame = dynamic_cast<BmpWriteFileFrame*>(frameInterface);
  if (!frame) fail("Invalid Frame Attributes", 0);
  if (!frame->hasRequiredAttributes()) fail("Required Properties Not Set", 1);
  const int columns = rows->getNumColumns();
  const int rowCount = rows->getNumRows();
  if (columns < 1 || rowCount < 1) fail("Invalid RowIterator dimensions", 2);
  const BmpInfoHeader& header = frame->header();
  if (columns != header.width || rowCount != header.height)
    fail("RowIterator-Set Parameters mismatch", 3);
  const int storedBits = storedBitCount(header.bitCount);
  // Must come before the size calculation, since the entries it adds count towards the file size
  // and pixel offset.
  if (frame->dataModelType() == DataModelTypeGray) frame->ensureGrayPalette();
  const int paletteEntries = frame->paletteSize();
  const std::int64_t fileSize =
      fileSizeOf(storedBits, header.width, header.height, paletteEntries);
  if (!isWritableCombination(*frame) || fileSize > kMaxFileBytes)
    fail("Parameters Set mismatch", 4);
  if (written_) fail("BMP does not support multiple frames", 5);

  if (stream_) {
    if (!stream_->open(Oxel::DataStreamModeWrite)) return 0;
    target_ = stream_;
  } else {
    file_ = std::make_unique<FormatStreamIo>();
    const bool opened = file_->openFile(output_, true);
    openedOutput_ = true;
    target_ = file_.get();
    if (!opened) {
      abandonOutput();
      return 0;
    }
  }

  try {
    const std::int64_t stride = strideOf(storedBits, header.width);
    // With 256 palette entries the pixels start at 14 + 40 + 1024 = 1078.
    const std::int64_t offset = kFileHeaderBytes + kInfoHeaderBytes + 4 * paletteEntries;
    std::uint8_t fileHeader[kFileHeaderBytes] = {'B', 'M'};
    LittleEndian::storeU32(fileHeader + 2, static_cast<std::uint32_t>(fileSize));
    LittleEndian::storeU32(fileHeader + 10, static_cast<std::uint32_t>(offset));
    writeBytes(fileHeader, kFileHeaderBytes);

    // A copy, so a 2-bit frame keeps its own count although the file says 4.
    BmpInfoHeader info = header;
    info.bitCount = static_cast<std::uint16_t>(storedBits);
    info.imageSize = static_cast<std::uint32_t>(header.height * stride);
    info.colorsUsed = static_cast<std::uint32_t>(paletteEntries);
    std::uint8_t infoBytes[kInfoHeaderBytes];
    info.store(infoBytes);
    writeBytes(infoBytes, kInfoHeaderBytes);
    if (paletteEntries > 0) writeBytes(frame->palette(), 4 * std::int64_t{paletteEntries});

    if (!writeRows(*frame, *rows, storedBits, stride, fileSize)) {
      abandonOutput();
      return 0;
    }
    if (file_) {
      const bool closed = file_->finishWriting();
      // Released before the error is raised, so abandonOutput does not close it again but still
      // removes the path.
      file_.reset();
      if (!closed) writeError();
    } else {
      stream_->close();
    }
    target_ = nullptr;
  } catch (...) {
    abandonOutput();
    throw;
  }
  // Set before the correlations are written, so an exception from them does not cost the finished
  // file.
  written_ = true;
  Oxel::writeExternalCorrelations(frame->acceptedCorrelations(), header.height, header.width,
                                  storedBits);
  return 1;
}
