/*
 * Stores transparency data for a codec in one owned byte block whose meaning depends on type_: a
 * list of color keys, or a 256-byte alpha table for palette or gray pixels. The public accessors
 * pass a key width or table type to shared helpers, which refuse a request that does not match
 * what is held. Setters copy the caller's bytes before freeing the old block, so a failed call
 * changes nothing.
 */
#include "oxel/FormatCodecTransparency.h"

#include <climits>
#include <cstring>
#include <new>

namespace Oxel {

namespace {

constexpr int kTableBytes = 256;

// Null can mean either that there was nothing to copy or that memory ran out; callers that need to
// tell these apart must check the input themselves.
std::uint8_t* copyBlock(const std::uint8_t* data, int bytes) {
  if (!data || bytes <= 0) return nullptr;
  auto* copy = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes)];
  if (copy) std::memcpy(copy, data, static_cast<std::size_t>(bytes));
  return copy;
}

}  // namespace

FormatCodecTransparency::FormatCodecTransparency(int type) : type_(type) {
  kind_ = PropertyKindTransparency;
  valueType_ = PropertyValueTypeStructured;
  version_ = 1;
}

// The block is owned, so it needs its own copy; sharing the pointer would make both destructors
// free it.
FormatCodecTransparency::FormatCodecTransparency(const FormatCodecTransparency& other)
    : FormatCodecPropertyInterface(other),
      type_(other.type_),
      entryCount_(other.entryCount_),
      byteLength_(other.byteLength_),
      keyBits_(other.keyBits_),
      data_(copyBlock(other.data_, other.byteLength_)) {
  if (!data_) {  // nothing held, or no memory for the copy
    // After a failed allocation the count drops to 0, so it does not promise entries that are
    // missing. If other held no block, its count is kept as it was.
    entryCount_ = other.data_ ? 0 : entryCount_;
    byteLength_ = 0;
  }
}

FormatCodecTransparency::~FormatCodecTransparency() { delete[] data_; }

FormatCodecTransparency* FormatCodecTransparency::clone() const {
  return new FormatCodecTransparency(*this);
}

int FormatCodecTransparency::getType() const { return type_; }
int FormatCodecTransparency::getEntryCount() const { return entryCount_; }
int FormatCodecTransparency::getKeyBits() const { return keyBits_; }

// Widths must match exactly: keys stored as 24 bits are not available through getKeys32.
bool FormatCodecTransparency::holdsKeys(int bits) const {
  return type_ == TransparencyKeys && entryCount_ >= 1 && keyBits_ == bits && data_;
}

// Copies the entire list, so out needs room for getEntryCount() entries of this width; three
// 24-bit keys take 9 bytes.
bool FormatCodecTransparency::getKeys(int bits, void* out) const {
  if (!holdsKeys(bits) || !out) return false;
  std::memcpy(out, data_, static_cast<std::size_t>(byteLength_));
  return true;
}

bool FormatCodecTransparency::getKeys64(void* out) const { return getKeys(64, out); }
bool FormatCodecTransparency::getKeys32(void* out) const { return getKeys(32, out); }
bool FormatCodecTransparency::getKeys16(void* out) const { return getKeys(16, out); }
bool FormatCodecTransparency::getKeys24(void* out) const { return getKeys(24, out); }

bool FormatCodecTransparency::getKeysAsRgb32(std::uint32_t* out) const {
  if (!holdsKeys(24) || !out) return false;
  for (int i = 0; i < entryCount_; ++i) {
    const std::uint8_t* e = data_ + 3 * i;
    // The first byte lands in the lowest bits and the top byte stays 0: bytes 0x10, 0x20, 0x30
    // become 0x00302010.
    out[i] = static_cast<std::uint32_t>(e[0]) | static_cast<std::uint32_t>(e[1]) << 8 |
             static_cast<std::uint32_t>(e[2]) << 16;
  }
  return true;
}

bool FormatCodecTransparency::setKeys(int bits, int count, const void* entries) {
  const int entryBytes = bits / 8;
  // Dividing the limit avoids overflow in count * entryBytes below. For 64-bit keys, entryBytes is
  // 8 and the largest count is 268435455.
  if (type_ != TransparencyKeys || count < 0 || count > INT_MAX / entryBytes) return false;
  if (count > 0 && !entries) return false;
  const int bytes = count * entryBytes;
  std::uint8_t* block = nullptr;
  // A count of 0 is a valid way to clear the keys: block stays null, the call succeeds, and later
  // reads return false.
  if (count > 0) {
    block = copyBlock(static_cast<const std::uint8_t*>(entries), bytes);
    if (!block) return false;
  }
  // The old block goes only now that the copy exists, which also lets entries point into the block
  // being replaced.
  delete[] data_;
  data_ = block;
  entryCount_ = count;
  byteLength_ = bytes;
  keyBits_ = bits;
  return true;
}

bool FormatCodecTransparency::setKeys64(int count, const void* entries) {
  return setKeys(64, count, entries);
}
bool FormatCodecTransparency::setKeys32(int count, const void* entries) {
  return setKeys(32, count, entries);
}
bool FormatCodecTransparency::setKeys16(int count, const void* entries) {
  return setKeys(16, count, entries);
}
bool FormatCodecTransparency::setKeys24(int count, const void* entries) {
  return setKeys(24, count, entries);
}

// out must have room for 256 bytes; the array size in the public signatures is not enforced, since
// such parameters are plain pointers.
bool FormatCodecTransparency::getTable(int type, std::uint8_t* out) const {
  if (type_ != type || !data_ || byteLength_ != kTableBytes || !out) return false;
  std::memcpy(out, data_, kTableBytes);
  return true;
}

bool FormatCodecTransparency::setTable(int type, const std::uint8_t* table) {
  if (type_ != type || !table) return false;
  std::uint8_t* block = copyBlock(table, kTableBytes);
  if (!block) return false;
  delete[] data_;
  data_ = block;
  entryCount_ = kTableBytes;
  byteLength_ = kTableBytes;
  return true;
}

bool FormatCodecTransparency::getPaletteAlpha(std::uint8_t out[256]) const {
  return getTable(TransparencyPaletteAlpha, out);
}
bool FormatCodecTransparency::setPaletteAlpha(const std::uint8_t alpha[256]) {
  return setTable(TransparencyPaletteAlpha, alpha);
}
bool FormatCodecTransparency::getGrayAlpha(std::uint8_t out[256]) const {
  return getTable(TransparencyGrayAlpha, out);
}
bool FormatCodecTransparency::setGrayAlpha(const std::uint8_t alpha[256]) {
  return setTable(TransparencyGrayAlpha, alpha);
}

}  // namespace Oxel
