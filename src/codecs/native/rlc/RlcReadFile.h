#pragma once

// RLC files: rows (u16, big-endian) and columns, then per row a run count n
// and n (start, end) pairs, all big-endian; pair values count from the
// row's right edge. An optional raster trailer (little-endian) can make the
// file several frames: its own raster (kind 2 entries, each with its own
// georeference) and referenced RLC files (kind 4).

#include <cstdint>
#include <memory>
#include <vector>

#include "oxel/FileSpecifier.h"
#include "oxel/HeapOperators.h"
#include "oxel/ReadImageFileFrameInterface.h"
#include "oxel/ReadImageFileInterface.h"
#include "oxel/RowIteratorInterface.h"

class CorrelationPropertySetIterator;
class FormatStreamIo;
class RelatedFileResolver;

class RlcReadFile : public Oxel::ReadImageFileInterface, public Oxel::HeapOperators {
 public:
  static constexpr int kMaxFrames = 20;

  // correlations: owned, may be null; resolver: may be null.
  RlcReadFile(Oxel::ImageFormatCodec* codec, const Oxel::FileSpecifier& image,
              CorrelationPropertySetIterator* correlations, RelatedFileResolver* resolver);
  ~RlcReadFile() override;
  RlcReadFile(const RlcReadFile&) = delete;
  RlcReadFile& operator=(const RlcReadFile&) = delete;

  Oxel::ImageFormatCodec* getCodec() override;
  const Oxel::FileSpecifier* getFileSpecifier() override;
  int getFileCount() override;
  Oxel::FileSpecifier getFileSpecifierAt(int index) override;
  int getFrameCount() override;
  // Null outside 0 .. count - 1, or when the frame's file or its size
  // cannot be read. Frame 0 gets a copy of the correlations.
  Oxel::ReadImageFileFrameInterface* openFrame(int index) override;

 private:
  struct Frame {
    Oxel::FileSpecifier file;
    int entry;  // trailer entry, -1 for a file without trailer
  };

  Oxel::ImageFormatCodec* codec_;
  RelatedFileResolver* resolver_;
  Oxel::FileSpecifier image_;
  CorrelationPropertySetIterator* correlations_;
  std::vector<Frame> frames_;
};

class RlcReadFileFrame : public Oxel::ReadImageFileFrameInterface, public Oxel::HeapOperators {
 public:
  // correlations: owned, may be null.
  RlcReadFileFrame(const Oxel::FileSpecifier& image, const Oxel::FileSpecifier& frameFile,
                   int frameNumber, int entry, int rows, int columns,
                   CorrelationPropertySetIterator* correlations);
  ~RlcReadFileFrame() override;
  RlcReadFileFrame(const RlcReadFileFrame&) = delete;
  RlcReadFileFrame& operator=(const RlcReadFileFrame&) = delete;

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
  Oxel::RowIteratorInterface* createRowIterator() override;
  bool isTiled(int, int) override;
  Oxel::FormatCodecPropertySetIterator* getProperties() override;
  Oxel::FormatCodecPropertyInterface* getPropertyByName(const Oxel::StringBuffer& name) override;
  Oxel::FormatCodecPropertyInterface* getProperty(int kind) override;

 private:
  Oxel::FileSpecifier image_;
  Oxel::FileSpecifier frameFile_;
  int frameNumber_;
  int entry_;
  int rows_;
  int columns_;
  CorrelationPropertySetIterator* correlations_;
};

// Rows of an RLC file, read in order on a handle of its own.
class RlcRowIteratorUC_1_1 : public Oxel::RowIteratorInterface, public Oxel::HeapOperators {
 public:
  RlcRowIteratorUC_1_1(const Oxel::FileSpecifier& file, int rows, int columns);
  ~RlcRowIteratorUC_1_1() override;
  RlcRowIteratorUC_1_1(const RlcRowIteratorUC_1_1&) = delete;
  RlcRowIteratorUC_1_1& operator=(const RlcRowIteratorUC_1_1&) = delete;

  int getRowBytes() override;
  // Rows with more runs than (columns + 1) / 2, rows cut short by the end
  // of the file and rows past the last are white; pairs are clamped to the row.
  void readRow(Oxel::DataBuffer& row) override;
  bool nextRow() override;
  int getNumRows() override;
  int getNumColumns() override;
  void start() override;
  void finish() override;

 private:
  // Reads the next stored row into row_.
  void consumeRow();

  std::unique_ptr<FormatStreamIo> stream_;
  int rows_;
  int columns_;
  int rowBytes_;
  int row_ = 0;       // the row counter
  int consumed_ = 0;  // stored rows read so far
  int pendingCount_ = 0;
  bool dataEnded_ = false;
  std::vector<std::uint8_t> runs_;  // (columns + 2) 16-bit words
  std::vector<std::uint8_t> decoded_;
};

// The identification walk over a file's raster data; true when every row parses.
bool rlcRasterWalks(FormatStreamIo& stream, std::int64_t fileSize);
