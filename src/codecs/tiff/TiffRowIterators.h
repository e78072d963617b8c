#pragma once

#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "oxel/DataStreamInterface.h"
#include "oxel/HeapOperators.h"
#include "oxel/PixelTypes.h"
#include "oxel/RowIteratorInterface.h"

class CCITTDecoder;

// What a frame tells the row iterators about its directory.
struct TiffIteratorSource {
  TIFF* tif = nullptr;
  int directory = 0;
  int band = 0;
  int rows = 0;
  int columns = 0;
  DataType dataType = DataType8Bit;
  int bits = 8;  // effective bits of the frame
  std::uint16_t fileSampleFormat = 1;
  std::uint16_t compression = 1;
  std::uint16_t photometric = 1;
  bool tiled = false;
  bool scanline = false;
};

// The iterator the frame's directory is read through; null for data kinds no
// iterator reads, or when its buffers cannot be had. The first matching line
// of the selection table wins.
Oxel::RowIteratorInterface* createTiffRowIterator(const TiffIteratorSource& source);

// Converts a run of stored pixels (one row of a strip, scanline or tile) to
// the library's row format. Every read of the source is bounded by its size;
// samples past it read as zero.
class TiffPixelConverter {
 public:
  enum Kind { Bits1, Bits2n4, Samples, Rgba };
  // sampleBytes: 1, 2 or 4 for Samples; stride: samples per stored pixel;
  // pick: the sample delivered (Samples) or the alpha sample (Rgba, -1: none).
  Kind kind = Samples;
  int bits = 8;
  int sampleBytes = 1;
  int stride = 1;
  int pick = 0;
  bool cmyk = false;
  bool copyFour = false;  // Rgba: four stored samples copied as they are
  std::uint8_t map[16] = {};

  // Output bytes of pixels pixels.
  std::int64_t outputBytes(std::int64_t pixels) const;
  void convert(const std::uint8_t* source, std::int64_t sourceBytes, std::int64_t first,
               std::int64_t pixels, std::uint8_t* out) const;
};

// Delivered row bytes are written into the iterator's own row and then copied
// to the caller, limited to the caller's buffer.
class TiffRowIterator : public Oxel::RowIteratorInterface, public Oxel::HeapOperators {
 public:
  TiffRowIterator(const TiffIteratorSource& source);
  ~TiffRowIterator() override;
  TiffRowIterator(const TiffRowIterator&) = delete;
  TiffRowIterator& operator=(const TiffRowIterator&) = delete;

  int getRowBytes() override;
  void readRow(Oxel::DataBuffer& row) override;
  bool nextRow() override;
  int getNumRows() override;
  int getNumColumns() override;
  void start() override;
  void finish() override;

  // The buffers were had and the directory selected.
  bool isReady() const { return ready_; }

 protected:
  // The current row into out (row bytes, zeroed).
  virtual void produce(std::uint8_t* out) = 0;
  void setRowBytes(std::int64_t bytes);
  bool allocate(std::vector<std::uint8_t>& buffer, std::int64_t bytes);
  // Bitwise inversion of the row, when the conventions ask for it.
  void invertWhen(bool invert, std::uint8_t* out) const;
  void setupConverter(TiffPixelConverter::Kind kind, int band);

  TIFF* tif_;
  TiffIteratorSource source_;
  int rows_;
  int columns_;
  int row_ = 0;
  std::int64_t scanlineSize_ = 0;
  int rowBytes_ = 0;
  std::uint16_t extraCount_ = 0;
  std::vector<std::uint16_t> extraTypes_;
  std::uint16_t samplesPerPixel_ = 1;
  std::uint16_t bitsPerSample_ = 1;
  std::uint16_t planar_ = 1;
  bool minIsWhite_ = false;
  bool ready_ = true;
  std::vector<std::uint8_t> work_;
  std::vector<std::uint8_t> out_;
  TiffPixelConverter converter_;
};

// Whole strips decoded once and served row by row.
class TiffStripRowIterator : public TiffRowIterator {
 public:
  TiffStripRowIterator(const TiffIteratorSource& source, TiffPixelConverter::Kind kind, int band,
                       std::uint32_t rowsPerStrip);

 protected:
  void produce(std::uint8_t* out) override;
  // Decodes the strip holding the row (zeroed when the read fails).
  void loadStrip(int row);
  std::uint32_t rowsPerStrip_;
  std::uint16_t sample_ = 0;
  std::int64_t stripBytes_ = 0;
  std::int64_t loadedStrip_ = -1;
  bool invert_ = false;
};

class TiffEncodedRowIterator_8_8Bit : public TiffStripRowIterator {
 public:
  TiffEncodedRowIterator_8_8Bit(const TiffIteratorSource& source, int band);
};

class TiffEncodedRowIterator_16_16Bit : public TiffStripRowIterator {
 public:
  TiffEncodedRowIterator_16_16Bit(const TiffIteratorSource& source, int band);
};

class TiffEncodedRowIterator32BitFloat : public TiffStripRowIterator {
 public:
  explicit TiffEncodedRowIterator32BitFloat(const TiffIteratorSource& source);
};

// Colour strips: libtiff's RGBA strip reader, or the stored samples.
class TiffEncodedRowIterator32Bit : public TiffStripRowIterator {
 public:
  explicit TiffEncodedRowIterator32Bit(const TiffIteratorSource& source);

 protected:
  void produce(std::uint8_t* out) override;

 private:
  bool rgbaRoute_ = false;
  std::vector<std::uint32_t> raster_;
  std::int64_t rasterStrip_ = -1;
};

class TiffRowIterator1Bit : public TiffStripRowIterator {
 public:
  explicit TiffRowIterator1Bit(const TiffIteratorSource& source);
};

// A raw strip in memory as a read-only stream for the fax decoder.
class TiffCCITTStream : public Oxel::DataStreamInterface, public Oxel::HeapOperators {
 public:
  TiffCCITTStream(const std::uint8_t* strip, std::int64_t length);
  ~TiffCCITTStream() override;
  void read(int bytes, void* destination, int* delivered) override;
  bool write(int bytes, const void* source) override;
  bool open(int mode) override;
  bool rewind() override;
  void close() override;

 private:
  bool open_ = false;
  const std::uint8_t* strip_;
  std::int64_t length_;
  std::int64_t cursor_ = 0;
  std::int64_t remaining_ = 0;
};

// Raw fax strips through the library's own decoder.
class TiffRowIterator1BitCCITT : public TiffRowIterator {
 public:
  explicit TiffRowIterator1BitCCITT(const TiffIteratorSource& source);
  ~TiffRowIterator1BitCCITT() override;

 protected:
  void produce(std::uint8_t* out) override;

 private:
  void loadStrip();
  std::unique_ptr<CCITTDecoder> decoder_;
  std::unique_ptr<TiffCCITTStream> stream_;
  std::vector<std::uint8_t> raw_;
  std::uint32_t rowsPerStrip_ = 1;
  std::uint32_t strip_ = 0;
  std::uint32_t rowInStrip_ = 0;
  bool loaded_ = false;
};

// One scanline at a time (TIFFReadScanline).
class TiffScanlineRowIterator : public TiffRowIterator {
 public:
  TiffScanlineRowIterator(const TiffIteratorSource& source, TiffPixelConverter::Kind kind,
                          int band);

 protected:
  void produce(std::uint8_t* out) override;
  std::uint16_t sample_ = 0;
  bool invert_ = false;
};

class TiffRowIteratorMonoBinary : public TiffScanlineRowIterator {
 public:
  explicit TiffRowIteratorMonoBinary(const TiffIteratorSource& source);
};

class TiffRowIteratorMono8bit : public TiffScanlineRowIterator {
 public:
  TiffRowIteratorMono8bit(const TiffIteratorSource& source, int band);
};

class TiffRowIterator_2n4_8Bit : public TiffScanlineRowIterator {
 public:
  explicit TiffRowIterator_2n4_8Bit(const TiffIteratorSource& source);
};

class TiffRowIteratorMonoRgb : public TiffScanlineRowIterator {
 public:
  explicit TiffRowIteratorMonoRgb(const TiffIteratorSource& source);

 protected:
  void produce(std::uint8_t* out) override;

 private:
  std::vector<std::uint8_t> gathered_;
};

// Bands of tiles decoded once and served row by row.
class TiffTileBandRowIterator : public TiffRowIterator {
 public:
  TiffTileBandRowIterator(const TiffIteratorSource& source, TiffPixelConverter::Kind kind,
                          int band);

 protected:
  void produce(std::uint8_t* out) override;
  virtual void loadBand(std::uint32_t firstRow);
  std::uint32_t tileWidth_ = 0;
  std::uint32_t tileLength_ = 0;
  std::uint32_t tilesAcross_ = 0;
  std::int64_t tileBytes_ = 0;
  std::int64_t tileRowBytes_ = 0;
  std::int64_t loadedBand_ = -1;
  std::uint16_t sample_ = 0;
  bool invert_ = false;
  std::vector<std::uint8_t> piece_;
};

class TiffTileRowIterator1Bit : public TiffTileBandRowIterator {
 public:
  explicit TiffTileRowIterator1Bit(const TiffIteratorSource& source);
};

class TiffTileRowIterator_2n4_8Bit : public TiffTileBandRowIterator {
 public:
  explicit TiffTileRowIterator_2n4_8Bit(const TiffIteratorSource& source);
};

class TiffTileRowIterator_8_8Bit : public TiffTileBandRowIterator {
 public:
  TiffTileRowIterator_8_8Bit(const TiffIteratorSource& source, int band);
};

class TiffTileRowIterator32Bit : public TiffTileBandRowIterator {
 public:
  explicit TiffTileRowIterator32Bit(const TiffIteratorSource& source);
};

// Colour tiles through libtiff's RGBA tile reader (4 bytes per pixel).
class TiffEncodedTileRowIterator32Bit : public TiffTileBandRowIterator {
 public:
  explicit TiffEncodedTileRowIterator32Bit(const TiffIteratorSource& source);

 protected:
  void produce(std::uint8_t* out) override;
  void loadBand(std::uint32_t firstRow) override;

 private:
  std::vector<std::uint32_t> rasters_;
};

// Uncompressed strips, read a scanline at a time, for a region of the frame.
class TiffRowIteratorUC : public Oxel::SubRegionRowIteratorInterface, public Oxel::HeapOperators {
 public:
  TiffRowIteratorUC(const TiffIteratorSource& source, TiffPixelConverter::Kind kind, int band);
  ~TiffRowIteratorUC() override;
  TiffRowIteratorUC(const TiffRowIteratorUC&) = delete;
  TiffRowIteratorUC& operator=(const TiffRowIteratorUC&) = delete;

  int getRowBytes() override;
  void readRow(Oxel::DataBuffer& row) override;
  bool nextRow() override;
  int getNumRows() override;
  int getNumColumns() override;
  void start() override;
  void finish() override;
  void setFullRegion() override;
  void setRegionStart(int row, int column) override;
  void getRegionStart(int& row, int& column) override;
  void setRegionEnd(int row, int column) override;
  void getRegionEnd(int& row, int& column) override;

  bool isReady() const { return ready_; }

 protected:
  // Byte offset and count of the region within a delivered row.
  virtual void computeWindow();
  // The current row's scanline (gathered for separate colour planes).
  void readScanline();

  TIFF* tif_;
  TiffIteratorSource source_;
  int rows_;
  int columns_;
  int firstRow_ = 0;
  int firstColumn_ = 0;
  int lastRow_ = 0;
  int lastColumn_ = 0;
  int row_ = 0;
  std::vector<std::uint8_t> scanline_;
  std::vector<std::uint8_t> plane_;
  std::int64_t scanlineSize_ = 0;
  int rowBytes_ = 0;
  std::uint16_t samplesPerPixel_ = 1;
  std::uint16_t bitsPerSample_ = 1;
  std::uint16_t planar_ = 1;
  std::uint16_t extraCount_ = 0;
  std::vector<std::uint16_t> extraTypes_;
  std::uint16_t sample_ = 0;
  bool minIsWhite_ = false;
  bool invert_ = false;
  bool gather_ = false;
  bool ready_ = true;
  std::int64_t windowOffset_ = 0;
  std::int64_t windowBytes_ = 0;
  TiffPixelConverter converter_;
  std::vector<std::uint8_t> out_;
};

class TiffRowIteratorUC1Bit : public TiffRowIteratorUC {
 public:
  explicit TiffRowIteratorUC1Bit(const TiffIteratorSource& source);

 protected:
  void computeWindow() override;
};

class TiffRowIteratorUC8Bit : public TiffRowIteratorUC {
 public:
  TiffRowIteratorUC8Bit(const TiffIteratorSource& source, int band);
};

class TiffRowIteratorUC16Bit : public TiffRowIteratorUC {
 public:
  TiffRowIteratorUC16Bit(const TiffIteratorSource& source, int band);
};

class TiffRowIteratorUC32Bit : public TiffRowIteratorUC {
 public:
  explicit TiffRowIteratorUC32Bit(const TiffIteratorSource& source);
};

class TiffRowIteratorUC32BitFloat : public TiffRowIteratorUC {
 public:
  explicit TiffRowIteratorUC32BitFloat(const TiffIteratorSource& source);
};
