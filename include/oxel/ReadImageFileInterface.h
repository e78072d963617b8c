#pragma once

#include "oxel/Export.h"
#include "oxel/FileSpecifier.h"

namespace Oxel {

class ImageFormatCodec;
class ReadImageFileFrameInterface;

// A file opened for reading by a codec. It keeps a pointer to its codec and
// never outlives it.
class OXEL_API ReadImageFileInterface {
 public:
  virtual ~ReadImageFileInterface();
  virtual ImageFormatCodec* getCodec() = 0;
  // The file's specifier; an empty one when reading a stream.
  virtual const FileSpecifier* getFileSpecifier() = 0;
  // Number of files that make up the image (1 unless frames live in other files).
  virtual int getFileCount() = 0;
  virtual FileSpecifier getFileSpecifierAt(int index) = 0;
  virtual int getFrameCount() = 0;
  // A new frame (index counted from 0), or null when the index is out of
  // range or the stream cannot be read.
  virtual ReadImageFileFrameInterface* openFrame(int index) = 0;
};

}  // namespace Oxel
