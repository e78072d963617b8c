#pragma once

// Shared pieces of the BMP reader tests: paths, decoding a frame to RGB
// through the codec interfaces, PNM references, and a builder of small BMP
// files byte by byte.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "oxel/FileSpecifier.h"
#include "oxel/ReadImageFileFrameInterface.h"

namespace BmpTest {

using Rgb = std::array<std::uint8_t, 3>;

// An image top row first.
struct RgbImage {
  int height = 0;
  int width = 0;
  std::vector<Rgb> pixels;
  const Rgb& at(int row, int column) const { return pixels[row * width + column]; }
};

std::string fixtureDir();
Oxel::FileSpecifier pathOf(const std::string& path);

// Every row of the frame through its row iterator, as delivered (first
// delivered row first), in raw bytes of getRowBytes each.
std::vector<std::vector<std::uint8_t>> deliveredRows(Oxel::ReadImageFileFrameInterface& frame);

// How delivered rows hold their pixels.
struct PixelFormat {
  DataType dataType = DataType8Bit;
  int modelType = 0;
  PackedLayout layout = PackedLayoutNone;
  std::vector<std::uint8_t> palette;  // red, green, blue per entry
  bool mirrored = false;              // the first row is the bottom image row
};

PixelFormat formatOf(Oxel::ReadImageFileFrameInterface& frame);

// Delivered rows in RGB, top row first (the orientation undone). 1-bit
// pixels: 1 is black. 16-bit pixels are widened by bit replication.
RgbImage decodeRows(const std::vector<std::vector<std::uint8_t>>& rows, int height, int width,
                    const PixelFormat& format);

// The frame's image through its row iterator.
RgbImage decodeFrame(Oxel::ReadImageFileFrameInterface& frame);

// A binary P5 or P6 file with maximum value 255.
RgbImage readPnm(const std::string& path);

// A BMP file made field by field.
struct BmpBuilder {
  int headerSize = 40;
  std::int32_t width = 2;
  std::int32_t height = 2;
  int bitCount = 24;
  std::uint32_t compression = 0;
  std::int32_t xResolution = 0;
  std::int32_t yResolution = 0;
  std::uint32_t colorsUsed = 0;
  std::vector<std::uint32_t> masks;     // written right after the header
  std::vector<std::uint8_t> palette;    // as stored (4 or 3 bytes per entry)
  std::vector<std::uint8_t> pixels;     // as stored
  std::int64_t dataOffset = -1;         // -1: right after the palette

  std::vector<std::uint8_t> build() const;
};

// Writes bytes to a fresh file under the test's temporary folder.
std::string writeTemp(const std::string& name, const std::vector<std::uint8_t>& bytes);

}  // namespace BmpTest
