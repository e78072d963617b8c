#pragma once

#include "oxel/FileSpecifier.h"
#include "oxel/HeapOperators.h"
#include "oxel/ReadImageFileInterface.h"

class CorrelationPropertySetIterator;

namespace Oxel {
class DataStreamInterface;
}

// A BMP file (or a caller's stream) opened for reading: one frame. Nothing is
// opened until a frame is asked for.
class BmpReadFile : public Oxel::ReadImageFileInterface, public Oxel::HeapOperators {
 public:
  // Over a file; correlations: owned, may be null.
  BmpReadFile(Oxel::ImageFormatCodec* codec, const Oxel::FileSpecifier& image,
              CorrelationPropertySetIterator* correlations);
  // Over a caller's stream, which stays the caller's.
  BmpReadFile(Oxel::ImageFormatCodec* codec, Oxel::DataStreamInterface* stream);
  ~BmpReadFile() override;
  BmpReadFile(const BmpReadFile&) = delete;
  BmpReadFile& operator=(const BmpReadFile&) = delete;

  Oxel::ImageFormatCodec* getCodec() override;
  const Oxel::FileSpecifier* getFileSpecifier() override;
  int getFileCount() override;
  Oxel::FileSpecifier getFileSpecifierAt(int index) override;
  int getFrameCount() override;
  // Over a file: a frame on a stream of its own, with a copy of the
  // correlations. Over a stream: the stream is opened for reading first;
  // null when that fails or the stream cannot seek.
  Oxel::ReadImageFileFrameInterface* openFrame(int index) override;

 private:
  Oxel::ImageFormatCodec* codec_;
  Oxel::FileSpecifier image_;
  CorrelationPropertySetIterator* correlations_ = nullptr;
  Oxel::DataStreamInterface* stream_ = nullptr;
};
