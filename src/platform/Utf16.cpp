/*
 * Transcodes between UTF-8 and UTF-16 one code point at a time: a decoder reads a code point and
 * moves the caller's index, and an appender writes it in the other form. The size functions run
 * the same decoders as the converters, so their counts match the converted text, replacements
 * included. Each converter thus walks its input twice, first to reserve the exact size and then to
 * write. Nothing is kept between calls.
 */
#include "platform/Utf16.h"

#include <cstdint>

namespace Platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point starting at s[i] and advances i. Follows the
// "maximal subpart" rule: a broken sequence yields one U+FFFD for its valid
// prefix and decoding resumes at the first byte that does not continue it.
char32_t decodeUtf8(std::string_view s, std::size_t& i) {
  // Plain char may be signed, so without the cast a byte such as 0xC3 would compare as negative
  // and pass for ASCII.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int need;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // 0xC0 and 0xC1 are left out since they could only begin overlong forms of ASCII. They end in
  // the last branch with stray continuation bytes and 0xF5 upwards.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;       // no overlong forms
    if (b0 == 0xED) hi = 0x9F;       // no encoded surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    // A second byte of 0x8F or less would give a value below 0x10000, which belongs in three
    // bytes.
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;       // nothing above U+10FFFF
  } else {
    ++i;
    return kReplacement;
  }
  ++i;
  for (int k = 0; k < need; ++k) {
    if (i >= s.size()) return kReplacement;
    const unsigned char b = byte(i);
    const unsigned char low = k == 0 ? lo : 0x80;
    const unsigned char high = k == 0 ? hi : 0xBF;
    // The offending byte is not consumed: E2 82 41 gives one U+FFFD, and the next call reads 41 as
    // 'A'.
    if (b < low || b > high) return kReplacement;
    // For E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
    ++i;
  }
  return cp;
}

// Decodes one code point of UTF-16 starting at s[i] and advances i.
char32_t decodeUtf16(std::u16string_view s, std::size_t& i) {
  const char16_t u = s[i++];
  if (u < 0xD800 || u > 0xDFFF) return u;
  // A high surrogate without its partner consumes only itself, so the unit after it is still
  // decoded in its own right.
  if (u <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
    const char16_t v = s[i++];
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (v - 0xDC00);
  }
  return kReplacement;
}

std::size_t utf8Bytes(char32_t cp) {
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void appendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // Removing the offset leaves 20 bits, ten for each surrogate: 0x1F600 becomes 0xF600, then
    // D83D and DE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

}  // namespace

std::size_t utf16Length(const char16_t* text) {
  std::size_t n = 0;
  if (text)
    while (text[n] != 0) ++n;
  return n;
}

std::size_t utf16Length(const char16_t* text, std::size_t maxUnits) {
  std::size_t n = 0;
  if (text)
    while (n < maxUnits && text[n] != 0) ++n;
  return n;
}

std::size_t utf16UnitsForUtf8(std::string_view utf8) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) units += decodeUtf8(utf8, i) >= 0x10000 ? 2 : 1;
  return units;
}

std::size_t utf8BytesForUtf16(std::u16string_view utf16) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < utf16.size();) bytes += utf8Bytes(decodeUtf16(utf16, i));
  return bytes;
}

std::u16string utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf16UnitsForUtf8(utf8));
  for (std::size_t i = 0; i < utf8.size();) appendUtf16(out, decodeUtf8(utf8, i));
  return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf8BytesForUtf16(utf16));
  for (std::size_t i = 0; i < utf16.size();) appendUtf8(out, decodeUtf16(utf16, i));
  return out;
}

// Unlike utf16Length, this needs a non-null text.
bool hasLoneSurrogate(const char16_t* text) {
  for (const char16_t* p = text; *p; ++p) {
    if (*p >= 0xD800 && *p <= 0xDBFF) {
      // Reading p[1] stays within the text because *p is not the terminator. A high surrogate at
      // the end sees the NUL here and counts as lone.
      if (p[1] < 0xDC00 || p[1] > 0xDFFF) return true;
      ++p;
    } else if (*p >= 0xDC00 && *p <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

}  // namespace Platform
