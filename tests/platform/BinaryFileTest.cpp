/*
 * Checks a file class that takes UTF-16 names: writing, reading at an offset, removing, and
 * refusing names or targets it must not open. Each test works in a scratch directory of its own,
 * set up by the fixture, which turns plain names into full UTF-16 paths. Refusals are reported by
 * a false result, and the object must then still be closed.
 */
#include "platform/BinaryFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/ScratchDirectory.h"
#include "platform/Utf16.h"

namespace {

class BinaryFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    dir_ = scratch_.path().string();
  }
  std::u16string path(const char* name) const { return Platform::toUtf16(dir_ + "/" + name); }
  ScratchDirectory scratch_;
  std::string dir_;
};

TEST_F(BinaryFileTest, WritesReadsAndRemoves) {
  // Letters outside ASCII put the conversion of names between encodings under test as well.
  const std::u16string name = path("d\u00e9j\u00e0.res");
  EXPECT_FALSE(Platform::BinaryFile::canRead(name));
  {
    Platform::BinaryFile f;
    ASSERT_TRUE(f.openForWriting(name));
    ASSERT_TRUE(f.write("0123456789", 10));
  }
  {
    // Ten bytes were there before, so the size of 3 checked below shows that no old tail remains.
    Platform::BinaryFile f;  // reopening for writing empties the file
    ASSERT_TRUE(f.openForWriting(name));
    ASSERT_TRUE(f.write("abc", 3));
  }
  EXPECT_TRUE(Platform::BinaryFile::canRead(name));
  Platform::BinaryFile f;
  ASSERT_TRUE(f.openForReading(name));
  EXPECT_EQ(f.size(), 3);
  char buffer[8] = {};
  // Asks for 8 bytes from offset 1 of "abc" and gets the 2 that exist. The zeroed buffer ends the
  // string after them.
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
  // As a C string this name would stop at "x", so without the refusal a different file from the
  // one named would be created.
  EXPECT_FALSE(f.openForWriting(path("x") + std::u16string(1, u'\0') + u"y"));
  EXPECT_FALSE(f.openForWriting(path("missing/sub.res")));
  EXPECT_FALSE(f.isOpen());
}

// Writing goes to regular files only: a FIFO (here with a reader, so that
// nothing waits) or a directory is refused, and a FIFO without a reader is
// refused at once instead of blocking the writer.
TEST_F(BinaryFileTest, WritingRefusesWhatIsNotARegularFile) {
  const std::string fifo = dir_ + "/photo.tfw";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Without O_NONBLOCK this open would itself wait for a writer.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  Platform::BinaryFile f;
  EXPECT_FALSE(f.openForWriting(Platform::toUtf16(fifo)));
  ::close(reader);
  EXPECT_FALSE(f.openForWriting(Platform::toUtf16(fifo)));
  EXPECT_FALSE(f.openForWriting(Platform::toUtf16(dir_)));
  EXPECT_FALSE(f.isOpen());
}

}  // namespace
