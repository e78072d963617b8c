// Strips coded by libtiff and Pillow (tests/data/ccitt, see make_fixtures.py):
// the decoder reads every one back to the source bitmap, and the T.6 encoder
// writes libtiff's strips byte for byte.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "codecs/common/CCITTTestSupport.h"

namespace {

using CCITTTest::Bytes;
using CCITTTest::rowBytes;

struct Strip {
  std::string file;
  int mode = 0, bitOrder = 0, options = 0, width = 0, rows = 0;
  std::string reference;
  int firstRow = 0;
  bool inverted = false;
};

Bytes readFile(const std::string& name) {
  std::ifstream in(CCITTTest::fixtureDir() + "/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<Strip> manifest() {
  std::ifstream in(CCITTTest::fixtureDir() + "/manifest.txt");
  std::vector<Strip> strips;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Strip s;
    std::string options;
    int inverted = 0;
    if (fields >> s.file >> s.mode >> s.bitOrder >> options >> s.width >> s.rows >> s.reference >>
        s.firstRow >> inverted) {
      s.options = std::stoi(options, nullptr, 16);
      s.inverted = inverted != 0;
      strips.push_back(s);
    }
  }
  return strips;
}

struct Bitmap {
  int width = 0, height = 0;
  Bytes rows;
};

// A binary PBM ("P4", no comments).
Bitmap readPbm(const std::string& name) {
  const Bytes bytes = readFile(name);
  std::string header(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 32));
  Bitmap b;
  std::istringstream in(header);
  std::string magic;
  in >> magic >> b.width >> b.height;
  const std::size_t start = static_cast<std::size_t>(in.tellg()) + 1;
  b.rows.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
  return b;
}

// Rows [first, first + count) of a bitmap, complemented when asked, with the
// padding bits cleared as the decoder leaves them.
Bytes expectedRows(const Bitmap& b, int first, int count, bool inverted) {
  const int stride = rowBytes(b.width);
  Bytes out(b.rows.begin() + first * stride, b.rows.begin() + (first + count) * stride);
  const std::uint8_t lastMask = static_cast<std::uint8_t>(0xFF << ((8 - b.width % 8) % 8));
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (inverted) out[i] = static_cast<std::uint8_t>(~out[i]);
    if (i % stride == static_cast<std::size_t>(stride - 1)) out[i] &= lastMask;
  }
  return out;
}

TEST(CCITTFixtures, DecoderReadsEveryStrip) {
  const std::vector<Strip> strips = manifest();
  ASSERT_GT(strips.size(), 100u);
  int modes[4] = {};
  for (const Strip& s : strips) {
    const Bitmap source = readPbm(s.reference);
    ASSERT_EQ(source.width, s.width) << s.file;
    const CCITTTest::Decoded got =
        CCITTTest::decode(s.mode, s.bitOrder, s.options, s.width, readFile(s.file), s.rows);
    EXPECT_EQ(got.error, "") << s.file;
    EXPECT_EQ(got.rows, expectedRows(source, s.firstRow, s.rows, s.inverted)) << s.file;
    ++modes[s.mode];
  }
  for (int count : modes) EXPECT_GT(count, 0);
}

// T.6 coding is deterministic: libtiff's strips (-c g4) are what we write.
TEST(CCITTFixtures, EncoderWritesLibtiffsT6Strips) {
  int compared = 0;
  for (const Strip& s : manifest()) {
    if (s.file.find("_g4_") == std::string::npos) continue;
    const Bitmap source = readPbm(s.reference);
    const Bytes rows = expectedRows(source, s.firstRow, s.rows, false);
    EXPECT_EQ(CCITTTest::encode(3, s.bitOrder, 0, s.width, rows), readFile(s.file)) << s.file;
    ++compared;
  }
  EXPECT_GT(compared, 20);
}

}  // namespace
