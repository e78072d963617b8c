#pragma once

#include <cstdint>

#include "oxel/Export.h"

// How the bytes of a StringBuffer are to be read. On this platform the 8-bit
// text (0) and the thread code page's multibyte text (4) are both UTF-8.
enum StringEncoding : std::int32_t {
  StringEncoding8Bit = 0,
  StringEncodingUtf8 = 1,
  StringEncodingUtf16 = 2,
  StringEncodingUtf16Raw = 3,  // 16-bit text that is never converted
  StringEncodingMultiByte = 4,
};

namespace Oxel {

// A counted run of bytes, terminator included, tagged with its encoding.
class OXEL_API StringBuffer {
 public:
  StringBuffer();
  StringBuffer(int byteLength, const void* bytes, StringEncoding encoding);
  StringBuffer(const StringBuffer& other);
  virtual ~StringBuffer();

  // The bytes; writable, so that a caller that sized the buffer with
  // setBytes(n, nullptr, ...) can fill it.
  virtual void* getData() const;
  virtual int getLength() const;
  virtual StringEncoding getEncoding() const;

  // Replaces the bytes. With bytes null the buffer receives byteLength bytes
  // (zeroed here) for the caller to write through getData.
  virtual void setBytes(int byteLength, const void* bytes, StringEncoding encoding);
  virtual void copyFrom(const StringBuffer& other);
  virtual bool isEmpty() const;

  StringBuffer& operator=(const StringBuffer& other);
  bool operator==(const StringBuffer& other) const;
  bool operator!=(const StringBuffer& other) const;

 private:
  std::int32_t byteLength_ = 0;
  std::uint8_t* bytes_ = nullptr;
  StringEncoding encoding_ = StringEncoding8Bit;
};

// A StringBuffer built from an 8-bit literal (encoding 0, terminator included).
class OXEL_API AsciiStringBuffer : public StringBuffer {
 public:
  explicit AsciiStringBuffer(const char* text);
  using StringBuffer::operator=;
  ~AsciiStringBuffer() override;
  virtual void setText(const char* text);
};

}  // namespace Oxel

// Byte length of a terminated text by its encoding; 0 for unknown encodings.
OXEL_API int stringByteLength(const void* text, StringEncoding encoding);

// Re-encodes through the run-time layer (see RunTimeInterface::convertString).
OXEL_API void convertStringEncoding(const Oxel::StringBuffer& source, Oxel::StringBuffer& target,
                                    StringEncoding wanted);

// Case-sensitive text equality up to the terminators: 8-bit and multibyte
// texts compare with each other, UTF-8 with UTF-8, and 16-bit texts with
// 16-bit texts of the same tag. Other pairs, and buffers without bytes, are unequal.
OXEL_API bool stringBuffersEqual(const Oxel::StringBuffer& a, const Oxel::StringBuffer& b);
