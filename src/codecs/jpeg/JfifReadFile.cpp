/*
 * Serves a JPEG file or a caller's stream as one frame, with the two constructors fixing through
 * fromStream_ which source openFrame uses. The codec and the stream are borrowed, while the
 * correlations are owned here and only lent to the frames.
 */
#include "codecs/jpeg/JfifReadFile.h"

#include "codecs/jpeg/JfifReadFileFrame.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/DataStreamInterface.h"

JfifReadFile::JfifReadFile(Oxel::ImageFormatCodec* codec, const Oxel::FileSpecifier& image,
                           CorrelationPropertySetIterator* correlations)
    : codec_(codec), name_(image), correlations_(correlations) {}

JfifReadFile::JfifReadFile(Oxel::ImageFormatCodec* codec, Oxel::DataStreamInterface* stream)
    : codec_(codec),
      name_(Oxel::AsciiStringBuffer(""), FileSpecifierNone),
      stream_(stream),
      fromStream_(true) {}

JfifReadFile::~JfifReadFile() { delete correlations_; }

Oxel::ImageFormatCodec* JfifReadFile::getCodec() { return codec_; }

const Oxel::FileSpecifier* JfifReadFile::getFileSpecifier() { return &name_; }

int JfifReadFile::getFileCount() { return 1; }

Oxel::FileSpecifier JfifReadFile::getFileSpecifierAt(int) { return name_; }

int JfifReadFile::getFrameCount() { return 1; }

Oxel::ReadImageFileFrameInterface* JfifReadFile::openFrame(int index) {
  if (index != 0) return nullptr;
  // fromStream_ decides here, not stream_, so a null stream gives no frame instead of falling back
  // to the empty name.
  if (fromStream_) {
    if (!stream_ || !stream_->open(Oxel::DataStreamModeRead)) return nullptr;
    return new JfifReadFileFrame(stream_);
  }
  return new JfifReadFileFrame(name_, correlations_);
}
