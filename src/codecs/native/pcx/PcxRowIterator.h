#pragma once

#include <cstdint>
#include <memory>

#include "codecs/common/BufferedFileReader.h"
#include "codecs/native/pcx/PcxHeader.h"
#include "oxel/DataBuffer.h"
#include "oxel/FileSpecifier.h"
#include "oxel/HeapOperators.h"
#include "oxel/RowIteratorInterface.h"

// Base of the PCX row iterators: its own handle on the file, the header, and
// the line decoder. Each line of each plane is bytes-per-line bytes of the
// decoded stream; a run reaching past a line carries on into the next one.
// Lines shorter than needed are padded with 0; data that end early read as 0.
class PcxRowIteratorUC : public Oxel::RowIteratorInterface, public Oxel::HeapOperators {
 public:
  PcxRowIteratorUC(const Oxel::FileSpecifier& image, const PcxHeader& header, int rowBytes);
  ~PcxRowIteratorUC() override;

  int getRowBytes() override;
  // Decodes the next row into the buffer (at most its size).
  void readRow(Oxel::DataBuffer& row) override;
  bool nextRow() override;
  int getNumRows() override;
  int getNumColumns() override;
  void start() override;
  void finish() override;

 protected:
  // Builds one delivered row of rowBytes bytes.
  virtual void decodeRow(std::uint8_t* row) = 0;
  // Decodes one line: its first keep bytes into line, the rest dropped.
  void decodeLine(std::uint8_t* line, int keep);
  void dropPendingRun() { pendingCount_ = 0; }

  PcxHeader header_;
  int rows_;
  int columns_;

 private:
  // The next decoded byte; false at the end of the data.
  bool nextByte(std::uint8_t& out);
  bool readByte(std::uint8_t& out);

  BufferedFileReader file_;
  int bytesPerLine_;
  int rowBytes_;
  int row_ = 0;
  int pendingCount_ = 0;
  std::uint8_t pendingValue_ = 0;
  Oxel::DataBuffer assembled_;
};

// 1 bit in one plane: every byte inverted.
class PcxRowIterator_1_1 : public PcxRowIteratorUC {
 public:
  PcxRowIterator_1_1(const Oxel::FileSpecifier& image, const PcxHeader& header);
 protected:
  void decodeRow(std::uint8_t* row) override;
};

// 4 bits in one plane: two pixels per byte, high nibble first, through the
// nibble table (i x 17 for gray images, i otherwise).
class PcxRowIterator_4_8 : public PcxRowIteratorUC {
 public:
  PcxRowIterator_4_8(const Oxel::FileSpecifier& image, const PcxHeader& header, bool gray);
 protected:
  void decodeRow(std::uint8_t* row) override;
 private:
  std::uint8_t table_[16];
  std::unique_ptr<std::uint8_t[]> line_;
};

// 8 bits in one plane; gray images deliver the red of each palette entry.
class PcxRowIterator_8_8 : public PcxRowIteratorUC {
 public:
  PcxRowIterator_8_8(const Oxel::FileSpecifier& image, const PcxHeader& header, bool gray,
                     const std::uint8_t* palette);
 protected:
  void decodeRow(std::uint8_t* row) override;
 private:
  bool gray_;
  std::uint8_t red_[256];
};

// Three planes of 8 bits: R, G, B, 255 per pixel. Each row starts without a
// pending run.
class PcxRowIterator_24_32 : public PcxRowIteratorUC {
 public:
  PcxRowIterator_24_32(const Oxel::FileSpecifier& image, const PcxHeader& header);
 protected:
  void decodeRow(std::uint8_t* row) override;
 private:
  std::unique_ptr<std::uint8_t[]> planes_;
};

// Planes of 1 bit: plane p gives bit p of each pixel's byte.
class PcxRowIterator_planar : public PcxRowIteratorUC {
 public:
  PcxRowIterator_planar(const Oxel::FileSpecifier& image, const PcxHeader& header);
 protected:
  void decodeRow(std::uint8_t* row) override;
 private:
  std::unique_ptr<std::uint8_t[]> line_;
};
