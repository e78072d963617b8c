#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/native/pict/PictTransferMode.h"
#include "oxel/HeapOperators.h"
#include "platform/MappedFile.h"

namespace Oxel {
class FileSpecifier;
}

// A rectangle of a picture: top, left, bottom, right (signed 16-bit values).
struct PictRect {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;

  PictRect intersect(const PictRect& other) const;
  bool isEmpty() const { return bottom <= top || right <= left; }
};

// A bitmap, pixmap or direct-pixel block of a picture, unpacked.
struct PictPixelBlock {
  PictRect source;
  PictRect bounds;
  PictRect destination;
  std::size_t rowBytes = 0;  // of the unpacked data
  std::vector<std::uint8_t> data;
  int pixelSize = 1;
  std::vector<PictColor> table;
  int mode = 0;
  PictColor opColor;
  int componentCount = 1;

  bool isIndexed() const { return pixelSize <= 8 && componentCount <= 1; }
};

// Reads the pixel images of a QuickDraw picture (version 1 or 2, after the
// 512-byte file header) from a read-only mapping of the file: the opcodes are
// walked once and every pixel block is recorded; the blocks are drawn into
// the canvas, in picture order, when the first row is asked for. A picture
// whose opcodes end early keeps the blocks it recorded whole; one whose
// block data run past the end (or unpack to more than the canvas limit),
// that holds no block, or whose blocks are shifted sideways is invalid.
class PictReader : public Oxel::HeapOperators {
 public:
  static constexpr std::size_t kFileHeaderBytes = 512;

  PictReader();
  ~PictReader();
  PictReader(const PictReader&) = delete;
  PictReader& operator=(const PictReader&) = delete;

  // The quick test on the picture's first bytes: a frame rectangle that is
  // not empty (as unsigned values) and the version opcode after zero bytes.
  static bool quickTest(const std::uint8_t* data, std::size_t size);

  // Maps the file and records its blocks; false (and the reader invalid)
  // when the file cannot be mapped or the picture is not readable.
  bool open(const Oxel::FileSpecifier& file);

  bool isValid() const { return valid_; }
  int getWidth() const { return width_; }
  int getHeight() const { return height_; }
  // 8 (palette indexes) or 24 (RGB).
  int getDepth() const { return depth_; }
  int getPaletteSize() const { return static_cast<int>(palette_.size() / 3); }
  // Red, green, blue per entry.
  const std::vector<std::uint8_t>& getPalette() const { return palette_; }
  const std::vector<PictPixelBlock>& getBlocks() const { return blocks_; }

  // Bytes of one delivered row: width for depth 8, 4 x width for RGB.
  std::size_t rowBytes() const;
  // Row y into out (at most n bytes): indexes, or R, G, B, 255 per pixel.
  // The first call draws the canvas; a canvas too large to hold raises
  // FormatCodecException "Corrupt image file" (8).
  void readRow(int y, std::uint8_t* out, std::size_t n);

 private:
  class Cursor;
  bool readPicture();
  bool interpret(Cursor& in, int opcode, bool& end);
  bool skipOpcode(Cursor& in, int opcode);
  bool readPattern(Cursor& in);
  bool readBlock(Cursor& in, int opcode, bool record);
  bool readPixmapFields(Cursor& in, PictPixelBlock& block, int& packType, bool direct);
  bool readColorTable(Cursor& in, std::vector<PictColor>& table);
  bool unpack(Cursor& in, PictPixelBlock& block, std::size_t storedRowBytes, int packType);
  void finishRecording();
  void draw();
  void drawBlock(const PictPixelBlock& block);
  PictColor sourceColor(const PictPixelBlock& block, const std::uint8_t* row, int column) const;

  Platform::MappedFile file_;
  PictRect frame_;
  bool valid_ = false;
  int version_ = 0;
  int depth_ = 24;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> palette_;
  std::vector<PictPixelBlock> blocks_;
  PictColor opColor_;
  bool drawn_ = false;
  // Depth 8: one index per pixel; RGB: three planes of 16-bit channels.
  std::vector<std::uint8_t> indexes_;
  std::vector<std::uint16_t> red_;
  std::vector<std::uint16_t> green_;
  std::vector<std::uint16_t> blue_;
};
