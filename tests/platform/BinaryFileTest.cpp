#include "platform/BinaryFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/Utf16.h"

namespace {

class BinaryFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zv_binaryfile_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::u16string path(const char* name) const { return Platform::toUtf16(dir_ + "/" + name); }
  std::string dir_;
};

TEST_F(BinaryFileTest, WritesReadsAndRemoves) {
  const std::u16string name = path("d\u00e9j\u00e0.res");
  EXPECT_FALSE(Platform::BinaryFile::canRead(name));
  {
    Platform::BinaryFile f;
    ASSERT_TRUE(f.openForWriting(name));
    ASSERT_TRUE(f.write("0123456789", 10));
  }
  {
    Platform::BinaryFile f;  // reopening for writing empties the file
    ASSERT_TRUE(f.openForWriting(name));
    ASSERT_TRUE(f.write("abc", 3));
  }
  EXPECT_TRUE(Platform::BinaryFile::canRead(name));
  Platform::BinaryFile f;
  ASSERT_TRUE(f.openForReading(name));
  EXPECT_EQ(f.size(), 3);
  char buffer[8] = {};
  EXPECT_EQ(f.readAt(1, buffer, sizeof buffer), 2u);
  EXPECT_EQ(std::string(buffer), "bc");
  EXPECT_EQ(f.readAt(100, buffer, 1), 0u);
  EXPECT_EQ(f.readAt(-1, buffer, 1), 0u);
  f.close();
  EXPECT_TRUE(Platform::BinaryFile::remove(name));
  EXPECT_FALSE(Platform::BinaryFile::canRead(name));
}

TEST_F(BinaryFileTest, RefusesDirectoriesAndBadNames) {
  Platform::BinaryFile f;
  EXPECT_FALSE(f.openForReading(Platform::toUtf16(dir_)));
  EXPECT_FALSE(f.openForReading(u""));
  EXPECT_FALSE(f.openForWriting(path("x") + std::u16string(1, u'\0') + u"y"));
  EXPECT_FALSE(f.openForWriting(path("missing/sub.res")));
  EXPECT_FALSE(f.isOpen());
}

}  // namespace
