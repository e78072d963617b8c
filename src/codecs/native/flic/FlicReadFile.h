#pragma once

#include "oxel/FileSpecifier.h"
#include "oxel/HeapOperators.h"
#include "oxel/ReadImageFileInterface.h"

class CorrelationPropertySetIterator;

// A FLIC file opened for reading. It reports the header's frame count, but
// only the first frame can be opened.
class FlicReadFile : public Oxel::ReadImageFileInterface, public Oxel::HeapOperators {
 public:
  // Reads the frame count from the header (0 when it cannot be read).
  // correlations: owned, may be null; frames do not use them.
  FlicReadFile(Oxel::ImageFormatCodec* codec, const Oxel::FileSpecifier& image,
               CorrelationPropertySetIterator* correlations);
  ~FlicReadFile() override;
  FlicReadFile(const FlicReadFile&) = delete;
  FlicReadFile& operator=(const FlicReadFile&) = delete;

  Oxel::ImageFormatCodec* getCodec() override;
  const Oxel::FileSpecifier* getFileSpecifier() override;
  int getFileCount() override;
  Oxel::FileSpecifier getFileSpecifierAt(int index) override;
  int getFrameCount() override;
  // Frame 0 replayed; null for any other index.
  Oxel::ReadImageFileFrameInterface* openFrame(int index) override;

 private:
  Oxel::ImageFormatCodec* codec_;
  Oxel::FileSpecifier image_;
  CorrelationPropertySetIterator* correlations_;
  int frameCount_ = 0;
};
