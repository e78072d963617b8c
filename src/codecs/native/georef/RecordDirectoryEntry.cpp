/*
 * Converts a 16-byte directory entry to and from its bytes, field by field at fixed offsets, so
 * struct padding never reaches the file. Nothing is checked here: offset and byteSize must be
 * tested against the file's size before use.
 */
#include "codecs/native/georef/RecordDirectoryEntry.h"

#include "platform/LittleEndian.h"

RecordDirectoryEntry RecordDirectoryEntry::decode(const std::uint8_t bytes[kBytes]) {
  RecordDirectoryEntry e;
  e.recordKind = LittleEndian::loadU16(bytes);
  e.fileKind = LittleEndian::loadU16(bytes + 2);
  e.byteOrder = LittleEndian::loadU16(bytes + 4);
  e.recordCount = LittleEndian::loadU16(bytes + 6);
  e.offset = LittleEndian::loadU32(bytes + 8);
  e.byteSize = LittleEndian::loadU32(bytes + 12);
  return e;
}

void RecordDirectoryEntry::encode(std::uint8_t bytes[kBytes]) const {
  LittleEndian::storeU16(bytes, recordKind);
  LittleEndian::storeU16(bytes + 2, fileKind);
  LittleEndian::storeU16(bytes + 4, byteOrder);
  LittleEndian::storeU16(bytes + 6, recordCount);
  LittleEndian::storeU32(bytes + 8, offset);
  LittleEndian::storeU32(bytes + 12, byteSize);
}
