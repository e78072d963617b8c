#pragma once

#include <cstdint>
#include <memory>

#include "oxel/DataBuffer.h"
#include "oxel/HeapOperators.h"
#include "oxel/RowIteratorInterface.h"

class TargaFile;

// The rows of a Targa frame in file order (bottom-up unless the descriptor
// says otherwise): RGBA words for true colour, bytes for palette and gray.
// RLE packets that reach past a row carry on into the next one. Data that end
// early leave the rest of the row 0.
class TargaRowIterator : public Oxel::RowIteratorInterface, public Oxel::HeapOperators {
 public:
  explicit TargaRowIterator(std::shared_ptr<const TargaFile> file);
  ~TargaRowIterator() override;

  int getRowBytes() override;
  void readRow(Oxel::DataBuffer& row) override;
  bool nextRow() override;
  int getNumRows() override;
  int getNumColumns() override;
  void start() override;
  void finish() override;

  // The RGBA word bytes of one stored true-colour pixel.
  static void toRgba(const std::uint8_t* stored, int bytes, bool alpha, std::uint8_t out[4]);

 private:
  // Up to n bytes from the reader; answers the count.
  std::size_t take(std::uint8_t* out, std::size_t n);
  void decodeRow();
  void decodeRleRow(std::uint8_t* stored);

  std::shared_ptr<const TargaFile> file_;
  int rows_;
  int columns_;
  int row_ = 0;
  Oxel::DataBuffer buffer_;  // the decoded row (and the stored bytes before conversion)
  // Buffered reading of the pixel data.
  std::unique_ptr<std::uint8_t[]> input_;
  std::int64_t inputOffset_ = 0;  // file offset of the next refill
  int cursor_ = 0;
  int filled_ = 0;
  // An RLE packet that continues into the next row.
  int pending_ = 0;
  bool pendingRun_ = false;
  std::uint8_t runValue_[4] = {};
};
