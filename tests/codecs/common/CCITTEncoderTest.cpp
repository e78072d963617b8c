// The fax encoder: the documented outputs, options, overflow and streaming,
// and round trips through the decoder over adversarial rows.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codecs/common/CCITTDecoder.h"
#include "codecs/common/CCITTEncoder.h"
#include "codecs/common/CCITTTestSupport.h"

namespace {

using CCITTTest::bits;
using CCITTTest::Bytes;
using CCITTTest::encode;
using CCITTTest::rowBytes;

struct EncodeCase {
  const char* name;
  int mode, bitOrder, options, width;
  Bytes rows;
  Bytes expected;
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class EncodeCases : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeCases, Output) {
  const EncodeCase& c = GetParam();
  EXPECT_EQ(encode(c.mode, c.bitOrder, c.options, c.width, c.rows), c.expected);
}

// Codes: white 8 10011, V0 1, EOL 000000000001, white 2560 000000011111,
// white 384 00110111, white 56 01011001.
INSTANTIATE_TEST_SUITE_P(
    Fax, EncodeCases,
    ::testing::Values(
        EncodeCase{"T6WhiteRowMsbFirst", 3, 1, 0, 8, {0x00}, {0x80, 0x08, 0x00, 0x80}},
        EncodeCase{"T6WhiteRowLsbFirst", 3, 0, 0, 8, {0x00}, {0x01, 0x10, 0x00, 0x01}},
        EncodeCase{"TagsAlternate", 2, 1, 0, 8, {0, 0, 0, 0},
                   bits("000000000001 1 10011 000000000001 0 1 000000000001 1 10011 "
                        "000000000001 0 1")},
        EncodeCase{"LongWhiteSpan", 1, 1, 0x1000, 3000, Bytes(375, 0x00),
                   bits("000000011111 00110111 01011001")},
        EncodeCase{"RowStartingBlack", 1, 1, 0x1000, 8, {0xF0}, bits("00110101 011 1011")},
        EncodeCase{"ModeZeroWritesEndOfLinesUnlessTold", 0, 1, 0, 8, {0x00},
                   bits("000000000001 10011")},
        // 0x100: each row is completed to a byte and, at an odd byte count
        // since the start, given a zero byte; 0x10 only completes the byte.
        EncodeCase{"WordAlignedRows", 0, 1, 0x1100, 8, {0x00, 0x00}, {0x98, 0x00, 0x98, 0x00}},
        EncodeCase{"ByteAlignedRows", 0, 1, 0x1010, 8, {0x00, 0x00}, {0x98, 0x98}},
        // 0x1: zeros until four bits of the byte are free before each EOL.
        EncodeCase{"FillBeforeEndOfLine", 1, 1, 0x1, 8, {0x00, 0x00},
                   bits("0000 000000000001 10011 000 0000 000000000001 10011")},
        // Two-dimensional coding against the row above: 1111 0000 is H (w0,
        // b4) then V0; 0011 1100 is VR2 VR2 V0; a white row passes the black
        // span above (pass, V0); then the end of the block.
        EncodeCase{"TwoDimensionalModes", 3, 1, 0, 8, {0xF0, 0x3C, 0x00},
                   bits("001 00110101 011 1  000011 000011 1  0001 1 "
                        "000000000001 000000000001")}),
    [](const ::testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

TEST(CCITTEncoder, FullBufferAnswersFalse) {
  std::unique_ptr<CCITTEncoder> encoder(createCCITTEncoder());
  encoder->init(3, 1, 0, 8);
  const std::uint8_t row[1] = {0x00};
  std::uint8_t out[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  int written = -1;
  EXPECT_FALSE(encoder->encode(row, 1, out, 3, &written));
  EXPECT_EQ(out[3], 0xEE);
  // No room at all: nothing is stored.
  EXPECT_FALSE(encoder->encode(row, 1, out + 4, 0, &written));
  EXPECT_EQ(written, 0);
  EXPECT_EQ(out[4], 0xEE);
  EXPECT_TRUE(encoder->encode(row, 1, out, 4, &written));
  EXPECT_EQ(written, 4);
}

TEST(CCITTEncoder, AfterAWrapOnlyTheBufferStartIsReversed) {
  std::unique_ptr<CCITTEncoder> encoder(createCCITTEncoder());
  encoder->init(3, 0, 0, 8);
  const std::uint8_t row[1] = {0x00};
  std::uint8_t out[6] = {0x00, 0x00, 0x00, 0xEE, 0xEE, 0xEE};
  int written = -1;
  EXPECT_FALSE(encoder->encode(row, 1, out, 3, &written));
  EXPECT_EQ(written, 1);  // the fourth byte went to the start
  EXPECT_EQ(out[0], 0x01);
  EXPECT_EQ(out[3], 0xEE);
}

// Streaming in pieces gives the one-shot output, also for the 16-bit row
// alignment, which counts bytes since start and not since resetOutput.
TEST(CCITTEncoder, StreamingEqualsOneShot) {
  struct Setup {
    int mode, bitOrder, options, width;
  };
  std::mt19937 random(104);
  for (const Setup& s : {Setup{3, 1, 0, 21}, Setup{2, 0, 0x1, 21}, Setup{0, 1, 0x1100, 13},
                         Setup{1, 0, 0x100, 5}}) {
    Bytes rows(static_cast<std::size_t>(rowBytes(s.width)) * 9);
    for (auto& b : rows) b = static_cast<std::uint8_t>(random() & random());
    const Bytes whole = encode(s.mode, s.bitOrder, s.options, s.width, rows);
    std::unique_ptr<CCITTEncoder> encoder(createCCITTEncoder());
    encoder->init(s.mode, s.bitOrder, s.options, s.width);
    Bytes out(256);
    Bytes streamed;
    encoder->start(out.data(), static_cast<int>(out.size()));
    for (int r = 0; r < 9; r += 3) {
      int written = -1;
      ASSERT_TRUE(encoder->encodeRows(rows.data() + r * rowBytes(s.width), 3 * rowBytes(s.width),
                                      &written));
      streamed.insert(streamed.end(), out.begin(), out.begin() + written);
      encoder->resetOutput();
    }
    int written = -1;
    EXPECT_EQ(encoder->finish(&written), written);
    streamed.insert(streamed.end(), out.begin(), out.begin() + written);
    EXPECT_EQ(streamed, whole) << "mode " << s.mode;
  }
}

// ---------------------------------------------------------------------------
// Round trips

struct Image {
  std::string name;
  int width;
  int height;
  Bytes rows;
};

Image makeImage(const std::string& name, int width, int height,
                const std::function<int(int, int)>& black) {
  Image image{name, width, height, Bytes(static_cast<std::size_t>(rowBytes(width)) * height, 0)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (black(x, y))
        image.rows[static_cast<std::size_t>(y) * rowBytes(width) + x / 8] |=
            static_cast<std::uint8_t>(0x80 >> (x % 8));
  return image;
}

std::vector<Image> adversarialImages() {
  std::vector<Image> images;
  for (int width : {1, 7, 8, 13, 33, 1728, 3000}) {
    const std::string w = std::to_string(width);
    std::mt19937 random(static_cast<unsigned>(width));
    images.push_back(makeImage("noise" + w, width, 6, [&](int, int) { return random() & 1; }));
    images.push_back(makeImage("alternating" + w, width, 4, [](int x, int y) { return (x + y) & 1; }));
    images.push_back(makeImage("black" + w, width, 3, [](int, int) { return 1; }));
    images.push_back(makeImage("white" + w, width, 3, [](int, int) { return 0; }));
    images.push_back(makeImage("startsBlack" + w, width, 4, [](int x, int y) { return x <= y; }));
    images.push_back(makeImage("lastPixel" + w, width, 3,
                               [width](int x, int y) { return x == width - 1 - y; }));
    // Spans above 2623 and runs that move by more than three pixels.
    images.push_back(makeImage("longSpans" + w, width, 5, [width](int x, int y) {
      return (x >= (y * width) / 7 && x < width - 2 - y) ? 1 : 0;
    }));
    images.push_back(makeImage("stripes" + w, width, 6, [](int x, int y) { return (x / (y + 1)) & 1; }));
  }
  return images;
}

struct Pairing {
  const char* name;
  int encoderMode, encoderOptions, decoderMode, decoderOptions;
};

TEST(CCITTRoundTrip, DecoderReadsWhatTheEncoderWrote) {
  const Pairing pairings[] = {
      {"MH", 0, 0x1000, 0, 0},
      {"MH byte-aligned", 0, 0x1010, 0, 0x10},
      {"MH word-aligned", 0, 0x1100, 0, 0x100},
      {"T.4 1-D", 1, 0, 1, 0},
      {"T.4 1-D filled", 1, 0x1, 1, 0},
      {"T.4 1-D byte-aligned", 1, 0x10, 1, 0},
      {"T.4 2-D", 2, 0, 2, 0},
      {"T.4 2-D filled", 2, 0x1, 2, 0},
      {"T.6", 3, 0, 3, 0},
  };
  for (const Image& image : adversarialImages())
    for (const Pairing& p : pairings)
      for (int bitOrder : {0, 1}) {
        const Bytes coded = encode(p.encoderMode, bitOrder, p.encoderOptions, image.width, image.rows);
        ASSERT_FALSE(coded.empty());
        const CCITTTest::Decoded back =
            CCITTTest::decode(p.decoderMode, bitOrder, p.decoderOptions, image.width, coded, image.height);
        EXPECT_EQ(back.error, "") << image.name << " " << p.name << " bit order " << bitOrder;
        EXPECT_EQ(back.rows, image.rows) << image.name << " " << p.name << " bit order " << bitOrder;
      }
}

// Every cut of a valid block ends in rows or one of the four messages.
TEST(CCITTRoundTrip, CutBlocksEndInRowsOrAMessage) {
  const Image image = makeImage("cut", 33, 5, [](int x, int y) { return ((x * 7 + y * 3) % 5) < 2; });
  for (int mode = 0; mode < 4; ++mode) {
    const Bytes coded = encode(mode, 1, mode == 0 ? 0x1000 : 0, image.width, image.rows);
    for (std::size_t cut = 0; cut < coded.size(); ++cut) {
      const Bytes part(coded.begin(), coded.begin() + static_cast<std::ptrdiff_t>(cut));
      const CCITTTest::Decoded got = CCITTTest::decode(mode, 1, 0, image.width, part, image.height);
      if (!got.error.empty()) {
        EXPECT_TRUE(CCITTTest::isDecoderMessage(got.error)) << got.error;
      }
    }
  }
}

}  // namespace
