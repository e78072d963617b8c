/*
 * Keeps a file name and its correlations, and parses the picture afresh for each frame requested.
 * Reader and correlations are handed to the frame, so frames share nothing with one another.
 */
#include "codecs/native/pict/PictReadFile.h"

#include <memory>
#include <utility>

#include "codecs/native/pict/PictReadFileFrame.h"
#include "codecs/native/pict/PictReader.h"
#include "oxel/CorrelationPropertySetIterator.h"

PictReadFile::PictReadFile(Oxel::ImageFormatCodec* codec, const Oxel::FileSpecifier& image,
                         CorrelationPropertySetIterator* correlations)
    : codec_(codec), image_(image), correlations_(correlations) {}

PictReadFile::~PictReadFile() { delete correlations_; }

Oxel::ImageFormatCodec* PictReadFile::getCodec() { return codec_; }

const Oxel::FileSpecifier* PictReadFile::getFileSpecifier() { return &image_; }

int PictReadFile::getFileCount() { return 1; }

Oxel::FileSpecifier PictReadFile::getFileSpecifierAt(int) { return image_; }

int PictReadFile::getFrameCount() { return 1; }

Oxel::ReadImageFileFrameInterface* PictReadFile::openFrame(int) {
  auto reader = std::make_shared<PictReader>();
  // The result is not tested: a failed parse still gives a frame, whose createRowIterator then
  // returns null. Shared ownership lets row iterators keep the reader alive.
  reader->open(image_);
  // The frame owns a copy, so that it may outlive this file.
  auto* correlations =
      correlations_ ? new CorrelationPropertySetIterator(*correlations_) : nullptr;
  return new PictReadFileFrame(std::move(reader), correlations);
}
