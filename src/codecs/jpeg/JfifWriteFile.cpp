/*
 * Compresses the rows of an iterator into a JPEG file or a caller's stream. The frame carries
 * size, component kind and properties; writeFrame sets up the destination, applies the parameters,
 * writes the comments and feeds the rows one at a time to the library. A library error becomes an
 * exception once its guarded step has ended, and the OutputFile destructor then closes and removes
 * the unfinished file. After one success, written_ makes further calls return at once.
 */
#include "codecs/jpeg/JfifWriteFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "codecs/common/FormatStreamIo.h"
#include "codecs/jpeg/JfifErrorManager.h"
#include "codecs/jpeg/JfifProperties.h"
#include "codecs/jpeg/JfifStreamManagers.h"
#include "codecs/jpeg/JfifWriteFileFrame.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/DataBuffer.h"
#include "oxel/DataStreamInterface.h"
#include "oxel/Exceptions.h"
#include "oxel/FormatCodecExternalCorrelation.h"
#include "oxel/RowIteratorInterface.h"
#include "platform/Utf16.h"

namespace {

[[noreturn]] void writeFileError() {
  Oxel::raise<Oxel::FileIOException>("Write file error", 5);
}

// The output file of one writeFrame: closed, and removed unless kept.
class OutputFile {
 public:
  explicit OutputFile(const Oxel::FileSpecifier& output) {
    const std::u16string path = FormatStreamIo::pathOf(output);
    if (output.getKind() != FileSpecifierPath || path.empty()) return;
    path_ = Platform::utf16ToUtf8(path);
    // This empties an existing file at once, before a row is compressed.
    file_ = std::fopen(path_.c_str(), "w+be");
    struct stat status;
    // Only a regular file is ever removed again (never a device or a pipe).
    removable_ = file_ && ::fstat(::fileno(file_), &status) == 0 && S_ISREG(status.st_mode);
  }
  ~OutputFile() {
    if (file_) std::fclose(file_);
    // The name is removed after the close. This covers the errors of each later step, since keep
    // is called only at the very end.
    if (!kept_ && removable_) std::remove(path_.c_str());
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::FILE* get() { return file_; }
  // False when the data could not be flushed and closed.
  bool close() {
    std::FILE* file = file_;
    // Cleared before fclose, so that the destructor does not close the file again even when fclose
    // fails.
    file_ = nullptr;
    return file && std::fclose(file) == 0;
  }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  bool removable_ = false;
  bool kept_ = false;
};

// Raises the exception for a library error of a write.
[[noreturn]] void raiseWriteError(const JfifErrorManager& errors) {
  // The stdio destination and the stream destination both report a failed write with this code,
  // which becomes a file error; other codes become image errors.
  if (errors.pub.msg_code == JERR_FILE_WRITE) writeFileError();
  throwCorruptImageFileException();
}

}  // namespace

JfifWriteFile::JfifWriteFile(Oxel::ImageFormatCodec* codec) : codec_(codec) {}

JfifWriteFile::JfifWriteFile(Oxel::ImageFormatCodec* codec, Oxel::DataStreamInterface* stream)
    : stream_(stream), codec_(codec), toStream_(true) {}

JfifWriteFile::~JfifWriteFile() = default;

Oxel::WriteImageFileFrameInterface* JfifWriteFile::createFrame() {
  std::unique_ptr<CorrelationPropertySetIterator> correlations;
  // A stream frame gets no correlations, as there is no output path to build them from. The frame
  // takes the set over once its constructor has succeeded.
  if (!toStream_) correlations.reset(new CorrelationPropertySetIterator(1, codec_, output_, nullptr));
  auto* frame = new JfifWriteFileFrame(correlations.get());
  correlations.release();
  return frame;
}

Oxel::ImageFormatCodec* JfifWriteFile::getCodec() { return codec_; }

bool JfifWriteFile::setOutputFile(const Oxel::FileSpecifier& file) {
  if (file.getKind() != FileSpecifierPath) return false;
  output_ = file;
  return true;
}

const Oxel::FileSpecifier* JfifWriteFile::getFileSpecifier() { return &output_; }

int JfifWriteFile::getFileCount() { return 1; }

Oxel::FileSpecifier JfifWriteFile::getFileSpecifierAt(int) { return output_; }

void setJpegCompressParameters(jpeg_compress_struct* info, JfifWriteFileFrame& frame) {
  info->image_width = static_cast<JDIMENSION>(frame.width());
  info->image_height = static_cast<JDIMENSION>(frame.height());
  const bool gray = frame.componentKind() == JfifWriteFileFrame::ComponentsGray;
  info->input_components = gray ? 1 : 3;
  info->in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
  // jpeg_set_defaults derives its settings from in_color_space and overwrites earlier choices, so
  // the colour space is set before it and the DCT method and properties after it.
  jpeg_set_defaults(info);
  info->dct_method = JDCT_FLOAT;

  Oxel::FormatCodecPropertySetIterator& properties = frame.acceptedProperties();
  for (properties.reset(); !properties.isDone(); properties.next()) {
    Oxel::FormatCodecPropertyInterface* property = properties.getCurrent();
    if (auto* progressive = dynamic_cast<JfifProgressiveOutput*>(property)) {
      bool on = false;
      progressive->getValue(on);
      info->progressive_mode = on ? TRUE : FALSE;
    } else if (auto* density = dynamic_cast<JfifDensity*>(property)) {
      double x = 0, y = 0;
      density->getDensity(x, y);
      // Zero, negative, NaN and values from 65536 on fail this test and leave the library's 1 x 1
      // without unit; it also keeps the casts defined. A density of 300 x 300 per inch is stored
      // as unit 1 with 300 and 300.
      if (x > 0 && x < 65536 && y > 0 && y < 65536) {
        int unit = DensityUnitNone;
        density->getUnit(unit);
        info->density_unit = unit == DensityUnitCentimetre ? 2 : unit == DensityUnitInch ? 1 : 0;
        info->X_density = static_cast<UINT16>(x);
        info->Y_density = static_cast<UINT16>(y);
      }
    } else if (auto* compression = dynamic_cast<JfifCompression*>(property)) {
      const int quality = compression->getValue();
      // A quality out of range leaves the library's default. TRUE keeps the quantization tables
      // within the 8-bit baseline range.
      if (quality >= 0 && quality <= 100) jpeg_set_quality(info, quality, TRUE);
    } else if (auto* external = dynamic_cast<Oxel::FormatCodecExternalCorrelation*>(property)) {
      if (external->isValid()) {
        external->setImageSize(frame.height(), frame.width());
        external->setBitsPerPixel(8);
        external->write();
      }
    }
    properties.releaseCurrent();
  }
  properties.reset();
}

void writeJfifComments(jpeg_compress_struct* info, JfifWriteFileFrame& frame) {
  Oxel::FormatCodecPropertySetIterator& properties = frame.acceptedProperties();
  for (properties.reset(); !properties.isDone(); properties.next()) {
    if (auto* comment = dynamic_cast<JfifComment*>(properties.getCurrent())) {
      const Oxel::StringBuffer& text = comment->text();
      // A comment without data becomes an empty marker, so each comment in the set gives one
      // marker, in the set's order.
      const int length = text.getData() ? text.getLength() : 0;
      jpeg_write_marker(info, JPEG_COM, static_cast<const JOCTET*>(text.getData()),
                        static_cast<unsigned>(std::max(length, 0)));
    }
    properties.releaseCurrent();
  }
  properties.reset();
}

// Each step below runs the library under the error manager; the calls made
// inside a guarded step keep no object with a destructor alive while the
// library runs, and the C++ code between them (side files, the caller's
// rows) may throw as usual.
int JfifWriteFile::writeFrame(Oxel::WriteImageFileFrameInterface* frameInterface,
                              Oxel::RowIteratorInterface* rows) {
  if (written_) return 0;
  if (!frameInterface || !rows) Oxel::raise<Oxel::FormatCodecException>("NULL parameter", 0);
  auto* frame = dynamic_cast<JfifWriteFileFrame*>(frameInterface);
  if (!frame) Oxel::raise<Oxel::FormatCodecException>("Invalid Frame Attributes", 0);

  // Declared before the compressor, which reports its errors here, so that it is destroyed after
  // it.
  JfifErrorManager errors;
  JfifCompressor compressor;
  if (!compressor.create(errors)) throwCorruptImageFileException();
  jpeg_compress_struct* info = compressor.get();

  std::unique_ptr<OutputFile> file;
  if (toStream_) {
    if (!stream_ || !stream_->open(Oxel::DataStreamModeWrite))
      Oxel::raise<Oxel::FileIOException>("File Create Error", 5);
    Oxel::DataStreamInterface* stream = stream_;
    if (!runGuarded(errors, [info, stream] { jpegDataStreamDestination(info, stream); }))
      raiseWriteError(errors);
  } else {
    file = std::make_unique<OutputFile>(output_);
    std::FILE* out = file->get();
    if (!out) Oxel::raise<Oxel::FileIOException>("File Create Error", 5);
    if (!runGuarded(errors, [info, out] { jpeg_stdio_dest(info, out); })) raiseWriteError(errors);
  }

  // The library fixes this order: the parameters must be complete before jpeg_start_compress, and
  // extra markers go between that call and the first scanline.
  if (!runGuarded(errors, [info, frame] {
        setJpegCompressParameters(info, *frame);
        jpeg_start_compress(info, TRUE);
        writeJfifComments(info, *frame);
      }))
    raiseWriteError(errors);

  const int height = frame->height();
  const int width = frame->width();
  const bool gray = frame->componentKind() == JfifWriteFileFrame::ComponentsGray;
  // The loop below reads 4 * width bytes of each colour row, so the buffer has at least that size
  // even if the iterator's rows are shorter. It is zeroed so that bytes the iterator leaves alone
  // are defined.
  Oxel::DataBuffer row(std::max(rows->getRowBytes(), gray ? width : 4 * width));
  std::memset(row.getData(), 0, static_cast<std::size_t>(row.getSize()));
  rows->start();
  for (int r = 0; r < height; ++r) {
    rows->readRow(row);
    // The last row needs no nextRow. If the iterator ends earlier, scanlines are missing, and
    // jpeg_finish_compress raises an error for that, so the file is not kept.
    if (r + 1 < height && !rows->nextRow()) break;
    std::uint8_t* bytes = row.getData();
    if (!gray) {
      // 32-bit words to 3-byte pixels, in place from the first pixel on.
      for (int x = 0; x < width; ++x) {
        // Pixel 1 moves from bytes 4 to 6 into bytes 3 to 5, so the target never runs ahead of the
        // source. The fourth byte is dropped.
        bytes[3 * x] = bytes[4 * x];
        bytes[3 * x + 1] = bytes[4 * x + 1];
        bytes[3 * x + 2] = bytes[4 * x + 2];
      }
    }
    JSAMPROW line = bytes;
    if (!runGuarded(errors, [info, line] {
          JSAMPROW lines[1] = {line};
          if (info->next_scanline < info->image_height) jpeg_write_scanlines(info, lines, 1);
        }))
      raiseWriteError(errors);
  }
  rows->finish();
  // Writes what is still buffered; over a stream it also closes the stream, through
  // termDestinationToStream.
  if (!runGuarded(errors, [info] { jpeg_finish_compress(info); })) raiseWriteError(errors);
  if (file) {
    // Buffered data may reach the disk only in fclose, so a full disk can show up first here, and
    // the file is kept only after it succeeds.
    if (!file->close()) writeFileError();
    file->keep();
  }
  written_ = true;
  return 0;
}
