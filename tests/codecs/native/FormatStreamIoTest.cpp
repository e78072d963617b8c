// The buffered file stream: whole-request reads, seek origins, modes.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "codecs/native/BmpTestSupport.h"
#include "codecs/native/FormatStreamIo.h"
#include "oxel/Exceptions.h"

namespace {

using Oxel::DataStreamModeRead;
using Oxel::DataStreamModeWrite;
using Oxel::DataStreamSeekBegin;
using Oxel::DataStreamSeekCurrent;
using Oxel::DataStreamSeekEnd;

// Byte i holds 7 * i modulo 256, so byte 37 is 3 (259 - 256). The pattern repeats only after 256
// bytes, which exposes a read that lands a little off its place.
std::vector<std::uint8_t> counting(int n) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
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
  // Seeking by 0 from the current position reports it without moving: 5 + 6000 = 6005.
  EXPECT_EQ(stream.seek(0, DataStreamSeekCurrent), 6005);
  std::vector<std::uint8_t> rest(5000, 0xEE);
  stream.read(5000, rest.data(), &delivered);
  EXPECT_EQ(delivered, -1);  // only 3995 bytes were left
  EXPECT_EQ(rest[3994], bytes[9999]);  // but they arrived
  // The first byte after the delivered ones keeps its 0xEE fill, so a short read does not touch
  // the rest of the buffer.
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
  // The one-byte read moved the position from 290 to 291, and 291 - 91 = 200; the seek must count
  // from what was consumed, not from what was buffered.
  EXPECT_EQ(stream.seek(-91, DataStreamSeekCurrent), 200);
  stream.read(1, &b, &delivered);
  EXPECT_EQ(b, bytes[200]);
  EXPECT_EQ(stream.seek(7, DataStreamSeekBegin), 7);
  EXPECT_EQ(stream.seek(0, 3), 7);  // other origins do not move
  // A target before the start is refused with -1, and the next seek shows that the position is
  // still 7.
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
  // Without a file, read reports -1 through delivered, open answers false and seek gives -1; none
  // of them throws.
  FormatStreamIo closed;
  int delivered = 0;
  std::uint8_t b;
  closed.read(1, &b, &delivered);
  EXPECT_EQ(delivered, -1);
  EXPECT_FALSE(closed.open(DataStreamModeRead));
  EXPECT_EQ(closed.seek(0, DataStreamSeekBegin), -1);

  FormatStreamIo reader(BmpTest::pathOf(path));
  EXPECT_TRUE(reader.open(DataStreamModeRead));
  // The stream is already in read mode, so changing to write mode and writing are both refused.
  EXPECT_FALSE(reader.open(DataStreamModeWrite));
  EXPECT_FALSE(reader.write(1, "x"));
  EXPECT_FALSE(reader.openFile(BmpTest::pathOf(path), false));  // a mode is set

  FormatStreamIo writer;
  EXPECT_TRUE(writer.openFile(BmpTest::pathOf(path), true));  // emptied
  EXPECT_TRUE(writer.write(3, "abc"));
  // A stream opened for writing refuses to rewind, and its reads report -1.
  EXPECT_FALSE(writer.rewind());
  writer.read(1, &b, &delivered);
  EXPECT_EQ(delivered, -1);
  // Closed before the second stream looks at the file. An end at 3 shows both that the old 10
  // bytes are gone and that the new ones arrived.
  writer.close();
  FormatStreamIo again(BmpTest::pathOf(path));
  EXPECT_EQ(again.seek(0, DataStreamSeekEnd), 3);

  try {
    FormatStreamIo missing(BmpTest::pathOf("/nonexistent/dir/x.bin"));
    FAIL() << "no exception";
  } catch (Oxel::OXELException* e) {
    // The library throws a pointer, so the handler catches OXELException* and not a reference.
    Oxel::CaughtException owned(e);
    EXPECT_EQ(Oxel::exceptionCode(*e), -1);  // the root class
    EXPECT_STREQ(static_cast<const char*>(e->getMessage().getData()),
                 "Bad File name. Cannot open file.");
  }
}

}  // namespace
