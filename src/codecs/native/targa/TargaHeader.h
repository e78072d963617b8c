#pragma once

#include <cstdint>

// The 18-byte header of a Targa file being written, with its colour map in
// file order (blue, green, red). Rows are stored bottom-up, left to right.
class TargaHeader {
 public:
  static constexpr int kBytes = 18;

  TargaHeader();

  // DataModelType 1, 2 or 3: the image type, colour map and depth.
  void setKind(int dataModelType);
  void setWidth(int width);
  void setHeight(int height);
  // 256 red, green, blue triples.
  void setPalette(const std::uint8_t* rgb);
  // 8 alpha bits: 32-bit entries and, for true colour, 32-bit pixels.
  void setAlpha();

  int imageType() const { return bytes_[2]; }
  int width() const { return bytes_[12] | bytes_[13] << 8; }
  int height() const { return bytes_[14] | bytes_[15] << 8; }
  int depth() const { return bytes_[16]; }
  bool hasAlpha() const { return alpha_; }
  bool isColorMapped() const { return bytes_[1] == 1; }
  // Bytes of one colour-map entry and of one stored pixel.
  int entryBytes() const { return bytes_[7] / 8; }
  int pixelBytes() const { return bytes_[16] / 8; }
  const std::uint8_t* bytes() const { return bytes_; }
  // The 256 colour-map entries as stored: B, G, R, and 255 with alpha.
  void storeColorMap(std::uint8_t* out) const;

 private:
  std::uint8_t bytes_[kBytes] = {};
  std::uint8_t palette_[256 * 3] = {};  // blue, green, red
  bool alpha_ = false;
};
