/*
 * Builds the header bytes and colour map that TargaWriteFile stores. setKind() and setAlpha() each
 * take account of what the other has set, so they give 32-bit depths in either order, except that
 * choosing gray drops the alpha.
 */
#include "codecs/native/targa/TargaHeader.h"

#include "oxel/DataModel.h"

TargaHeader::TargaHeader() = default;

void TargaHeader::setKind(int dataModelType) {
  switch (dataModelType) {
    case DataModelTypePalette:
      bytes_[1] = 1;
      bytes_[2] = 1;
      bytes_[3] = bytes_[4] = 0;
      bytes_[5] = 0;  // 256 entries
      bytes_[6] = 1;
      bytes_[7] = alpha_ ? 32 : 24;
      bytes_[16] = 8;
      break;
    case DataModelTypeGray:
      bytes_[1] = 0;
      bytes_[2] = 3;
      bytes_[5] = bytes_[6] = bytes_[7] = 0;
      bytes_[16] = 8;
      bytes_[17] = 0;
      alpha_ = false;
      break;
    case DataModelTypeRgb:
      bytes_[1] = 0;
      bytes_[2] = 2;
      bytes_[5] = bytes_[6] = bytes_[7] = 0;
      bytes_[16] = alpha_ ? 32 : 24;
      break;
    default:
      break;
  }
}

// Low byte first: a width of 1000 (0x3E8) gives 0xE8 in byte 12 and 0x03 in byte 13.
void TargaHeader::setWidth(int width) {
  bytes_[12] = static_cast<std::uint8_t>(width);
  bytes_[13] = static_cast<std::uint8_t>(width >> 8);
}

void TargaHeader::setHeight(int height) {
  bytes_[14] = static_cast<std::uint8_t>(height);
  bytes_[15] = static_cast<std::uint8_t>(height >> 8);
}

void TargaHeader::setPalette(const std::uint8_t* rgb) {
  for (int i = 0; i < 256; ++i) {
    palette_[3 * i] = rgb[3 * i + 2];
    palette_[3 * i + 1] = rgb[3 * i + 1];
    palette_[3 * i + 2] = rgb[3 * i];
  }
}

void TargaHeader::setAlpha() {
  alpha_ = true;
  bytes_[17] = 8;
  if (isColorMapped()) bytes_[7] = 32;
  if (bytes_[2] == 2) bytes_[16] = 32;
}

// out must hold 256 * entryBytes() bytes, 768 or 1024, so setKind() must have chosen the palette
// kind first.
void TargaHeader::storeColorMap(std::uint8_t* out) const {
  const int entry = entryBytes();
  for (int i = 0; i < 256; ++i) {
    out[entry * i] = palette_[3 * i];
    out[entry * i + 1] = palette_[3 * i + 1];
    out[entry * i + 2] = palette_[3 * i + 2];
    if (entry == 4) out[entry * i + 3] = 255;
  }
}
