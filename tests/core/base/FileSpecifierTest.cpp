/*
 * Checks how a FileSpecifier pairs a name with a kind. Equality needs the same kind, text and
 * encoding, and a copy must stay independent of the object it came from.
 */
#include "oxel/FileSpecifier.h"

#include <gtest/gtest.h>

using Oxel::AsciiStringBuffer;
using Oxel::FileSpecifier;
using Oxel::StringBuffer;

namespace {

// The length is in bytes and includes the two-byte terminator: "a.bmp" has 5 characters and gives
// 12.
StringBuffer wide(const std::u16string& s) {
  return StringBuffer(static_cast<int>(2 * s.size() + 2), s.c_str(), StringEncodingUtf16);
}

TEST(FileSpecifier, DefaultIsEmptyWithKindNone) {
  FileSpecifier f;
  EXPECT_EQ(f.getKind(), FileSpecifierNone);
  EXPECT_EQ(f.getName().getLength(), 0);
}

TEST(FileSpecifier, Equality) {
  const struct {
    const char* name;
    FileSpecifier a, b;
    bool equal;
  } cases[] = {
      {"empty names, same kind", FileSpecifier(StringBuffer(), FileSpecifierPath),
       FileSpecifier(StringBuffer(), FileSpecifierPath), true},
      {"empty names, other kind", FileSpecifier(StringBuffer(), FileSpecifierPath),
       FileSpecifier(), false},
      {"path and description with one text", FileSpecifier(wide(u"a.bmp"), FileSpecifierPath),
       FileSpecifier(wide(u"a.bmp"), FileSpecifierDescription), false},
      {"same path", FileSpecifier(wide(u"a.bmp"), FileSpecifierPath),
       FileSpecifier(wide(u"a.bmp"), FileSpecifierPath), true},
      {"other path", FileSpecifier(wide(u"a.bmp"), FileSpecifierPath),
       FileSpecifier(wide(u"b.bmp"), FileSpecifierPath), false},
      {"same text, other encoding", FileSpecifier(AsciiStringBuffer("ab"), FileSpecifierPath),
       FileSpecifier(StringBuffer(3, "ab", StringEncodingUtf8), FileSpecifierPath), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both operators are checked for each row, so they cannot drift apart.
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.a != c.b, !c.equal);
  }
}

TEST(FileSpecifier, AssignmentAndSetCopyTheName) {
  FileSpecifier f(wide(u"first.tif"), FileSpecifierPath);
  FileSpecifier g;
  g = f;
  EXPECT_TRUE(g == f);
  // Changing f after the assignment must leave g with the old name and kind.
  f.set(wide(u"second.tif"), FileSpecifierDescription);
  EXPECT_FALSE(g == f);
  EXPECT_EQ(g.getKind(), FileSpecifierPath);
  // Self-assignment must not lose the name. "first.tif" has 9 characters, so its length stays 2 *
  // 9 + 2 = 20.
  g = g;
  EXPECT_EQ(g.getName().getLength(), 20);
}

}  // namespace
