/*
 * Checks that loadCodecString, given ids without a text, returns false and replaces the buffer's
 * earlier UTF-16 content with an 8-bit text holding only its terminator.
 */
#include "oxel/CodecStrings.h"

#include <gtest/gtest.h>

#include "oxel/StringBuffer.h"

namespace {

TEST(CodecStrings, WithoutTextsGivesAnEmpty8BitText) {
  for (int id : {CodecStringsBmp.first, CodecStringsTiff.last, CodecStringsCorrelation.first, -1}) {
    Oxel::StringBuffer out(6, u"ab", StringEncodingUtf16);
    EXPECT_FALSE(loadCodecString(id, out));
    ASSERT_EQ(out.getLength(), 1);
    EXPECT_EQ(out.getEncoding(), StringEncoding8Bit);
    EXPECT_EQ(*static_cast<const char*>(out.getData()), '\0');
  }
}

}  // namespace
