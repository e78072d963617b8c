#pragma once

#include <cstdint>
#include <memory>

#include "oxel/DataBuffer.h"
#include "oxel/HeapOperators.h"
#include "oxel/RowIteratorInterface.h"

class PngDecoder;

// What a row iterator needs of the frame's header.
struct PngRowLayout {
  int width = 0;
  int height = 0;
  int bitDepth = 0;
  int colourType = 0;
  int kind = 0;  // DataModelType
  bool hasTrns = false;
};

// The rows of a non-interlaced PNG image, decoded one at a time: RGB as 4
// bytes per pixel (a tRNS key becomes alpha 0, otherwise the fourth byte is
// 255 unless the file has alpha), palette indexes and grey levels as one
// byte per pixel (low-depth grey scaled to 0-255), bitonal rows as packed
// bits with 1 for black. 16-bit samples keep their high byte. A libpng
// error while reading throws FormatCodecException "Corrupt image file" (8).
class PngRowIterator : public Oxel::RowIteratorInterface, public Oxel::HeapOperators {
 public:
  // The transformations are asked of the decoder here. ownsDecoder: the
  // iterator deletes it.
  PngRowIterator(PngDecoder* decoder, bool ownsDecoder, const PngRowLayout& layout);
  ~PngRowIterator() override;
  PngRowIterator(const PngRowIterator&) = delete;
  PngRowIterator& operator=(const PngRowIterator&) = delete;

  int getRowBytes() override;
  void readRow(Oxel::DataBuffer& row) override;
  bool nextRow() override;
  int getNumRows() override;
  int getNumColumns() override;
  void start() override;
  void finish() override;

 protected:
  // Lets libpng settle the row layout (after interlace handling, if any)
  // and checks that its rows are rowBytes_ long.
  void updateInfo();
  void deliver(const std::uint8_t* source, Oxel::DataBuffer& row) const;
  // A libpng call sequence; once one has failed, libpng is not called again
  // and every later call throws as well.
  template <class Call>
  void call(const Call& sequence);
  [[noreturn]] void fail();

  PngDecoder* decoder_;
  bool ownsDecoder_;
  PngRowLayout layout_;
  int currentRow_ = 0;
  int rowBytes_ = 0;
  bool started_ = false;
  bool failed_ = false;

 private:
  void readNext();
  Oxel::DataBuffer row_;
};

// The rows of an Adam7 image: the whole image is decoded at start, then
// delivered row by row.
class PngInterlacedRowIterator : public PngRowIterator {
 public:
  // Images whose decoded size exceeds this are refused (code 8).
  static constexpr std::uint64_t kMaxImageBytes = std::uint64_t{1} << 36;

  PngInterlacedRowIterator(PngDecoder* decoder, bool ownsDecoder, const PngRowLayout& layout);
  ~PngInterlacedRowIterator() override;

  void readRow(Oxel::DataBuffer& row) override;
  bool nextRow() override;
  void start() override;
  void finish() override;

 private:
  std::unique_ptr<std::uint8_t[]> image_;
};
