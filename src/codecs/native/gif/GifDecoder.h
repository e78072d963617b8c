#pragma once

#include <cstdint>
#include <vector>

#include "codecs/common/BufferedFileReader.h"
#include "oxel/HeapOperators.h"

namespace Oxel {
class FileSpecifier;
}

// Reads the first image of a GIF file: the logical screen, the colour tables,
// the graphic-control extension's transparent index and the image
// descriptor, then the image's LZW data row by row. Interlaced images are
// decoded whole on rewind and handed out in row order.
//
// Damaged data never stops the reader: a row that the data cannot finish is
// completed with 255 (the data end, or a code that cannot be decoded), or
// keeps what the caller's buffer held (an early end code; later rows are then
// left alone too).
class GifDecoder : public Oxel::HeapOperators {
 public:
  static constexpr int kTableSize = 4096;
  static constexpr int kStackSize = 8192;

  GifDecoder();
  ~GifDecoder();
  GifDecoder(const GifDecoder&) = delete;
  GifDecoder& operator=(const GifDecoder&) = delete;

  // Opens the file and reads up to the first image's data. Throws OXELException
  // "Bad File name. Cannot open file." when the file cannot be opened, and
  // FormatCodecException "Corrupt image file" (8) when the file holds no image
  // descriptor or the image has no pixels.
  void open(const Oxel::FileSpecifier& file);

  int getWidth() const { return width_; }
  int getHeight() const { return height_; }
  // Entries of the table in use (2 to 256).
  int getColorCount() const { return colorCount_; }
  // 256 red, green, blue triples; entries the table did not fill are 255.
  const std::uint8_t* getPalette() const { return palette_; }
  // -1 when no graphic-control extension marks one.
  int getTransparentIndex() const { return transparentIndex_; }
  bool isInterlaced() const { return interlaced_; }

  // Back to the first row: the LZW state is reset and, for interlaced
  // images, the whole image is decoded (FormatCodecException "Corrupt image
  // file" (8) when the file cannot hold an image of that size).
  void rewind();
  // Row `row` (0 = top) into out (width bytes). For images that are not
  // interlaced rows must be asked for in order, each once after rewind.
  // False when the data ended before the row was complete.
  bool decodeRow(int row, std::uint8_t* out);
  // Frees the whole-image buffer of an interlaced image.
  void releaseImage();

 private:
  void readHeader();
  void readTable(std::int64_t position);
  void skipSubBlocks();
  void resetCodes();
  // The next code, or -1 when the data have ended.
  int nextCode();
  // Fills the pixel stack from the next code. 1: pixels are on the stack;
  // 0: an end code; -1: no more data (or data that cannot be decoded).
  int expandNextCode();
  bool decodeStreamRow(std::uint8_t* out);

  BufferedFileReader file_;
  int width_ = 0;
  int height_ = 0;
  int colorBits_ = 0;
  int colorCount_ = 0;
  std::int64_t globalTable_ = -1;  // file position of the global table
  std::int64_t dataStart_ = 0;     // the LZW minimum code size byte
  int transparentIndex_ = -1;
  bool interlaced_ = false;
  std::uint8_t palette_[256 * 3];

  // LZW state.
  int minCodeSize_ = 0;
  int codeSize_ = 0;
  int clearCode_ = 0;
  int endCode_ = 0;
  int nextFree_ = 0;
  int limit_ = 0;
  int previous_ = -1;  // -1 right after a clear
  int firstChar_ = 0;
  bool dataEnded_ = false;   // code reading answers -1
  bool endCodeSeen_ = false;
  // Bits from the data sub-blocks, least significant first.
  std::uint32_t bits_ = 0;
  int bitCount_ = 0;
  std::uint8_t block_[255];
  int blockBytes_ = 0;
  int blockPosition_ = 0;
  std::vector<std::uint16_t> prefix_;
  std::vector<std::uint8_t> suffix_;
  std::vector<std::uint8_t> stack_;
  int stackDepth_ = 0;

  // Interlaced images, decoded whole.
  std::vector<std::uint8_t> image_;
};
