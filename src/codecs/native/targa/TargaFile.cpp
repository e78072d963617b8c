/*
 * Identifies Targa files and prepares them for decoding. identify gathers the header and the
 * optional footer and leaves the verdict to judge, which reads no file itself. open repeats the
 * reads on a file it takes over and derives size, colour model, palette, alpha and the pixel data
 * offset. Later reads go through readAt on that same file.
 */
#include "codecs/native/targa/TargaFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "oxel/DataModel.h"
#include "platform/LittleEndian.h"

namespace {

constexpr int kAttributesTypeOffset = 494;
constexpr int kAttributesAlpha = 4;

// Image type without the RLE flag.
int baseType(int imageType) { return imageType > 8 ? imageType - 8 : imageType; }

// Bytes per pixel of a depth: 15 counts as 16.
int bytesOfDepth(int depth) { return (depth == 15 ? 16 : depth) / 8; }

// A null pointer stands for a file without a footer, so judge can be called with the header alone.
bool hasSignature(const std::uint8_t* lastBytes) {
  return lastBytes && std::memcmp(lastBytes + 8, TargaFile::kSignature, 16) == 0;
}

// Reads the last kFooterBytes of a file of the given size into last; false
// when the file is too small to hold a header and a footer or the read falls short.
bool readFooter(Platform::BinaryFile& file, std::int64_t size, std::uint8_t* last) {
  return size >= TargaFile::kHeaderBytes + TargaFile::kFooterBytes &&
         file.readAt(size - TargaFile::kFooterBytes, last, TargaFile::kFooterBytes) ==
             TargaFile::kFooterBytes;
}

}  // namespace

IdentifyResult TargaFile::judge(const std::uint8_t header[kHeaderBytes],
                                const std::uint8_t* lastBytes) {
  // Run-length types fold onto their plain ones: 9, 10 and 11 become 1, 2 and 3.
  const int type = baseType(header[2]);
  const int bytes = bytesOfDepth(header[16]);
  const int mapLength = LittleEndian::loadU16(header + 5);
  // The header has no magic number, so without the footer signature every field must look
  // plausible before the file is claimed. With the signature the format is settled, and an odd
  // type or depth is reported as an unsupported variant instead.
  if (!hasSignature(lastBytes)) {
    const int mapType = header[1];
    const int width = LittleEndian::loadU16(header + 12);
    const int height = LittleEndian::loadU16(header + 14);
    if (mapType > 1 || width == 0 || height == 0 || bytes < 1 || bytes > 4 || header[7] % 8 != 0)
      return IdentifyResultNotThisFormat;
    if (header[17] & 0xC0) return IdentifyResultUnsupportedVariant;
    // Palette and gray images need one byte per pixel, true colour more than one: type 2 with
    // depth 15 counts as 2 bytes and fits, type 2 with depth 8 does not.
    const bool kindFits = ((type == 1 || type == 3) && bytes == 1) || (type == 2 && bytes > 1);
    if (!kindFits) return IdentifyResultNotThisFormat;
  }
  if (type < 1 || type > 3 || bytes < 1 || bytes > 4) return IdentifyResultUnsupportedVariant;
  if (type == 1 && (mapLength < 1 || mapLength > 256)) return IdentifyResultUnsupportedVariant;
  return IdentifyResultThisFormat;
}

IdentifyResult TargaFile::identify(Platform::BinaryFile& file) {
  const std::int64_t size = file.size();
  std::uint8_t header[kHeaderBytes];
  if (size < kHeaderBytes || file.readAt(0, header, kHeaderBytes) != kHeaderBytes)
    return IdentifyResultNotThisFormat;
  std::uint8_t last[kFooterBytes];
  return judge(header, readFooter(file, size, last) ? last : nullptr);
}

std::size_t TargaFile::readAt(std::int64_t offset, void* buffer, std::size_t n) const {
  return file_ ? file_->readAt(offset, buffer, n) : 0;
}

std::int64_t TargaFile::outputRowBytes() const {
  return std::int64_t{width_} * (dataModelType_ == DataModelTypeRgb ? 4 : 1);
}

void TargaFile::readColorMap(int entryBytes, int length) {
  // The size is capped at 256 and set before the early return, so it is valid even when no entry
  // can be read.
  paletteSize_ = std::min(length, 256);
  if (entryBytes <= 0 || paletteSize_ <= 0) return;
  // The buffer starts zeroed, so entries lost to a short read become black.
  std::vector<std::uint8_t> map(static_cast<std::size_t>(entryBytes) * paletteSize_, 0);
  readAt(kHeaderBytes + std::int64_t{header_[0]}, map.data(), map.size());
  for (int i = 0; i < paletteSize_; ++i) {
    const std::uint8_t* entry = map.data() + static_cast<std::size_t>(i) * entryBytes;
    std::uint8_t* rgb = palette_ + 3 * i;
    if (entryBytes == 1) {
      rgb[0] = rgb[1] = rgb[2] = entry[0];
    } else if (entryBytes == 2) {
      // Two-byte entries hold 5 bits per channel with red on top: 0x7C00 gives 31 for red and 0
      // for the others.
      const int v = LittleEndian::loadU16(entry);
      rgb[0] = widen5(v >> 10 & 0x1F);
      rgb[1] = widen5(v >> 5 & 0x1F);
      rgb[2] = widen5(v & 0x1F);
    } else {
      // Longer entries store blue first and are reversed to red, green, blue; a fourth byte is
      // ignored.
      rgb[0] = entry[2];
      rgb[1] = entry[1];
      rgb[2] = entry[0];
    }
  }
}

bool TargaFile::open(std::unique_ptr<Platform::BinaryFile> file) {
  file_ = std::move(file);
  if (!file_ || !file_->isOpen()) return false;
  if (file_->readAt(0, header_, kHeaderBytes) != kHeaderBytes) return false;
  const std::int64_t size = file_->size();
  std::uint8_t last[kFooterBytes];
  // Footer and extension are optional: if either is absent or cannot be read, the open continues
  // without it.
  if (readFooter(*file_, size, last) && hasSignature(last)) {
    hasFooter_ = true;
    const std::uint32_t extensionOffset = LittleEndian::loadU32(last);
    if (extensionOffset != 0)
      hasExtension_ = file_->readAt(extensionOffset, extension_, kExtensionBytes) ==
                      static_cast<std::size_t>(kExtensionBytes);
  }
  width_ = LittleEndian::loadU16(header_ + 12);
  height_ = LittleEndian::loadU16(header_ + 14);
  const int depth = header_[16];
  bytesPerPixel_ = bytesOfDepth(depth);
  if (width_ == 0 || height_ == 0 || bytesPerPixel_ < 1 || bytesPerPixel_ > 4) return false;
  const int type = baseType(header_[2]);
  rle_ = header_[2] > 8;
  // Types other than 1 and 3 are treated as true colour; rejecting unknown types is left to judge.
  dataModelType_ = type == 1 ? DataModelTypePalette
                 : type == 3 ? DataModelTypeGray
                             : DataModelTypeRgb;
  const int mapLength = LittleEndian::loadU16(header_ + 5);
  const int entryBytes = (header_[7] + 7) / 8;
  // Uses the full map length, not the 256 entries kept, and applies to every image type. A 10-byte
  // id and 300 entries of 3 bytes put the pixels 910 bytes after the header.
  dataOffset_ = kHeaderBytes + std::int64_t{header_[0]} + std::int64_t{mapLength} * entryBytes;
  if (dataModelType_ == DataModelTypePalette) readColorMap(entryBytes, mapLength);
  // Must come after the extension has been read; hasExtension_ guards the look into its bytes.
  if (dataModelType_ == DataModelTypeRgb)
    hasAlpha_ = depth > 24 || header_[17] == 8 ||
                (hasExtension_ && extension_[kAttributesTypeOffset] == kAttributesAlpha);
  return true;
}
