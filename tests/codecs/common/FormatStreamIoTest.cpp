// The buffered file stream: whole-request reads, seek origins, modes.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "codecs/common/FormatStreamIo.h"
#include "codecs/native/bmp/BmpTestSupport.h"
#include "oxel/Exceptions.h"

namespace {

using Oxel::DataStreamModeRead;
using Oxel::DataStreamModeWrite;
using Oxel::DataStreamSeekBegin;
using Oxel::DataStreamSeekCurrent;
using Oxel::DataStreamSeekEnd;

std::vector<std::uint8_t> counting(int n) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
  // Byte i is i * 7 modulo 256, so byte 40 is 280 - 256 = 24. As 7 is odd, the pattern repeats
  // only after 256 bytes, and a read from a slightly wrong offset shows.
  for (int i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  return bytes;
}

TEST(FormatStreamIo, ReadsAcrossRefillsAndAnswersMinusOneWhenShort) {
  const std::vector<std::uint8_t> bytes = counting(10000);
  FormatStreamIo stream(BmpTest::pathOf(BmpTest::writeTemp("s.bin", bytes)));
  std::vector<std::uint8_t> got(6000);
  int delivered = 0;
  stream.read(5, got.data(), &delivered);
  EXPECT_EQ(delivered, 5);
  stream.read(6000, got.data(), &delivered);  // crosses two refills
  EXPECT_EQ(delivered, 6000);
  EXPECT_EQ(got[0], bytes[5]);
  EXPECT_EQ(got[5999], bytes[6004]);
  // Moving by zero reports the position the caller has reached, 5 + 6000, and not how far the
  // buffer has read ahead.
  EXPECT_EQ(stream.seek(0, DataStreamSeekCurrent), 6005);
  // The 0xEE filling shows where delivery stopped: 10000 - 6005 = 3995 bytes arrive, at indexes 0
  // to 3994, and the rest must stay as it was.
  std::vector<std::uint8_t> rest(5000, 0xEE);
  stream.read(5000, rest.data(), &delivered);
  EXPECT_EQ(delivered, -1);  // only 3995 bytes were left
  EXPECT_EQ(rest[3994], bytes[9999]);  // but they arrived
  EXPECT_EQ(rest[3995], 0xEE);
}

TEST(FormatStreamIo, SeekOrigins) {
  const std::vector<std::uint8_t> bytes = counting(300);
  FormatStreamIo stream(BmpTest::pathOf(BmpTest::writeTemp("seek.bin", bytes)));
  std::uint8_t b = 0;
  int delivered = 0;
  EXPECT_EQ(stream.seek(-10, DataStreamSeekEnd), 290);
  stream.read(1, &b, &delivered);
  EXPECT_EQ(b, bytes[290]);
  // The one-byte read moved the position from 290 to 291, so going back 91 gives 200.
  EXPECT_EQ(stream.seek(-91, DataStreamSeekCurrent), 200);
  stream.read(1, &b, &delivered);
  EXPECT_EQ(b, bytes[200]);
  EXPECT_EQ(stream.seek(7, DataStreamSeekBegin), 7);
  EXPECT_EQ(stream.seek(0, 3), 7);  // other origins do not move
  // A target before the start is refused, and the next call shows that the position is still 7.
  EXPECT_EQ(stream.seek(-1, DataStreamSeekBegin), -1);
  EXPECT_EQ(stream.seek(0, DataStreamSeekCurrent), 7);
  stream.read(1, &b, &delivered);
  EXPECT_EQ(b, bytes[7]);
  EXPECT_TRUE(stream.rewind());
  stream.read(1, &b, &delivered);
  EXPECT_EQ(b, bytes[0]);
}

TEST(FormatStreamIo, ModesAndOpening) {
  const std::string path = BmpTest::writeTemp("mode.bin", counting(10));
  FormatStreamIo closed;
  int delivered = 0;
  std::uint8_t b;
  // With no file behind the stream, read reports the failure through delivered, so b is not looked
  // at.
  closed.read(1, &b, &delivered);
  EXPECT_EQ(delivered, -1);
  EXPECT_FALSE(closed.open(DataStreamModeRead));
  EXPECT_EQ(closed.seek(0, DataStreamSeekBegin), -1);

  // The constructor that takes a name already opens for reading. Asking for that mode again
  // succeeds, while a change to writing is refused.
  FormatStreamIo reader(BmpTest::pathOf(path));
  EXPECT_TRUE(reader.open(DataStreamModeRead));
  EXPECT_FALSE(reader.open(DataStreamModeWrite));
  EXPECT_FALSE(reader.write(1, "x"));
  EXPECT_FALSE(reader.openFile(BmpTest::pathOf(path), false));  // a mode is set

  FormatStreamIo writer;
  EXPECT_TRUE(writer.openFile(BmpTest::pathOf(path), true));  // emptied
  EXPECT_TRUE(writer.write(3, "abc"));
  // A stream opened for writing can neither go back to the start nor read.
  EXPECT_FALSE(writer.rewind());
  writer.read(1, &b, &delivered);
  EXPECT_EQ(delivered, -1);
  // Closing comes before the second stream measures the file, so buffered bytes must have been
  // written out by then. A size of 3 also proves that the ten old bytes are gone.
  writer.close();
  FormatStreamIo again(BmpTest::pathOf(path));
  EXPECT_EQ(again.seek(0, DataStreamSeekEnd), 3);

  try {
    FormatStreamIo missing(BmpTest::pathOf("/nonexistent/dir/x.bin"));
    FAIL() << "no exception";
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
    EXPECT_EQ(Oxel::exceptionCode(*e), -1);  // the root class
    EXPECT_STREQ(static_cast<const char*>(e->getMessage().getData()),
                 "Bad File name. Cannot open file.");
  }
}

// True when opening the name for reading throws.
bool openingThrows(const std::string& path) {
  try {
    // The constructor does the opening, so a refusal arrives as its exception.
    FormatStreamIo stream(BmpTest::pathOf(path));
    return false;
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
    return true;
  }
}

// Only regular files are read: a directory cannot be opened, and a FIFO is
// refused at once instead of waiting for a writer (which would hang the
// identification of every name in a folder that holds one).
TEST(FormatStreamIo, ReadingRefusesWhatIsNotARegularFile) {
  // The file is written only to learn which directory the temporary files go to.
  const std::filesystem::path dir =
      std::filesystem::path(BmpTest::writeTemp("anchor.bin", {1})).parent_path();
  const std::string sub = (dir / "subdir").string();
  std::filesystem::create_directories(sub);
  EXPECT_TRUE(openingThrows(sub));

  const std::string fifo = (dir / "fifo").string();
  // A FIFO left by an earlier run would make mkfifo fail with EEXIST. Removing a missing name is
  // no error.
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Runs on another thread, because an open that waits for a writer would block the test itself.
  auto opened = std::async(std::launch::async, [&] { return openingThrows(fifo); });
  const bool answered = opened.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  // Both get() and the destructor of a std::async future wait for the thread, so a stuck open has
  // to be released or the test would never end.
  if (!answered) {
    // Let the waiting open through: a writer comes and goes.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // When no reader is waiting, O_NONBLOCK makes the open fail with ENXIO instead of blocking, so
    // writer can be -1.
    if (writer >= 0) ::close(writer);
  }
  EXPECT_TRUE(answered);
  EXPECT_TRUE(opened.get());
  std::filesystem::remove(fifo);
}

}  // namespace
