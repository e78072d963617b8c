/*
 * Converts between the library's text buffers and the Latin-1 bytes of PNG text chunks. Writing
 * goes through UTF-16 unless the text is already 8-bit; reading widens each byte, since Latin-1
 * codes equal the first 256 Unicode code points.
 */
#include "codecs/png/PngTextEncoding.h"

#include "core/base/StringBufferText.h"
#include "platform/Utf16.h"

std::string latin1OfText(const Oxel::StringBuffer& text) {
  std::u16string wide;
  switch (text.getEncoding()) {
    case StringEncodingUtf16:
    case StringEncodingUtf16Raw:
      wide = std::u16string(Oxel::wideText(text));
      break;
    case StringEncodingUtf8:
      wide = Platform::utf8ToUtf16(Oxel::narrowText(text));
      break;
    default:
      return std::string(Oxel::narrowText(text));
  }
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const char16_t unit = wide[i];
    // A surrogate pair is consumed whole, so D83D DE00 gives one '?' and not two. An unpaired
    // surrogate also becomes '?'.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF)
      ++i;  // one character beyond Latin-1
    out.push_back(unit <= 0xFF ? static_cast<char>(unit) : '?');
  }
  return out;
}

Oxel::StringBuffer textOfLatin1(const char* bytes, std::size_t length, std::size_t maxCharacters) {
  std::u16string wide;
  // The cast through unsigned char prevents sign extension: byte E9 must become U+00E9, not
  // U+FFE9. Null bytes yield an empty text.
  for (std::size_t i = 0; bytes && i < length && i < maxCharacters && bytes[i] != '\0'; ++i)
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i])));
  wide.push_back(u'\0');
  // The size is in bytes and includes the terminator: "AB" is 3 units, so 6.
  return Oxel::StringBuffer(static_cast<int>(2 * wide.size()), wide.data(), StringEncodingUtf16);
}
