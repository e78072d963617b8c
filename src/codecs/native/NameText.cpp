/*
 * Turns a name buffer into UTF-16 text, copying 16-bit units or converting from UTF-8, and stops
 * at the first zero or at the buffer's length.
 */
#include "codecs/native/NameText.h"

#include <cstring>
#include <string_view>

#include "oxel/StringBuffer.h"
#include "platform/Utf16.h"

std::u16string nameText(const Oxel::StringBuffer& name) {
  const auto* bytes = static_cast<const unsigned char*>(name.getData());
  const int length = name.getLength();
  if (!bytes || length <= 0) return {};
  const std::size_t n = static_cast<std::size_t>(length);
  if (name.getEncoding() == StringEncodingUtf16 || name.getEncoding() == StringEncodingUtf16Raw) {
    std::u16string text;
    // An odd last byte is dropped: 5 bytes give at most 2 units.
    for (std::size_t i = 0; i + 1 < n; i += 2) {
      char16_t unit;
      std::memcpy(&unit, bytes + i, sizeof unit);
      if (unit == 0) break;
      text.push_back(unit);
    }
    return text;
  }
  std::size_t end = 0;
  while (end < n && bytes[end]) ++end;
  return Platform::utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes), end));
}
