/*
 * Checks how a string buffer treats null data and negative lengths, how it copies and compares,
 * and how many bytes a text takes in each encoding. Two kinds of equality are kept apart: the
 * operators compare the stored bytes and the encoding tag, while stringBuffersEqual compares the
 * text up to its terminator and lets certain encodings match each other. The helpers utf16 and
 * narrow build the terminated buffers for these comparisons.
 */
#include "oxel/StringBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

using Oxel::AsciiStringBuffer;
using Oxel::StringBuffer;

namespace {

StringBuffer utf16(const std::u16string& s, StringEncoding tag = StringEncodingUtf16) {
  // The length counts bytes and includes the terminator: four characters give 2 * 4 + 2 = 10.
  return StringBuffer(static_cast<int>(2 * s.size() + 2), s.c_str(), tag);
}

StringBuffer narrow(const char* s, StringEncoding tag) {
  return StringBuffer(static_cast<int>(std::strlen(s) + 1), s, tag);
}

TEST(StringBuffer, ConstructionAndSetters) {
  AsciiStringBuffer text("abc");
  EXPECT_EQ(text.getLength(), 4);
  EXPECT_EQ(text.getEncoding(), StringEncoding8Bit);
  EXPECT_STREQ(static_cast<const char*>(text.getData()), "abc");

  StringBuffer sized;
  // With null data and a positive length setBytes makes room, whereas the constructor below ends
  // up with length 0 and no data.
  sized.setBytes(6, nullptr, StringEncodingUtf16);
  ASSERT_NE(sized.getData(), nullptr);
  EXPECT_EQ(sized.getLength(), 6);
  EXPECT_TRUE(sized.isEmpty());  // room for the caller, zeroed

  StringBuffer fromNull(5, nullptr, StringEncodingUtf8);
  EXPECT_EQ(fromNull.getLength(), 0);
  EXPECT_EQ(fromNull.getData(), nullptr);

  StringBuffer negative(-3, "abc", StringEncoding8Bit);
  EXPECT_EQ(negative.getLength(), 0);
  // The negative length is taken as 0, but the encoding tag is still replaced.
  negative.setBytes(-1, "x", StringEncodingUtf8);
  EXPECT_EQ(negative.getLength(), 0);
  EXPECT_EQ(negative.getEncoding(), StringEncodingUtf8);

  AsciiStringBuffer nullText(nullptr);
  EXPECT_EQ(nullText.getLength(), 0);
}

TEST(StringBuffer, EqualityNeedsBytesOnBothSides) {
  StringBuffer a, b;
  // Buffers without bytes are unequal even to each other, so == cannot serve as a test for
  // emptiness.
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(AsciiStringBuffer("x") == AsciiStringBuffer("x"));
  EXPECT_FALSE(narrow("x", StringEncoding8Bit) == narrow("x", StringEncodingMultiByte));
  EXPECT_FALSE(AsciiStringBuffer("x") == AsciiStringBuffer("xy"));
}

TEST(StringBuffer, EmptyMeansNoBytesOrOnlyZeros) {
  EXPECT_TRUE(StringBuffer().isEmpty());
  EXPECT_TRUE(AsciiStringBuffer("").isEmpty());
  // The terminator is stored, so an empty text has length 1 and still counts as empty.
  EXPECT_EQ(AsciiStringBuffer("").getLength(), 1);
  EXPECT_FALSE(AsciiStringBuffer(" ").isEmpty());
}

TEST(StringBuffer, SelfAssignmentKeepsContents) {
  AsciiStringBuffer text("keep");
  StringBuffer& self = text;
  // A copy that released its old bytes first would read freed memory when source and target are
  // the same.
  text = self;
  text.copyFrom(self);
  EXPECT_STREQ(static_cast<const char*>(text.getData()), "keep");

  StringBuffer copy;
  copy = text;
  EXPECT_TRUE(copy == text);
  copy.copyFrom(StringBuffer());
  EXPECT_EQ(copy.getLength(), 0);
  EXPECT_EQ(copy.getData(), nullptr);
}

TEST(StringBuffer, ByteLengthByEncoding) {
  EXPECT_EQ(stringByteLength("abc", StringEncoding8Bit), 4);
  EXPECT_EQ(stringByteLength("\xC3\xA9", StringEncodingUtf8), 3);
  EXPECT_EQ(stringByteLength("\xC3\xA9", StringEncodingMultiByte), 3);
  EXPECT_EQ(stringByteLength(u"ab", StringEncodingUtf16), 6);
  // This character needs two 16-bit units, so the length is 2 * 2 + 2 = 6.
  EXPECT_EQ(stringByteLength(u"\U0001F600", StringEncodingUtf16Raw), 6);
  EXPECT_EQ(stringByteLength("abc", static_cast<StringEncoding>(7)), 0);
}

TEST(StringBuffer, TextEqualityByEncodingPair) {
  // 8-bit with multibyte is the one mixed pair here that can match. The other mixed pairs are
  // unequal although their characters are the same.
  const struct {
    const char* name;
    StringBuffer a, b;
    bool equal;
  } cases[] = {
      {"8-bit and multibyte", narrow("same", StringEncoding8Bit),
       narrow("same", StringEncodingMultiByte), true},
      {"UTF-8 and 8-bit", narrow("same", StringEncodingUtf8), narrow("same", StringEncoding8Bit),
       false},
      {"UTF-8 and UTF-8", narrow("same", StringEncodingUtf8), narrow("same", StringEncodingUtf8),
       true},
      {"UTF-16 and 8-bit", utf16(u"same"), narrow("same", StringEncoding8Bit), false},
      {"UTF-16 and UTF-16", utf16(u"same"), utf16(u"same"), true},
      {"UTF-16 differs", utf16(u"same"), utf16(u"Same"), false},
      {"raw 16-bit pair", utf16(u"same", StringEncodingUtf16Raw),
       utf16(u"same", StringEncodingUtf16Raw), true},
      {"raw and UTF-16", utf16(u"same", StringEncodingUtf16Raw), utf16(u"same"), false},
      {"no bytes", StringBuffer(), StringBuffer(), false},
      // Only the text up to the terminator counts, not the byte length.
      {"bytes past the terminator", StringBuffer(6, "ab\0xy", StringEncoding8Bit),
       narrow("ab", StringEncodingMultiByte), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stringBuffersEqual(c.a, c.b), c.equal);
    // The operands are also exchanged, because the answer must not depend on which side comes
    // first.
    EXPECT_EQ(stringBuffersEqual(c.b, c.a), c.equal);
  }
}

TEST(StringBuffer, TextEqualityStaysInsideUnterminatedBytes) {
  // Neither buffer holds a terminator; the comparison must stop at the length.
  StringBuffer a(3, "abc", StringEncoding8Bit), b(3, "abc", StringEncodingMultiByte);
  EXPECT_TRUE(stringBuffersEqual(a, b));
  // Length 4 covers the two 16-bit units and leaves out the terminator of the literal.
  StringBuffer w1(4, u"ab", StringEncodingUtf16), w2(4, u"ab", StringEncodingUtf16);
  EXPECT_TRUE(stringBuffersEqual(w1, w2));
}

}  // namespace
