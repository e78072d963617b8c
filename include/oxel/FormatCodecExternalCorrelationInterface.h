#pragma once

#include "oxel/Export.h"

namespace Oxel {

class FileSpecifier;
class FormatCodecCorrelation;
class StringBuffer;

// What every correlation kept in a side file beside the image (world file,
// .tab file, .res file) offers to the codecs.
class OXEL_API FormatCodecExternalCorrelationInterface {
 public:
  virtual ~FormatCodecExternalCorrelationInterface();
  // A new copy of the whole correlation.
  virtual FormatCodecCorrelation* clone() const = 0;
  // The side file's full path.
  virtual void getFileSpecifier(FileSpecifier& out) const = 0;
  // Folder of the side file.
  virtual void getDirectory(FileSpecifier& out) const = 0;
  // The side file's stem.
  virtual void getBaseName(StringBuffer& out) const = 0;
  // The side file's extension, with its dot.
  virtual void getExtension(StringBuffer& out) const = 0;
  // Replace the base name or the folder and rebuild the path.
  virtual void setBaseName(const StringBuffer& name) = 0;
  virtual void setDirectory(const FileSpecifier& directory) = 0;
  // Reads the side file into the correlation; never throws, a failure leaves
  // the correlation invalid.
  virtual void read() = 0;
  // Writes the correlation to the side file; failures raise FileIOException.
  virtual void write() = 0;
  virtual void setOrientationMode(int mode) = 0;
  // The image's height and width in pixels.
  virtual void setImageSize(int rows, int columns) = 0;
  // Bits per pixel of the image being written.
  virtual void setBitsPerPixel(int bits) = 0;
};

}  // namespace Oxel
