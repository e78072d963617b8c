#pragma once

#include <memory>

#include "oxel/FileSpecifier.h"
#include "oxel/HeapOperators.h"
#include "oxel/ReadImageFileInterface.h"

class CorrelationPropertySetIterator;
class PngDecoder;

namespace Oxel {
class DataStreamInterface;
}

// A PNG file (or a caller's stream) opened for reading: one frame. The
// header is read when the file is opened; a file that does not open has no
// frame, a header that cannot be read throws FormatCodecException "Corrupt
// image file" (8).
class PngReadFile : public Oxel::ReadImageFileInterface, public Oxel::HeapOperators {
 public:
  // correlations: owned, may be null.
  PngReadFile(Oxel::ImageFormatCodec* codec, const Oxel::FileSpecifier& image,
              CorrelationPropertySetIterator* correlations);
  // Over a stream open and positioned at the signature; the stream is
  // closed when the read file goes.
  PngReadFile(Oxel::ImageFormatCodec* codec, Oxel::DataStreamInterface* stream);
  ~PngReadFile() override;
  PngReadFile(const PngReadFile&) = delete;
  PngReadFile& operator=(const PngReadFile&) = delete;

  Oxel::ImageFormatCodec* getCodec() override;
  const Oxel::FileSpecifier* getFileSpecifier() override;
  int getFileCount() override;
  Oxel::FileSpecifier getFileSpecifierAt(int index) override;
  int getFrameCount() override;
  // Index 0: a new PngReadFileFrame0; null for any other index or a file
  // without a frame.
  Oxel::ReadImageFileFrameInterface* openFrame(int index) override;

  // The decoder whose header the frames describe.
  PngDecoder* headerDecoder() const { return decoder_.get(); }
  // The decoder for a new row iterator: the header decoder the first time
  // (still owned here), afterwards a new one over the file reopened or the
  // stream rewound (owned by the caller). Null when that cannot be done.
  PngDecoder* decoderForRows(bool& owned);

 private:
  Oxel::ImageFormatCodec* codec_;
  Oxel::FileSpecifier image_;
  int frameCount_ = 0;
  CorrelationPropertySetIterator* correlations_ = nullptr;
  Oxel::DataStreamInterface* stream_ = nullptr;
  std::unique_ptr<PngDecoder> decoder_;
  bool fromStream_ = false;
  bool rowsTaken_ = false;
};
