#pragma once

#include <memory>
#include <vector>

#include "oxel/FileSpecifier.h"
#include "oxel/HeapOperators.h"
#include "oxel/ReadImageFileInterface.h"

class CorrelationPropertySetIterator;
class TiffFormatCodec;

namespace Oxel {
class DataStreamInterface;
class SeekableDataStreamInterface;
}  // namespace Oxel

// The users of a caller's stream: the read file and each of its frames. The
// stream is closed once, when the last user goes.
class TiffStreamUsers {
 public:
  explicit TiffStreamUsers(Oxel::SeekableDataStreamInterface* stream) : stream_(stream) {}
  ~TiffStreamUsers();
  TiffStreamUsers(const TiffStreamUsers&) = delete;
  TiffStreamUsers& operator=(const TiffStreamUsers&) = delete;
  Oxel::SeekableDataStreamInterface* stream() const { return stream_; }

 private:
  Oxel::SeekableDataStreamInterface* stream_;
};

// A TIFF file or a TIFF held in a seekable stream, opened for reading: the
// table of accepted directories (reduced-resolution subfiles included) and
// their frame counts, counted once when the file is made.
class TiffReadFile : public Oxel::ReadImageFileInterface, public Oxel::HeapOperators {
 public:
  // correlations: owned, may be null.
  TiffReadFile(TiffFormatCodec* codec, const Oxel::FileSpecifier& image,
               CorrelationPropertySetIterator* correlations);
  // Throws OXELException "Non-seekable streaming interface used" unless the
  // stream can seek. The stream stays the caller's.
  TiffReadFile(TiffFormatCodec* codec, Oxel::DataStreamInterface* stream);
  ~TiffReadFile() override;
  TiffReadFile(const TiffReadFile&) = delete;
  TiffReadFile& operator=(const TiffReadFile&) = delete;

  Oxel::ImageFormatCodec* getCodec() override;
  const Oxel::FileSpecifier* getFileSpecifier() override;
  int getFileCount() override;
  Oxel::FileSpecifier getFileSpecifierAt(int index) override;
  int getFrameCount() override;
  // Null for an index outside 0 .. count - 1 and when the frame's file or
  // stream can no longer be read.
  Oxel::ReadImageFileFrameInterface* openFrame(int index) override;

  // The directory and band of a frame; several: the directory gives more
  // than one frame. False for an index outside the table.
  bool findFrameDirectory(int index, int& directory, int& band, bool& several) const;

 private:
  void countFrames(struct tiff* handle);

  TiffFormatCodec* codec_;
  Oxel::FileSpecifier image_;
  CorrelationPropertySetIterator* correlations_ = nullptr;
  std::shared_ptr<TiffStreamUsers> stream_;
  std::vector<int> directories_;
  std::vector<int> frameCounts_;
  int total_ = 0;
};
