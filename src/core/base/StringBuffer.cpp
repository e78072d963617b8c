/*
 * Stores a byte string together with its encoding, and measures, converts and compares such
 * strings. A StringBuffer owns a private copy of its bytes, made by duplicate, and its length is 0
 * whenever it has no bytes. Copying and assignment go through that same helper, while conversion
 * and multibyte measuring are passed to the current run time. Two kinds of equality exist: the
 * operator compares stored bytes, and stringBuffersEqual compares text up to the terminator.
 */
#include "oxel/StringBuffer.h"

#include <cstring>
#include <new>

#include "core/base/SessionServices.h"
#include "core/base/StringBufferText.h"
#include "oxel/RunTimeInterface.h"
#include "platform/Utf16.h"

namespace Oxel {
namespace {

// A copy of n bytes (or n zero bytes when src is null); null for n <= 0 or
// when memory is short.
std::uint8_t* duplicate(int n, const void* src) {
  if (n <= 0) return nullptr;
  auto* p = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(n)];
  if (!p) return nullptr;
  if (src)
    std::memcpy(p, src, static_cast<std::size_t>(n));
  else
    std::memset(p, 0, static_cast<std::size_t>(n));
  return p;
}

}  // namespace

StringBuffer::StringBuffer() = default;

StringBuffer::StringBuffer(int byteLength, const void* bytes, StringEncoding encoding)
    : encoding_(encoding) {
  // A null source gives an empty buffer whatever the length, whereas setBytes with null makes that
  // many zero bytes.
  if (bytes) {
    bytes_ = duplicate(byteLength, bytes);
    byteLength_ = bytes_ ? byteLength : 0;
  }
}

StringBuffer::StringBuffer(const StringBuffer& other) : encoding_(other.encoding_) {
  bytes_ = duplicate(other.byteLength_, other.bytes_);
  // When memory is short the copy is empty but still carries the encoding; no exception reports
  // it.
  byteLength_ = bytes_ ? other.byteLength_ : 0;
}

StringBuffer::~StringBuffer() { delete[] bytes_; }

void* StringBuffer::getData() const { return bytes_; }

int StringBuffer::getLength() const { return byteLength_; }

StringEncoding StringBuffer::getEncoding() const { return encoding_; }

void StringBuffer::setBytes(int byteLength, const void* bytes, StringEncoding encoding) {
  // Copies before deleting, so bytes may point into this buffer's own storage.
  std::uint8_t* copy = duplicate(byteLength, bytes);
  delete[] bytes_;
  bytes_ = copy;
  byteLength_ = copy ? byteLength : 0;
  encoding_ = encoding;
}

void StringBuffer::copyFrom(const StringBuffer& other) {
  if (&other == this) return;
  // A source without bytes has length 0, so the copy has no bytes either.
  setBytes(other.byteLength_, other.bytes_, other.encoding_);
}

// A buffer holding nothing but zero bytes also counts as empty, such as one with just a
// terminator.
bool StringBuffer::isEmpty() const {
  if (byteLength_ <= 0 || !bytes_) return true;
  for (int i = 0; i < byteLength_; ++i)
    if (bytes_[i] != 0) return false;
  return true;
}

StringBuffer& StringBuffer::operator=(const StringBuffer& other) {
  // The qualified name calls this class's setBytes even if a derived class overrides it.
  if (&other != this) StringBuffer::setBytes(other.byteLength_, other.bytes_, other.encoding_);
  return *this;
}

// Buffers without bytes never compare equal, not even to themselves. Terminators and anything
// after them count too.
bool StringBuffer::operator==(const StringBuffer& other) const {
  return encoding_ == other.encoding_ && byteLength_ == other.byteLength_ && bytes_ &&
         other.bytes_ &&
         std::memcmp(bytes_, other.bytes_, static_cast<std::size_t>(byteLength_)) == 0;
}

bool StringBuffer::operator!=(const StringBuffer& other) const { return !(*this == other); }

AsciiStringBuffer::AsciiStringBuffer(const char* text) { AsciiStringBuffer::setText(text); }

AsciiStringBuffer::~AsciiStringBuffer() = default;

void AsciiStringBuffer::setText(const char* text) {
  if (!text) {
    setBytes(0, nullptr, StringEncoding8Bit);
    return;
  }
  // The stored length includes the terminator: "abc" takes 4 bytes.
  setBytes(static_cast<int>(std::strlen(text) + 1), text, StringEncoding8Bit);
}

}  // namespace Oxel

namespace {

bool isWideEncoding(StringEncoding e) {
  return e == StringEncodingUtf16 || e == StringEncodingUtf16Raw;
}

}  // namespace

// The result is in bytes and includes the terminator for 8-bit, UTF-8 and UTF-16 text: "abc" gives
// 4, or 8 in UTF-16. Null text or an unlisted encoding gives 0.
int stringByteLength(const void* text, StringEncoding encoding) {
  if (!text) return 0;
  switch (encoding) {
    case StringEncoding8Bit:
    case StringEncodingUtf8:
      return static_cast<int>(std::strlen(static_cast<const char*>(text)) + 1);
    case StringEncodingUtf16:
    case StringEncodingUtf16Raw:
      return static_cast<int>(2 * Platform::utf16Length(static_cast<const char16_t*>(text)) + 2);
    case StringEncodingMultiByte:
      return Oxel::currentRunTime().getMultiByteLength(static_cast<const unsigned char*>(text));
  }
  return 0;
}

void convertStringEncoding(const Oxel::StringBuffer& source, Oxel::StringBuffer& target,
                           StringEncoding wanted) {
  Oxel::currentRunTime().convertString(source, target, wanted);
}

// Compares without converting, so texts in unrelated encodings are unequal even if they read the
// same. The bytes "ab" with and without a terminator are equal here, though operator== tells them
// apart.
bool stringBuffersEqual(const Oxel::StringBuffer& a, const Oxel::StringBuffer& b) {
  if (!a.getData() || !b.getData() || a.getLength() <= 0 || b.getLength() <= 0) return false;
  const StringEncoding ea = a.getEncoding(), eb = b.getEncoding();
  // These two encodings may be mixed, and are then compared byte for byte.
  const auto isLocal = [](StringEncoding e) {
    return e == StringEncoding8Bit || e == StringEncodingMultiByte;
  };
  if ((isLocal(ea) && isLocal(eb)) || (ea == StringEncodingUtf8 && eb == StringEncodingUtf8))
    return Oxel::narrowText(a) == Oxel::narrowText(b);
  if (isWideEncoding(ea) && ea == eb) return Oxel::wideText(a) == Oxel::wideText(b);
  return false;
}
