/*
 * Reads and writes the fixed header of a resource file and its 12-byte tag entries at fixed byte
 * offsets. A header is recognised by its signature alone; byte order, layout and counts are handed
 * on unchecked, so the caller must judge them.
 */
#include "codecs/native/georef/ResourceFileHeader.h"

#include <cstring>

#include "platform/LittleEndian.h"

using namespace LittleEndian;

const std::uint8_t ResourceFileHeader::kSignature[kSignatureBytes] = {
    'Q', 'V', 'R', ' ', 'R', 'E', 'S', 'O', 'U', 'R', 'C', 'E', ' ', 'F', 'I', 'L', 'E',
    0x0D, 0x1A, 0x0D};

bool ResourceFileHeader::decode(const std::uint8_t bytes[kBytes], ResourceFileHeader& out) {
  // Tested first, so out keeps its old contents when the signature differs.
  if (std::memcmp(bytes, kSignature, kSignatureBytes) != 0) return false;
  out.byteOrder = loadU16(bytes + 26);
  out.layout = loadU16(bytes + 28);
  out.entryCount = loadI16(bytes + 30);
  out.offset = loadU32(bytes + 32);
  out.entrySize = loadU32(bytes + 36);
  return true;
}

void ResourceFileHeader::encode(std::uint8_t bytes[kBytes]) const {
  // Gives the unused bytes 20 to 25 their zeros; it must precede the signature and the stores.
  std::memset(bytes, 0, kBytes);
  std::memcpy(bytes, kSignature, kSignatureBytes);
  storeU16(bytes + 26, byteOrder);
  storeU16(bytes + 28, layout);
  storeU16(bytes + 30, static_cast<std::uint16_t>(entryCount));
  storeU32(bytes + 32, offset);
  storeU32(bytes + 36, entrySize);
}

ResourceTagEntry ResourceTagEntry::decode(const std::uint8_t bytes[kBytes]) {
  ResourceTagEntry e;
  e.tag = loadU16(bytes);
  e.type = loadU16(bytes + 2);
  e.count = loadU32(bytes + 4);
  e.value = loadU32(bytes + 8);
  return e;
}

void ResourceTagEntry::encode(std::uint8_t bytes[kBytes]) const {
  storeU16(bytes, tag);
  storeU16(bytes + 2, type);
  storeU32(bytes + 4, count);
  storeU32(bytes + 8, value);
}
