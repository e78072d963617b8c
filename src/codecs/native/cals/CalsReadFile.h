#pragma once

#include "oxel/FileSpecifier.h"
#include "oxel/HeapOperators.h"
#include "oxel/ReadImageFileInterface.h"

class CorrelationPropertySetIterator;

namespace Oxel {
class DataStreamInterface;
}

// A CALS raster opened for reading: one frame, read through the file's own
// stream (opened at once) or a caller's stream open for reading.
class CalsReadFile : public Oxel::ReadImageFileInterface, public Oxel::HeapOperators {
 public:
  // Over a file; correlations: owned, may be null.
  CalsReadFile(Oxel::ImageFormatCodec* codec, const Oxel::FileSpecifier& image,
               CorrelationPropertySetIterator* correlations);
  // Over a caller's stream, which stays the caller's.
  CalsReadFile(Oxel::ImageFormatCodec* codec, Oxel::DataStreamInterface* stream);
  ~CalsReadFile() override;
  CalsReadFile(const CalsReadFile&) = delete;
  CalsReadFile& operator=(const CalsReadFile&) = delete;

  Oxel::ImageFormatCodec* getCodec() override;
  const Oxel::FileSpecifier* getFileSpecifier() override;
  int getFileCount() override;
  Oxel::FileSpecifier getFileSpecifierAt(int index) override;
  int getFrameCount() override;
  // Frame 0 over the read file's stream with a copy of the correlations;
  // null for another index or when the file could not be opened. Frames
  // must not outlive the read file.
  Oxel::ReadImageFileFrameInterface* openFrame(int index) override;

 private:
  Oxel::ImageFormatCodec* codec_;
  Oxel::FileSpecifier image_;
  Oxel::DataStreamInterface* stream_;
  CorrelationPropertySetIterator* correlations_ = nullptr;
  bool ownsStream_;
};
