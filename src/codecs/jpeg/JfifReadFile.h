#pragma once

#include "oxel/FileSpecifier.h"
#include "oxel/HeapOperators.h"
#include "oxel/ReadImageFileInterface.h"

class CorrelationPropertySetIterator;

namespace Oxel {
class DataStreamInterface;
}

// A JPEG file (or a caller's stream) opened for reading: one frame. It must
// outlive its frames.
class JfifReadFile : public Oxel::ReadImageFileInterface, public Oxel::HeapOperators {
 public:
  // correlations: owned, may be null.
  JfifReadFile(Oxel::ImageFormatCodec* codec, const Oxel::FileSpecifier& image,
               CorrelationPropertySetIterator* correlations);
  // The stream stays the caller's.
  JfifReadFile(Oxel::ImageFormatCodec* codec, Oxel::DataStreamInterface* stream);
  ~JfifReadFile() override;
  JfifReadFile(const JfifReadFile&) = delete;
  JfifReadFile& operator=(const JfifReadFile&) = delete;

  Oxel::ImageFormatCodec* getCodec() override;
  const Oxel::FileSpecifier* getFileSpecifier() override;
  int getFileCount() override;
  Oxel::FileSpecifier getFileSpecifierAt(int index) override;
  int getFrameCount() override;
  // Index 0 only: a new frame each call. Over a stream, null when the stream
  // cannot be opened for reading.
  Oxel::ReadImageFileFrameInterface* openFrame(int index) override;

 private:
  Oxel::ImageFormatCodec* codec_;
  Oxel::FileSpecifier name_;
  CorrelationPropertySetIterator* correlations_ = nullptr;
  Oxel::DataStreamInterface* stream_ = nullptr;
  bool fromStream_ = false;
};
