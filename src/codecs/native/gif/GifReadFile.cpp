/*
 * Keeps the file name and the correlations and creates frames on demand, each of which opens the
 * file itself. Indexes are ignored because there is one file and one frame.
 */
#include "codecs/native/gif/GifReadFile.h"

#include "codecs/native/gif/GifReadFileFrame.h"
#include "oxel/CorrelationPropertySetIterator.h"

GifReadFile::GifReadFile(Oxel::ImageFormatCodec* codec, const Oxel::FileSpecifier& image,
                         CorrelationPropertySetIterator* correlations)
    : codec_(codec), image_(image), correlations_(correlations) {}

GifReadFile::~GifReadFile() { delete correlations_; }

Oxel::ImageFormatCodec* GifReadFile::getCodec() { return codec_; }

const Oxel::FileSpecifier* GifReadFile::getFileSpecifier() { return &image_; }

int GifReadFile::getFileCount() { return 1; }

Oxel::FileSpecifier GifReadFile::getFileSpecifierAt(int) { return image_; }

int GifReadFile::getFrameCount() { return 1; }

Oxel::ReadImageFileFrameInterface* GifReadFile::openFrame(int) {
  // The frame deletes what it receives, so it gets a copy; sharing the pointer would delete it
  // twice.
  auto* correlations =
      correlations_ ? new CorrelationPropertySetIterator(*correlations_) : nullptr;
  return new GifReadFileFrame(image_, correlations);
}
