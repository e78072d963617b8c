#pragma once

#include "oxel/FileSpecifier.h"
#include "oxel/HeapOperators.h"
#include "oxel/WriteImageFileInterface.h"

struct jpeg_compress_struct;

namespace Oxel {
class DataStreamInterface;
}

class JfifWriteFileFrame;

// A JPEG file to be written, to a path or to a caller's stream: one frame.
class JfifWriteFile : public Oxel::WriteImageFileInterface, public Oxel::HeapOperators {
 public:
  explicit JfifWriteFile(Oxel::ImageFormatCodec* codec);
  // The stream is closed once the image is written; it stays the caller's.
  JfifWriteFile(Oxel::ImageFormatCodec* codec, Oxel::DataStreamInterface* stream);
  ~JfifWriteFile() override;
  JfifWriteFile(const JfifWriteFile&) = delete;
  JfifWriteFile& operator=(const JfifWriteFile&) = delete;

  // For a path, with the write-side correlations of the output.
  Oxel::WriteImageFileFrameInterface* createFrame() override;
  Oxel::ImageFormatCodec* getCodec() override;
  // Paths only.
  bool setOutputFile(const Oxel::FileSpecifier& file) override;
  const Oxel::FileSpecifier* getFileSpecifier() override;
  int getFileCount() override;
  Oxel::FileSpecifier getFileSpecifierAt(int index) override;
  // Writes the frame's image: gray or RGB rows, density, quality, comments
  // and the side files of its correlations. Answers 0; a second call writes
  // nothing. A null frame or iterator raises FormatCodecException "NULL
  // parameter" (0), another codec's frame "Invalid Frame Attributes" (0); an
  // output that cannot be created FileIOException "File Create Error" (5); a
  // failed write "Write file error" (5), other library errors
  // FormatCodecException "Corrupt image file" (8). A file left incomplete is
  // removed.
  int writeFrame(Oxel::WriteImageFileFrameInterface* frame, Oxel::RowIteratorInterface* rows) override;

 private:
  Oxel::FileSpecifier output_;
  Oxel::DataStreamInterface* stream_ = nullptr;
  Oxel::ImageFormatCodec* codec_;
  bool written_ = false;
  bool toStream_ = false;
};

// Image size, components, the library's defaults, the floating-point DCT,
// then the frame's accepted properties in order: the progressive flag,
// density and quality of the codec's own classes, and the side files of
// valid external correlations (written here).
void setJpegCompressParameters(jpeg_compress_struct* info, JfifWriteFileFrame& frame);

// One comment segment per accepted JfifComment, in order, of all its bytes.
void writeJfifComments(jpeg_compress_struct* info, JfifWriteFileFrame& frame);
