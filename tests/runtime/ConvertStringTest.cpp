/*
 * Checks the conversion of tagged string buffers from one encoding to another. Small helpers build
 * buffers from standard strings, the conversion fills a target, and the target is compared with an
 * expected buffer by tag and by bytes. The cases cover real conversions, plain copies, targets
 * that must stay untouched, and a source without a terminator.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "oxel/StringBuffer.h"

using Oxel::AsciiStringBuffer;
using Oxel::StringBuffer;

namespace {

// The length is in bytes and includes the two-byte terminator, so three units make a buffer of 8
// bytes.
StringBuffer wide(const std::u16string& s, StringEncoding tag = StringEncodingUtf16) {
  return StringBuffer(static_cast<int>(2 * s.size() + 2), s.c_str(), tag);
}

StringBuffer narrow(const std::string& s, StringEncoding tag) {
  return StringBuffer(static_cast<int>(s.size() + 1), s.c_str(), tag);
}

// Takes the bytes by length and not up to the first zero, so terminators and the zero bytes inside
// UTF-16 text take part in the comparison. A buffer without data gives an empty string.
std::string bytesOf(const StringBuffer& b) {
  return b.getData() ? std::string(static_cast<const char*>(b.getData()),
                                   static_cast<std::size_t>(b.getLength()))
                     : std::string();
}

TEST(ConvertString, ConversionTable) {
  const std::u16string text16 = u"\u00E9\u65E5\U0001F600x";
  const std::string text8 = "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80x";
  const struct {
    const char* name;
    StringBuffer source;
    StringEncoding wanted;
    StringBuffer expected;
  } cases[] = {
      {"UTF-16 to 8-bit gives multibyte", wide(text16), StringEncoding8Bit,
       narrow(text8, StringEncodingMultiByte)},
      {"UTF-16 to multibyte", wide(text16), StringEncodingMultiByte,
       narrow(text8, StringEncodingMultiByte)},
      {"UTF-16 to UTF-8", wide(text16), StringEncodingUtf8, narrow(text8, StringEncodingUtf8)},
      {"UTF-8 to UTF-16", narrow(text8, StringEncodingUtf8), StringEncodingUtf16, wide(text16)},
      {"8-bit to UTF-16", narrow(text8, StringEncoding8Bit), StringEncodingUtf16, wide(text16)},
      {"multibyte to UTF-16, supplementary plane kept whole",
       narrow(text8, StringEncodingMultiByte), StringEncodingUtf16, wide(text16)},
      {"UTF-8 to 8-bit is a copy", narrow("abc", StringEncodingUtf8), StringEncoding8Bit,
       narrow("abc", StringEncodingUtf8)},
      {"raw 16-bit is never converted", wide(u"abc", StringEncodingUtf16Raw), StringEncodingUtf8,
       wide(u"abc", StringEncodingUtf16Raw)},
      {"UTF-16 to UTF-16 is a copy", wide(u"abc"), StringEncodingUtf16, wide(u"abc")},
      {"empty UTF-16 keeps its tag", wide(u""), StringEncodingMultiByte, wide(u"")},
      {"invalid UTF-8 becomes U+FFFD", narrow("a\xFF", StringEncodingUtf8), StringEncodingUtf16,
       wide(u"a\uFFFD")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StringBuffer target;
    convertStringEncoding(c.source, target, c.wanted);
    // The resulting tag can differ from the wanted one: UTF-16 asked for as 8-bit ends up tagged
    // multibyte, and a plain copy keeps the tag of its source.
    EXPECT_EQ(target.getEncoding(), c.expected.getEncoding());
    EXPECT_EQ(bytesOf(target), bytesOf(c.expected));
  }
}

TEST(ConvertString, UnconvertibleTargetsAreLeftAlone) {
  for (auto wanted : {StringEncodingUtf16Raw, static_cast<StringEncoding>(5),
                      static_cast<StringEncoding>(-1)}) {
    AsciiStringBuffer target("untouched");
    // The source is ordinary UTF-16 text, which the table above converts without trouble, so it is
    // the wanted encoding alone that stops the conversion.
    convertStringEncoding(wide(u"text"), target, wanted);
    EXPECT_STREQ(static_cast<const char*>(target.getData()), "untouched");
    EXPECT_EQ(target.getEncoding(), StringEncoding8Bit);
  }
}

TEST(ConvertString, UnterminatedSourceIsReadWithinItsLength) {
  StringBuffer source(4, u"ab", StringEncodingUtf16);  // two units, no terminator
  StringBuffer target;
  convertStringEncoding(source, target, StringEncodingUtf8);
  // The result is three bytes long: the conversion adds a terminator although the source had none.
  // The explicit length keeps that zero in the expected string.
  EXPECT_EQ(bytesOf(target), std::string("ab\0", 3));
}

}  // namespace
