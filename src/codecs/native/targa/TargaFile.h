#pragma once

// A Targa file opened for reading: its 18-byte header, the version 2 footer
// and 495-byte extension area when present, the colour kind, the colour map
// and where the pixels are. Reads are positioned, so every row decoder keeps
// its own place.

#include <cstdint>
#include <memory>

#include "oxel/CodecTypes.h"
#include "oxel/HeapOperators.h"
#include "platform/BinaryFile.h"

class TargaFile : public Oxel::HeapOperators {
 public:
  static constexpr int kHeaderBytes = 18;
  static constexpr int kFooterBytes = 26;
  static constexpr int kExtensionBytes = 495;
  static constexpr const char* kSignature = "TRUEVISION-XFILE";

  // The identification answer for the header and, when the file holds one,
  // its last 26 bytes (null otherwise).
  static IdentifyResult judge(const std::uint8_t header[kHeaderBytes],
                              const std::uint8_t* lastBytes);
  // The file's answer: 2 for files shorter than the header.
  static IdentifyResult identify(Platform::BinaryFile& file);

  // Reads the headers, footer, extension area and colour map; false when the
  // header cannot be read, a side is 0 or the pixels have no whole bytes.
  bool open(std::unique_ptr<Platform::BinaryFile> file);

  int width() const { return width_; }
  int height() const { return height_; }
  int dataModelType() const { return dataModelType_; }
  bool isRle() const { return rle_; }
  bool hasAlpha() const { return hasAlpha_; }
  int bytesPerPixel() const { return bytesPerPixel_; }
  std::int64_t dataOffset() const { return dataOffset_; }
  int descriptor() const { return header_[17]; }
  int paletteSize() const { return paletteSize_; }
  const std::uint8_t* palette() const { return palette_; }  // RGB triples
  // Bytes of one delivered row: 4 per pixel for RGB, else 1.
  std::int64_t outputRowBytes() const;
  // Bytes of one stored row.
  std::int64_t storedRowBytes() const { return std::int64_t{width_} * bytesPerPixel_; }
  // Reads up to n bytes at offset; answers the count read.
  std::size_t readAt(std::int64_t offset, void* buffer, std::size_t n) const;

  // The 5-to-8-bit widening table floor(v x 255 / 31).
  static std::uint8_t widen5(int v) { return static_cast<std::uint8_t>(v * 255 / 31); }

 private:
  void readColorMap(int entryBytes, int length);

  std::unique_ptr<Platform::BinaryFile> file_;
  std::uint8_t header_[kHeaderBytes] = {};
  bool hasFooter_ = false;
  bool hasExtension_ = false;
  std::uint8_t extension_[kExtensionBytes] = {};
  int width_ = 0;
  int height_ = 0;
  int dataModelType_ = 0;
  bool rle_ = false;
  bool hasAlpha_ = false;
  int bytesPerPixel_ = 0;
  std::int64_t dataOffset_ = 0;
  int paletteSize_ = 0;
  std::uint8_t palette_[256 * 3] = {};
};
