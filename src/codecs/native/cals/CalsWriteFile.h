#pragma once

#include "oxel/FileSpecifier.h"
#include "oxel/HeapOperators.h"
#include "oxel/WriteImageFileInterface.h"

namespace Oxel {
class DataStreamInterface;
}

class CalsWriteFileFrame;

// Writes one bitonal frame as a type 1 CALS raster (the 2048-byte header,
// then the image as one T.6 coded stream) to a new output file or to a
// caller's stream. writeFrame checks, in order, with FormatCodecException:
// "NULL parameter" 0, "Invalid Frame Attributes" 0, "Required Properties
// Not Set" 1, "Invalid RowIterator dimensions" 2, "RowIterator-Set
// Parameters mismatch" 3, "Cals does not support multiple frames" 5. The
// output file is created new: when it exists, or when any write fails,
// writeFrame answers false; a file it created and could not complete is
// removed. Side files are written only after a complete image.
class CalsWriteFile : public Oxel::WriteImageFileInterface, public Oxel::HeapOperators {
 public:
  // stream: null writes to the output file; not owned.
  CalsWriteFile(Oxel::ImageFormatCodec* codec, Oxel::DataStreamInterface* stream);
  ~CalsWriteFile() override;
  CalsWriteFile(const CalsWriteFile&) = delete;
  CalsWriteFile& operator=(const CalsWriteFile&) = delete;

  Oxel::WriteImageFileFrameInterface* createFrame() override;
  Oxel::ImageFormatCodec* getCodec() override;
  // False when writing to a caller's stream or for anything but a path.
  bool setOutputFile(const Oxel::FileSpecifier& file) override;
  const Oxel::FileSpecifier* getFileSpecifier() override;
  int getFileCount() override;
  Oxel::FileSpecifier getFileSpecifierAt(int index) override;
  int writeFrame(Oxel::WriteImageFileFrameInterface* frame, Oxel::RowIteratorInterface* rows) override;

 private:
  // Header and rows; false when a write fails, the encoder's buffer
  // overflows or the rows stop early.
  bool writeImage(Oxel::DataStreamInterface& target, CalsWriteFileFrame& frame,
                  Oxel::RowIteratorInterface& rows);

  Oxel::FileSpecifier output_;
  Oxel::DataStreamInterface* stream_;
  Oxel::ImageFormatCodec* codec_;
  bool written_ = false;
};
