/*
 * Checks the conversions between UTF-8 and UTF-16 in both directions, and the unit count of a
 * 16-bit string. Tables pair malformed and valid input with the exact output, and each row also
 * goes through the function that computes only the output size, so converter and size function
 * must agree. A round trip over boundary code points then ties the two directions together.
 */
#include "platform/Utf16.h"

#include <gtest/gtest.h>

namespace {

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

// Expected values as Python's utf-8 codec with errors="replace" gives them.
const Utf8Case kDecodeCases[] = {
    {"ascii", "abc", u"abc"},
    {"latin", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
    {"cjk", "\xE6\x97\xA5\xE6\x9C\xAC", u"\u65E5\u672C"},
    {"supplementary", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"truncated three-byte", "\xE2\x82", u"\uFFFD"},
    {"truncated four-byte", "\xF0\x9F\x98", u"\uFFFD"},
    {"overlong E0", "\xE0\x80", u"\uFFFD\uFFFD"},
    {"overlong C0", "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"stray byte", "a\xFF" "b", u"a\uFFFDb"},
};

TEST(Utf16, DecodesUtf8WithReplacement) {
  for (const auto& c : kDecodeCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Platform::utf8ToUtf16(c.utf8), c.utf16);
    // The size must count replacements too: the two bytes of the overlong E0 row give two units,
    // while the truncated three-byte row gives one.
    EXPECT_EQ(Platform::utf16UnitsForUtf8(c.utf8), c.utf16.size());
  }
}

TEST(Utf16, EncodesUtf16AndReplacesLoneSurrogates) {
  const struct {
    std::u16string utf16;
    std::string utf8;
  } cases[] = {
      {u"abc", "abc"},
      {u"\u00E9\u65E5", "\xC3\xA9\xE6\x97\xA5"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD"},
      {std::u16string{char16_t(0xDC00), u'x'}, "\xEF\xBF\xBDx"},
      {std::u16string{char16_t(0xD83D), u'x'}, "\xEF\xBF\xBDx"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Platform::utf16ToUtf8(c.utf16), c.utf8);
    EXPECT_EQ(Platform::utf8BytesForUtf16(c.utf16), c.utf8.size());
  }
}

TEST(Utf16, RoundTripsEveryScalarValueClass) {
  std::u16string all;
  // These values stand at the edges where the UTF-8 length changes: 0x7F takes one byte and 0x80
  // two, 0x7FF two and 0x800 three, 0xFFFF three and 0x10000 four. Surrogates are left out, since
  // alone they become U+FFFD and could not come back.
  for (char32_t cp : {U'\x01', U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xFFFD', U'\xFFFF',
                      U'\x10000', U'\x10FFFF'}) {
    if (cp < 0x10000) {
      all.push_back(static_cast<char16_t>(cp));
    } else {
      // U+10FFFF less 0x10000 is 0xFFFFF, which gives the pair 0xDBFF 0xDFFF; U+10000 gives 0xD800
      // 0xDC00.
      all.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      all.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  EXPECT_EQ(Platform::utf8ToUtf16(Platform::utf16ToUtf8(all)), all);
}

TEST(Utf16, LengthCountsSixteenBitUnits) {
  EXPECT_EQ(Platform::utf16Length(u"\U0001F600a"), 3u);
  EXPECT_EQ(Platform::utf16Length(nullptr), 0u);
  // With no terminator in the array, only the limit of 2 ends the count.
  const char16_t unterminated[] = {u'a', u'b', u'c'};
  EXPECT_EQ(Platform::utf16Length(unterminated, 2), 2u);
}

}  // namespace
