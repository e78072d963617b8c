/*
 * Reads a JPEG header when the frame is made and answers later questions from the values kept
 * then. The constructors get a source and run open, which makes the decompressor and lets
 * readHeader fill the fields and properties_. createRowIterator hands that decompressor to the
 * first row iterator and builds a fresh one for later calls. The frame and its iterators share one
 * source position and one error manager, so an iterator should be done reading before the next is
 * made.
 */
#include "codecs/jpeg/JfifReadFileFrame.h"

#include <memory>

#include "codecs/common/FormatStreamIo.h"
#include "codecs/common/PropertyLookup.h"
#include "codecs/jpeg/JfifRowIterator.h"
#include "codecs/jpeg/JfifStreamManagers.h"
#include "oxel/CodecTypes.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/DataModel.h"
#include "oxel/DataStreamInterface.h"
#include "oxel/FileSpecifier.h"
#include "oxel/FormatCodecExternalCorrelation.h"
#include "platform/PosixFile.h"
#include "platform/Utf16.h"

namespace {

// A marker's 16-bit length field counts its own two bytes, so a comment has at most 65533 bytes
// and this limit cuts none.
constexpr unsigned kCommentLengthLimit = 0xFFFF;

std::FILE* openForReading(const Oxel::FileSpecifier& image) {
  if (image.getKind() != FileSpecifierPath) return nullptr;
  const std::u16string path = FormatStreamIo::pathOf(image);
  if (path.empty()) return nullptr;
  const int fd = Platform::openFileForReading(Platform::utf16ToUtf8(path));
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "rb");
  // Until fdopen succeeds nothing else owns the descriptor; afterwards fclose closes it too.
  if (!file) Platform::closeFile(fd);
  return file;
}

}  // namespace

JfifReadFileFrame::JfifReadFileFrame(const Oxel::FileSpecifier& image,
                                     CorrelationPropertySetIterator* correlations)
    : name_(image.getName()), correlations_(correlations) {
  file_ = openForReading(image);
  if (file_) open();
}

JfifReadFileFrame::JfifReadFileFrame(Oxel::DataStreamInterface* stream)
    : correlations_(nullptr), stream_(stream) {
  if (stream_) {
    stream_->rewind();
    open();
  }
}

JfifReadFileFrame::~JfifReadFileFrame() { release(); }

void JfifReadFileFrame::release() {
  delete decompressor_;
  decompressor_ = nullptr;
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void JfifReadFileFrame::open() {
  try {
    decompressor_ = createJpegDecompressor();
    readHeader();
  } catch (...) {
    // This runs from a constructor, and one that throws gets no destructor call, so the
    // decompressor and the file must be released here.
    release();
    throw;
  }
}

JfifDecompressor* JfifReadFileFrame::createJpegDecompressor() {
  std::unique_ptr<JfifDecompressor> decompressor(new JfifDecompressor);
  if (!decompressor->create(errors_)) throwCorruptImageFileException();
  jpeg_decompress_struct* info = decompressor->get();
  std::FILE* file = file_;
  Oxel::DataStreamInterface* stream = stream_;
  int answer = 0;
  // Only plain pointers and a plain int are captured, because a library error may jump out of the
  // step without running destructors.
  const bool ok = runGuarded(errors_, [info, file, stream, &answer] {
    if (file)
      jpeg_stdio_src(info, file);
    else
      jpegDataStreamSource(info, stream);
    // jpeg_read_header consumes the markers, so keeping the comments has to be asked for before
    // it.
    jpeg_save_markers(info, JPEG_COM, kCommentLengthLimit);
    answer = jpeg_read_header(info, TRUE);
  });
  if (!ok || answer != JPEG_HEADER_OK) throwCorruptImageFileException();
  return decompressor.release();
}

void JfifReadFileFrame::readHeader() {
  jpeg_decompress_struct* info = decompressor_->get();
  height_ = static_cast<int>(info->image_height);
  width_ = static_cast<int>(info->image_width);
  // jpeg_read_header has already proposed an output space: gray files give gray, YCbCr files RGB,
  // CMYK and YCCK files CMYK. Spaces not listed set kind_ to 0, which makes createRowIterator
  // return null.
  switch (info->out_color_space) {
    case JCS_GRAYSCALE:
      kind_ = DataModelTypeGray;
      dataType_ = DataType8Bit;
      bitsPerPixel_ = 8;
      break;
    case JCS_RGB:
    case JCS_YCbCr:
    case JCS_CMYK:
    case JCS_YCCK:
      kind_ = DataModelTypeRgb;
      dataType_ = DataType32Bit;
      bitsPerPixel_ = 24;
      break;
    default:
      kind_ = 0;
      dataType_ = DataType8Bit;
      bitsPerPixel_ = 8;
      break;
  }

  // Units above 2 are not JFIF's; they count as none.
  jfifUnit_ = info->density_unit <= 2 ? info->density_unit : 0;
  xDensity_ = info->X_density;
  yDensity_ = info->Y_density;
  // Without a JFIF marker the library reports 1 x 1 and no unit, so that combination adds no
  // density property, nor does a zero on either axis. For example, 72 x 72 with unit 1 is kept as
  // 72 per inch.
  if ((jfifUnit_ != 0 || xDensity_ != 1 || yDensity_ != 1) && xDensity_ != 0 && yDensity_ != 0) {
    JfifDensity density;
    density.setDensity(xDensity_, yDensity_);
    density.setUnit(jfifUnit_ == 1 ? DensityUnitInch
                                   : jfifUnit_ == 2 ? DensityUnitCentimetre : DensityUnitNone);
    properties_.add(&density);
  }

  for (jpeg_saved_marker_ptr marker = info->marker_list; marker; marker = marker->next) {
    if (marker->marker != JPEG_COM) continue;
    const Oxel::StringBuffer text(static_cast<int>(marker->data_length), marker->data,
                                  StringEncoding8Bit);
    const JfifComment comment(text, JfifComment::kReadMaxLength);
    properties_.add(&comment);
  }
  properties_.reset();

  if (!correlations_) return;
  const int x = xDensity_;
  const int y = yDensity_;
  const int unit = jfifUnit_;
  Oxel::readExternalCorrelations(
      *correlations_, height_, width_, [x, y, unit](Oxel::FormatCodecExternalCorrelation& c) {
        // The pixel size is the inverse of the density: 300 per inch gives 1/300 inch. A zero on
        // either axis sets both to 1, which avoids dividing by zero.
        if (x != 0 && y != 0)
          c.setPixelSize(Oxel::Vector2d(1.0 / x, 1.0 / y));
        else
          c.setPixelSize(Oxel::Vector2d(1.0, 1.0));
        c.setUnits(unit == 1 ? CorrelationUnitInch
                             : unit == 2 ? CorrelationUnitCentimetre : CorrelationUnitNone);
      });
}

bool JfifReadFileFrame::supportsAccess(int access) { return access == FrameAccessSequentialRows; }

int JfifReadFileFrame::getFrameIndex() { return 0; }

void JfifReadFileFrame::getSize(int& height, int& width) {
  height = height_;
  width = width_;
}

int JfifReadFileFrame::getDataModelType() { return kind_; }

DataType JfifReadFileFrame::getDataType() { return dataType_; }

int JfifReadFileFrame::getBitsPerPixel() { return bitsPerPixel_; }

SampleFormat JfifReadFileFrame::getSampleFormat() { return SampleFormatUnsigned; }

PackedLayout JfifReadFileFrame::getPackedLayout() { return PackedLayoutNone; }

int JfifReadFileFrame::getOrientation() { return 0; }

int JfifReadFileFrame::getPaletteSize() { return 0; }

void JfifReadFileFrame::getPalette(int, std::uint8_t*) {}

Oxel::RowIteratorInterface* JfifReadFileFrame::createRowIterator() {
  if (kind_ == 0) return nullptr;
  // Ownership leaves the frame first, so a throw below frees the decompressor once and release
  // later finds null.
  std::unique_ptr<JfifDecompressor> decompressor(decompressor_);
  decompressor_ = nullptr;
  if (!decompressor) {
    if (file_) {
      if (std::fseek(file_, 0, SEEK_SET) != 0) throwCorruptImageFileException();
    } else if (stream_) {
      stream_->rewind();
    } else {
      return nullptr;
    }
    decompressor.reset(createJpegDecompressor());
  }
  auto* rows = new JfifRowIterator(decompressor.get(), errors_, height_, width_);
  // The iterator's constructor may throw, so the pointer is given up only once the iterator exists
  // to own it.
  decompressor.release();
  return rows;
}

bool JfifReadFileFrame::isTiled(int, int) { return false; }

// Builds a new set for the caller from properties_ and the valid correlations. The walk moves the
// cursor inside properties_, so it is put back to the start afterwards.
Oxel::FormatCodecPropertySetIterator* JfifReadFileFrame::getProperties() {
  auto set = std::make_unique<JfifPropertySetIterator>();
  for (properties_.reset(); !properties_.isDone(); properties_.next())
    set->add(properties_.getCurrent());
  properties_.reset();
  if (correlations_) Oxel::addValidCorrelations(*correlations_, *set);
  set->reset();
  return set.release();
}

// Searches the density and the comments only; correlations are reached by kind through
// getProperty.
Oxel::FormatCodecPropertyInterface* JfifReadFileFrame::getPropertyByName(
    const Oxel::StringBuffer& name) {
  Oxel::FormatCodecPropertyInterface* found = cloneFirstNamed(properties_, name);
  properties_.reset();
  return found;
}

Oxel::FormatCodecPropertyInterface* JfifReadFileFrame::getProperty(int kind) {
  if (kind == PropertyKindDensity) return cloneFirstOfKind(properties_, PropertyKindDensity);
  if (kind == PropertyKindCorrelation && correlations_)
    return Oxel::cloneFirstValidCorrelation(*correlations_);
  return nullptr;
}
