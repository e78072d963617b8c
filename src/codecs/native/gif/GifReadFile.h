#pragma once

#include "oxel/FileSpecifier.h"
#include "oxel/HeapOperators.h"
#include "oxel/ReadImageFileInterface.h"

class CorrelationPropertySetIterator;

// A GIF file opened for reading: one frame, its first image. Nothing is read
// until the frame is asked for.
class GifReadFile : public Oxel::ReadImageFileInterface, public Oxel::HeapOperators {
 public:
  // correlations: owned, may be null.
  GifReadFile(Oxel::ImageFormatCodec* codec, const Oxel::FileSpecifier& image,
              CorrelationPropertySetIterator* correlations);
  ~GifReadFile() override;
  GifReadFile(const GifReadFile&) = delete;
  GifReadFile& operator=(const GifReadFile&) = delete;

  Oxel::ImageFormatCodec* getCodec() override;
  const Oxel::FileSpecifier* getFileSpecifier() override;
  int getFileCount() override;
  Oxel::FileSpecifier getFileSpecifierAt(int index) override;
  int getFrameCount() override;
  // Whatever the index: a new frame with its own copy of the correlations.
  Oxel::ReadImageFileFrameInterface* openFrame(int index) override;

 private:
  Oxel::ImageFormatCodec* codec_;
  Oxel::FileSpecifier image_;
  CorrelationPropertySetIterator* correlations_;
};
