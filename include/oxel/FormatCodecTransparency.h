#pragma once

#include <cstdint>

#include "oxel/FormatCodecPropertyInterface.h"

enum TransparencyType : std::int32_t {
  TransparencyAlphaChannel = 0,  // alpha channel of 32-bit RGBA data
  TransparencyPaletteAlpha = 1,  // alpha table of a palette, 256 bytes
  TransparencyGrayAlpha = 2,     // alpha table of gray levels, 256 bytes
  TransparencyKeys = 3,          // transparent key values of 16, 24, 32 or 64 bits
};

namespace Oxel {

// Transparency of an image: the kind, and the alpha table or key values that
// go with it. Operations meant for another type do nothing and answer false.
class OXEL_API FormatCodecTransparency : public FormatCodecPropertyInterface {
 public:
  explicit FormatCodecTransparency(int type);
  FormatCodecTransparency(const FormatCodecTransparency& other);
  FormatCodecTransparency& operator=(const FormatCodecTransparency&) = delete;
  ~FormatCodecTransparency() override;
  FormatCodecTransparency* clone() const override;

  // TransparencyType.
  virtual int getType() const;
  virtual int getEntryCount() const;
  // Bits of one key entry; 0 until keys are set.
  virtual int getKeyBits() const;
  // Copy the whole key block (getEntryCount entries of getKeyBits bits) when
  // the type is keys, there is at least one entry and the keys have that width.
  virtual bool getKeys64(void* out) const;
  virtual bool getKeys32(void* out) const;
  virtual bool getKeys16(void* out) const;
  // 24-bit keys as words: each entry's three bytes followed by a 0 byte.
  virtual bool getKeysAsRgb32(std::uint32_t* out) const;
  virtual bool getKeys24(void* out) const;
  // Replace the keys: count entries of that width (false for a negative count).
  virtual bool setKeys64(int count, const void* entries);
  virtual bool setKeys32(int count, const void* entries);
  virtual bool setKeys16(int count, const void* entries);
  virtual bool setKeys24(int count, const void* entries);
  // 256-byte alpha tables; get answers false while no table is held.
  virtual bool getPaletteAlpha(std::uint8_t out[256]) const;
  virtual bool setPaletteAlpha(const std::uint8_t alpha[256]);
  virtual bool getGrayAlpha(std::uint8_t out[256]) const;
  virtual bool setGrayAlpha(const std::uint8_t alpha[256]);

 protected:
  std::int32_t type_;
  std::int32_t entryCount_ = 0;
  std::int32_t byteLength_ = 0;
  std::int32_t keyBits_ = 0;
  std::uint8_t* data_ = nullptr;

 private:
  // The type is keys, at least one entry of that width is held.
  bool holdsKeys(int bits) const;
  bool getKeys(int bits, void* out) const;
  bool setKeys(int bits, int count, const void* entries);
  bool getTable(int type, std::uint8_t* out) const;
  bool setTable(int type, const std::uint8_t* table);
};

}  // namespace Oxel
