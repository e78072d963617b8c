/*
 * Checks how five version numbers are read from a comma-separated record by two rules. parse()
 * counts the fields after the first comma, while parseFromFirstDigit() starts at the first digit
 * and so passes over leading empty fields. What cannot be read as a number gives 0, and so does a
 * null text.
 */
#include "oxel/ComponentVersionRecord.h"

#include <gtest/gtest.h>

namespace {

struct VersionCase {
  const char* record;
  bool fromFirstDigit;
  ComponentVersion expected;
};

TEST(ComponentVersionRecord, ReadsTheFiveNumbers) {
  // 99999999999 does not fit an int and is held at 2147483647, and the field after it is still
  // read in its place.
  const VersionCase cases[] = {
      {",6,0,1,0,103,8,BmpFormatCodec,GRANITEHARVESTS", false, {6, 0, 1, 0, 103}},
      {",6,0,1,5,103,8,TiffFormatCodec,GRANITEHARVESTS", false, {6, 0, 1, 5, 103}},
      {",6,0,1,0,103,8,BmpFormatCodec,GRANITEHARVESTS", true, {6, 0, 1, 0, 103}},
      {", , , ,6,0,3,0,103,8,Oxel,GRANITEHARVESTS", true, {6, 0, 3, 0, 103}},
      // The comma rule on the library's record reads its empty fields as 0.
      {", , , ,6,0,3,0,103,8,Oxel,GRANITEHARVESTS", false, {0, 0, 0, 6, 0}},
      // Missing and malformed fields read as 0.
      {",6,0", false, {6, 0, 0, 0, 0}},
      {",x,-2,99999999999,7", false, {0, -2, 2147483647, 7, 0}},
      {"", false, {}},
      {"no digits at all", true, {}},
  };
  for (const auto& c : cases) {
    const ComponentVersionRecord record(c.record);
    const ComponentVersion v = c.fromFirstDigit ? record.parseFromFirstDigit() : record.parse();
    SCOPED_TRACE(c.record);
    EXPECT_EQ(v.apiMajor, c.expected.apiMajor);
    EXPECT_EQ(v.apiMinor, c.expected.apiMinor);
    EXPECT_EQ(v.major, c.expected.major);
    EXPECT_EQ(v.minor, c.expected.minor);
    EXPECT_EQ(v.build, c.expected.build);
  }
}

TEST(ComponentVersionRecord, NullTextReadsAsZero) {
  const ComponentVersionRecord record(nullptr);
  EXPECT_EQ(record.parse().build, 0);
  EXPECT_EQ(record.parseFromFirstDigit().apiMajor, 0);
}

}  // namespace
