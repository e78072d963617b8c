/*
 * Presents an opened Targa file as an image file with at most one frame. The TargaReadFile
 * constructor opens and parses the file, and file_ stays null if either step fails, which
 * getFrameCount() and openFrame() then report as no frame. Frames and row iterators share the
 * TargaFile through a shared_ptr, so the pixels stay readable after the read file is gone. The
 * correlation set is different: frames only borrow it, so a frame that uses it must not outlive
 * its read file.
 */
#include "codecs/native/targa/TargaReadFile.h"

#include <algorithm>
#include <cstring>

#include "codecs/common/FormatStreamIo.h"
#include "codecs/native/targa/TargaFile.h"
#include "codecs/native/targa/TargaProperties.h"
#include "codecs/native/targa/TargaRowIterator.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/CorrelationProtocol.h"
#include "oxel/DataModel.h"
#include "oxel/FormatCodecExternalCorrelation.h"
#include "oxel/Vector2d.h"

namespace {
constexpr int kCorrelationUnits = 4;
}  // namespace

TargaReadFile::TargaReadFile(Oxel::ImageFormatCodec* codec, const Oxel::FileSpecifier& image,
                             CorrelationPropertySetIterator* correlations)
    : codec_(codec), image_(image), correlations_(correlations) {
  auto binary = std::make_unique<Platform::BinaryFile>();
  if (image_.getKind() != FileSpecifierPath || !binary->openForReading(FormatStreamIo::pathOf(image_)))
    return;
  auto file = std::make_shared<TargaFile>();
  // file_ is set only after open() succeeds, so a non-null file_ means that size, colour kind and
  // palette are ready to use.
  if (file->open(std::move(binary))) file_ = std::move(file);
}

TargaReadFile::~TargaReadFile() { delete correlations_; }

Oxel::ImageFormatCodec* TargaReadFile::getCodec() { return codec_; }

const Oxel::FileSpecifier* TargaReadFile::getFileSpecifier() { return &image_; }

int TargaReadFile::getFileCount() { return 1; }

Oxel::FileSpecifier TargaReadFile::getFileSpecifierAt(int) { return image_; }

int TargaReadFile::getFrameCount() { return file_ ? 1 : 0; }

Oxel::ReadImageFileFrameInterface* TargaReadFile::openFrame(int index) {
  if (!file_ || index != 0) return nullptr;
  return new TargaReadFileFrame(file_, correlations_);
}

// Runs for each openFrame() call, so the side files are read again into the same shared set every
// time a frame is opened. A null set skips this.
TargaReadFileFrame::TargaReadFileFrame(std::shared_ptr<TargaFile> file,
                                       CorrelationPropertySetIterator* correlations)
    : file_(std::move(file)), correlations_(correlations) {
  if (!correlations_) return;
  Oxel::readExternalCorrelations(*correlations_, file_->height(), file_->width(),
                                 [](Oxel::FormatCodecExternalCorrelation& correlation) {
                                   correlation.setPixelSize(Oxel::Vector2d(1.0, 1.0));
                                   correlation.setUnits(kCorrelationUnits);
                                 });
}

TargaReadFileFrame::~TargaReadFileFrame() = default;

bool TargaReadFileFrame::supportsAccess(int access) { return access == 0; }

int TargaReadFileFrame::getFrameIndex() { return 0; }

void TargaReadFileFrame::getSize(int& height, int& width) {
  height = file_->height();
  width = file_->width();
}

int TargaReadFileFrame::getDataModelType() { return file_->dataModelType(); }

// True colour is 32-bit data even when getBitsPerPixel() answers 24, because the row iterator
// delivers four bytes per pixel and fills the fourth with 255 when there is no alpha.
DataType TargaReadFileFrame::getDataType() {
  return file_->dataModelType() == DataModelTypeRgb ? DataType32Bit : DataType8Bit;
}

int TargaReadFileFrame::getBitsPerPixel() {
  if (file_->dataModelType() != DataModelTypeRgb) return 8;
  return file_->hasAlpha() ? 32 : 24;
}

SampleFormat TargaReadFileFrame::getSampleFormat() { return SampleFormatUnsigned; }

PackedLayout TargaReadFileFrame::getPackedLayout() { return PackedLayoutNone; }

// The shift binds tighter than the mask. Descriptor 0x28 shifted right by 4 is 2, which selects
// code 0; the descriptors 0 and 8 that TargaHeader writes select code 2.
int TargaReadFileFrame::getOrientation() {
  static constexpr int kCodes[4] = {2, 3, 0, 1};
  return kCodes[file_->descriptor() >> 4 & 3];
}

int TargaReadFileFrame::getPaletteSize() { return file_->paletteSize(); }

// Copies 3 bytes per entry and no more entries than the file has, so the part of out beyond
// paletteSize() is left as the caller had it.
void TargaReadFileFrame::getPalette(int count, std::uint8_t* out) {
  if (!out || count <= 0) return;
  const int entries = std::min(count, file_->paletteSize());
  std::memcpy(out, file_->palette(), static_cast<std::size_t>(3 * entries));
}

Oxel::RowIteratorInterface* TargaReadFileFrame::createRowIterator() {
  return new TargaRowIterator(file_);
}

bool TargaReadFileFrame::isTiled(int, int) { return false; }

Oxel::FormatCodecPropertySetIterator* TargaReadFileFrame::getProperties() {
  auto set = std::make_unique<TargaPropertySetIterator>();
  if (getBitsPerPixel() == 32) {
    const TargaTransparency transparency;
    set->add(&transparency);
  }
  if (correlations_) Oxel::addValidCorrelations(*correlations_, *set);
  set->reset();
  return set.release();
}

Oxel::FormatCodecPropertyInterface* TargaReadFileFrame::getPropertyByName(
    const Oxel::StringBuffer&) {
  return nullptr;
}

// The transparency test matches the one in getProperties(), so both agree on which images have an
// alpha channel. The caller gets a new object or null.
Oxel::FormatCodecPropertyInterface* TargaReadFileFrame::getProperty(int kind) {
  if (kind == PropertyKindTransparency && getBitsPerPixel() == 32) return new TargaTransparency();
  if (kind == PropertyKindCorrelation && correlations_)
    return Oxel::cloneFirstValidCorrelation(*correlations_);
  return nullptr;
}
