/*
 * Checks how a UTF-16 path is cut into folder, stem and extension, and how the parts are joined
 * again. The folder keeps its trailing slash and the extension its dot, so the split parts placed
 * end to end give the path back. Both functions answer false when a part or the whole is too long.
 */
#include "platform/WidePath.h"

#include <gtest/gtest.h>

#include <string>

using Platform::joinPath;
using Platform::PathParts;
using Platform::splitPath;

TEST(WidePath, SplitsIntoFolderStemAndExtension) {
  const struct {
    std::u16string path, folder, stem, extension;
  } cases[] = {
      {u"/data/maps/photo.tif", u"/data/maps/", u"photo", u".tif"},
      {u"photo.tif", u"", u"photo", u".tif"},
      {u"photo", u"", u"photo", u""},
      {u"a/b.c/photo", u"a/b.c/", u"photo", u""},
      {u"archive.tar.gz", u"", u"archive.tar", u".gz"},
      {u"dir/", u"dir/", u"", u""},
      {u"C:\\x\\y.tif", u"", u"C:\\x\\y", u".tif"},  // no drives, '\' is a name character
      {u"", u"", u"", u""},
  };
  for (const auto& c : cases) {
    PathParts parts;
    ASSERT_TRUE(splitPath(c.path, parts)) << std::string(c.path.begin(), c.path.end());
    EXPECT_TRUE(parts.drive.empty());
    EXPECT_EQ(parts.folder, c.folder);
    EXPECT_EQ(parts.stem, c.stem);
    EXPECT_EQ(parts.extension, c.extension);
  }
}

TEST(WidePath, JoinAddsSeparatorAndDot) {
  std::u16string out;
  ASSERT_TRUE(joinPath(u"", u"/data", u"photo", u"tfw", out));
  EXPECT_EQ(out, u"/data/photo.tfw");
  ASSERT_TRUE(joinPath(u"", u"", u"photo", u".res", out));
  EXPECT_EQ(out, u"photo.res");
  ASSERT_TRUE(joinPath(u"", u"d/", u"photo", u"", out));
  EXPECT_EQ(out, u"d/photo");
}

TEST(WidePath, LimitsAreCountedInUtf16Units) {
  PathParts parts;
  // Each of these characters takes two bytes in UTF-8, so the stem is 510 bytes but 255 units; a
  // limit counted in bytes would refuse it.
  const std::u16string stem255(255, u'\u00e9');
  EXPECT_TRUE(splitPath(stem255 + u".x", parts));
  EXPECT_FALSE(splitPath(stem255 + u"e.x", parts));  // stem of 256 units
  EXPECT_FALSE(splitPath(std::u16string(256, u'a') + u"/b", parts));  // folder of 257
  // Here the folder has 201 units and the stem 60, both short enough alone, but the 261 units
  // together are refused.
  EXPECT_FALSE(splitPath(std::u16string(200, u'a') + u"/" + std::u16string(60, u'b'), parts));

  std::u16string out = u"unchanged";
  // The added slash counts as well: 200 + 1 + 60 + 2 makes 263 units. A refused join must leave
  // the output as it was.
  EXPECT_FALSE(joinPath(u"", std::u16string(200, u'a'), std::u16string(60, u'b'), u".x", out));
  EXPECT_EQ(out, u"unchanged");
}
