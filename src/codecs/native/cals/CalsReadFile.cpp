/*
 * Opens a single-frame raster and hands out frames that read through one shared stream. The stream
 * is either created here and deleted with this object, or borrowed from the caller and left alone.
 */
#include "codecs/native/cals/CalsReadFile.h"

#include <memory>

#include "codecs/native/cals/CalsReadFileFrame.h"
#include "codecs/native/cals/CalsStreamIo.h"
#include "oxel/CorrelationPropertySetIterator.h"

CalsReadFile::CalsReadFile(Oxel::ImageFormatCodec* codec, const Oxel::FileSpecifier& image,
                           CorrelationPropertySetIterator* correlations)
    : codec_(codec), image_(image), stream_(nullptr), correlations_(correlations),
      ownsStream_(true) {
  try {
    stream_ = new CalsStreamIo(image_);
  } catch (...) {
    delete correlations_;
    throw;
  }
}

CalsReadFile::CalsReadFile(Oxel::ImageFormatCodec* codec, Oxel::DataStreamInterface* stream)
    : codec_(codec), stream_(stream),
      ownsStream_(false) {}

CalsReadFile::~CalsReadFile() {
  delete correlations_;
  if (ownsStream_) delete stream_;
}

Oxel::ImageFormatCodec* CalsReadFile::getCodec() { return codec_; }
const Oxel::FileSpecifier* CalsReadFile::getFileSpecifier() { return &image_; }
int CalsReadFile::getFileCount() { return 1; }
Oxel::FileSpecifier CalsReadFile::getFileSpecifierAt(int) { return image_; }
int CalsReadFile::getFrameCount() { return 1; }

Oxel::ReadImageFileFrameInterface* CalsReadFile::openFrame(int index) {
  if (index != 0 || !stream_) return nullptr;
  // The cast is valid because ownsStream_ is true only when the file constructor created a
  // CalsStreamIo.
  if (ownsStream_ && !static_cast<CalsStreamIo*>(stream_)->isOpen()) return nullptr;
  // The frame deletes the set it is given, even when its constructor throws, so each frame needs
  // its own copy.
  std::unique_ptr<CorrelationPropertySetIterator> correlations(
      correlations_ ? new CorrelationPropertySetIterator(*correlations_) : nullptr);
  return new CalsReadFileFrame(stream_, correlations.release());
}
