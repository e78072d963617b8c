#pragma once

#include <cstdio>

#include "codecs/jpeg/JfifErrorManager.h"
#include "codecs/jpeg/JfifProperties.h"
#include "oxel/HeapOperators.h"
#include "oxel/PixelTypes.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/StringBuffer.h"

class CorrelationPropertySetIterator;

namespace Oxel {
class DataStreamInterface;
class FileSpecifier;
}  // namespace Oxel

// The one frame of a JPEG file: gray (8 bits) or RGB (32-bit words; YCbCr,
// RGB, CMYK and YCCK files), its JFIF density and its comments. The header is
// read when the frame is made; a header the library refuses raises
// FormatCodecException "Corrupt image file" (8). A file that cannot be opened
// gives a frame of size -1 x -1 without rows. The frame must outlive its row
// iterators.
class JfifReadFileFrame : public Oxel::ReadImageFileFrameInterface, public Oxel::HeapOperators {
 public:
  // Over the named file; correlations: the read file's, not owned, may be null.
  JfifReadFileFrame(const Oxel::FileSpecifier& image,
                    CorrelationPropertySetIterator* correlations);
  // Over a caller's stream, rewound first; the stream stays the caller's.
  explicit JfifReadFileFrame(Oxel::DataStreamInterface* stream);
  ~JfifReadFileFrame() override;
  JfifReadFileFrame(const JfifReadFileFrame&) = delete;
  JfifReadFileFrame& operator=(const JfifReadFileFrame&) = delete;

  bool supportsAccess(int access) override;
  int getFrameIndex() override;
  void getSize(int& height, int& width) override;
  int getDataModelType() override;
  DataType getDataType() override;
  int getBitsPerPixel() override;
  SampleFormat getSampleFormat() override;
  PackedLayout getPackedLayout() override;
  int getOrientation() override;
  int getPaletteSize() override;
  void getPalette(int count, std::uint8_t* out) override;
  // The first iterator takes the decompressor the frame read its header
  // with; each later one rewinds the file or stream and reads the header
  // again. Null for frames of an unknown colour space or without a file.
  Oxel::RowIteratorInterface* createRowIterator() override;
  bool isTiled(int, int) override;
  Oxel::FormatCodecPropertySetIterator* getProperties() override;
  Oxel::FormatCodecPropertyInterface* getPropertyByName(const Oxel::StringBuffer& name) override;
  Oxel::FormatCodecPropertyInterface* getProperty(int kind) override;

  // A new decompressor over the frame's file or stream, from where it
  // stands, with the comments kept and the header read.
  JfifDecompressor* createJpegDecompressor();
  // Size, colour kind, density and comments from the header of the frame's
  // decompressor; then the side-file correlations are read.
  void readHeader();

 private:
  void open();
  void release();

  Oxel::StringBuffer name_;
  CorrelationPropertySetIterator* correlations_;
  int height_ = -1;
  int width_ = -1;
  int kind_ = 0;
  DataType dataType_ = DataType8Bit;
  int bitsPerPixel_ = 8;
  JfifPropertySetIterator properties_;
  Oxel::DataStreamInterface* stream_ = nullptr;
  std::FILE* file_ = nullptr;
  JfifDecompressor* decompressor_ = nullptr;
  JfifErrorManager errors_;
  int jfifUnit_ = 0;
  int xDensity_ = 1;
  int yDensity_ = 1;
};
