#pragma once

#include "oxel/Export.h"
#include "oxel/FileSpecifier.h"

namespace Oxel {

class ImageFormatCodec;
class RowIteratorInterface;
class WriteImageFileFrameInterface;

// A file to be written by a codec; its output is set after creation.
class OXEL_API WriteImageFileInterface {
 public:
  virtual ~WriteImageFileInterface();
  // A new frame description.
  virtual WriteImageFileFrameInterface* createFrame() = 0;
  virtual ImageFormatCodec* getCodec() = 0;
  // False unless the specifier is a path the codec accepts.
  virtual bool setOutputFile(const FileSpecifier& file) = 0;
  virtual const FileSpecifier* getFileSpecifier() = 0;
  virtual int getFileCount() = 0;
  virtual FileSpecifier getFileSpecifierAt(int index) = 0;
  // Writes the header, the properties and every row of the iterator. Each
  // codec checks the frame and the iterator first.
  virtual int writeFrame(WriteImageFileFrameInterface* frame, RowIteratorInterface* rows) = 0;
};

}  // namespace Oxel
