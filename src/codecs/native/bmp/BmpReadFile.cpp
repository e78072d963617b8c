/*
 * Hands out frames over one of two sources: the caller's stream when there is one, otherwise a new
 * stream on the file for each frame. The frame deletes a stream made here but leaves the caller's
 * alone. The constructors only store their arguments, so bad input shows up in openFrame(), as
 * null or as an exception from the frame's header reading.
 */
#include "codecs/native/bmp/BmpReadFile.h"

#include <memory>

#include "codecs/common/FormatStreamIo.h"
#include "codecs/native/bmp/BmpReadFileFrame.h"
#include "oxel/CorrelationPropertySetIterator.h"
#include "oxel/DataStreamInterface.h"

BmpReadFile::BmpReadFile(Oxel::ImageFormatCodec* codec, const Oxel::FileSpecifier& image,
                         CorrelationPropertySetIterator* correlations)
    : codec_(codec), image_(image), correlations_(correlations) {}

BmpReadFile::BmpReadFile(Oxel::ImageFormatCodec* codec, Oxel::DataStreamInterface* stream)
    : codec_(codec), stream_(stream) {}

BmpReadFile::~BmpReadFile() { delete correlations_; }

Oxel::ImageFormatCodec* BmpReadFile::getCodec() { return codec_; }

const Oxel::FileSpecifier* BmpReadFile::getFileSpecifier() { return &image_; }

int BmpReadFile::getFileCount() { return 1; }

Oxel::FileSpecifier BmpReadFile::getFileSpecifierAt(int) { return image_; }

int BmpReadFile::getFrameCount() { return 1; }

Oxel::ReadImageFileFrameInterface* BmpReadFile::openFrame(int) {
  if (stream_) {
    if (!stream_->open(Oxel::DataStreamModeRead)) return nullptr;
    auto* seekable = dynamic_cast<Oxel::SeekableDataStreamInterface*>(stream_);
    // The frame jumps between headers, palette and pixel data, so a stream without seeking is no
    // use to it.
    if (!seekable) return nullptr;
    return new BmpReadFileFrame(seekable, false, nullptr, image_);
  }
  // Each frame gets its own copy, so that every frame of this file reports
  // the side files.
  std::unique_ptr<CorrelationPropertySetIterator> correlations(
      correlations_ ? new CorrelationPropertySetIterator(*correlations_) : nullptr);
  auto* stream = new FormatStreamIo(image_);
  // From here the frame owns both objects and deletes them itself if reading the headers fails.
  return new BmpReadFileFrame(stream, true, correlations.release(), image_);
}
