// The fax decoder on hand-made code sequences: the documented rows, the
// failures and their messages, and hostile input that must end in a message.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codecs/common/CCITTDecoder.h"
#include "codecs/common/CCITTTestSupport.h"
#include "oxel/Exceptions.h"

namespace {

using CCITTTest::bits;
using CCITTTest::Bytes;
using CCITTTest::decode;

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

struct DecodeCase {
  const char* name;
  int mode, bitOrder, options, width, rows;
  Bytes block;
  Bytes expectedRows;        // when no error is expected
  const char* expectedError;  // nullptr: rows expected
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeCases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeCases, RowsOrMessage) {
  const DecodeCase& c = GetParam();
  const CCITTTest::Decoded got = decode(c.mode, c.bitOrder, c.options, c.width, c.block, c.rows);
  if (c.expectedError == nullptr) {
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(got.rows, c.expectedRows);
  } else {
    EXPECT_EQ(got.error, c.expectedError);
  }
}

// Codes used below: white 2 0111, white 3 1000, white 6 1110, white 0
// 00110101, black 0 0000110111, black 1 010, black 2 11, white make-up 64
// 11011, V0 1, VL3 0000010, H 001, EOL 000000000001.
INSTANTIATE_TEST_SUITE_P(
    Fax, DecodeCases,
    ::testing::Values(
        DecodeCase{"T6WhiteRowMsbFirst", 3, 1, 0, 8, 1, {0x80, 0x08, 0x00, 0x80}, {0x00}, nullptr},
        DecodeCase{"T6WhiteRowLsbFirst", 3, 0, 0, 8, 1, {0x01, 0x10, 0x00, 0x01}, {0x00}, nullptr},
        DecodeCase{"T6EndOfBlockWhereARowIsExpected", 3, 1, 0, 8, 2, {0x80, 0x08, 0x00, 0x80}, {},
                   "BadLength: (x 0) : 8"},
        DecodeCase{"EmptyStream", 3, 1, 0, 8, 1, {}, {}, "PrematureEOF:: 0\n"},
        DecodeCase{"EmptyStreamOneDimensional", 0, 1, 0, 8, 1, {}, {}, "PrematureEOF:: 0\n"},
        DecodeCase{"RunsPastTheWidth", 0, 1, 0, 8, 1, bits("1110 10"), {},
                   "BadLength: (x 9) : 8"},
        DecodeCase{"MakeUpPastTheWidth", 0, 1, 0, 8, 1, bits("11011 0111"), {},
                   "BadLength: (x 64) : 8"},
        DecodeCase{"ZeroRunsForever", 0, 1, 0, 8, 1,
                   bits(repeated("00110101 0000110111 ", 40)),
                   {}, "BadLength: (x 0) : 8"},
        DecodeCase{"RowStartingBlack", 0, 1, 0, 4, 1, bits("00110101 11 0111"), {0xC0}, nullptr},
        DecodeCase{"InvalidWhiteCode", 0, 1, 0, 8, 1, bits("000000001 0000000"), {},
                   "Bad code word in WhiteTable at scanline (x 0)"},
        DecodeCase{"InvalidBlackCode", 0, 1, 0, 8, 1, bits("0111 000000001 0000"), {},
                   "Bad code word in BlackTable at scanline (x 2)"},
        DecodeCase{"VerticalBeforeA0", 3, 1, 0, 8, 1, bits("001 1110 010 0000010"), {},
                   "Bad code word in MainTable at scanline (x 7)"},
        DecodeCase{"VerticalPastTheWidth", 2, 1, 0, 8, 2,
                   bits("000000000001 1 10011 000000000001 0 0000011"), {},
                   "Bad code word in MainTable at scanline (x 0)"},
        DecodeCase{"Extension", 3, 1, 0, 8, 1, bits("0000001 111 0000"), {},
                   "Unsupported extentsion (x 0)"},
        DecodeCase{"BrokenEndOfLine", 3, 1, 0, 8, 1, bits("0000000 1000 0000"), {},
                   "Bad code word in EOL at scanline (x 0)"},
        DecodeCase{"EndOfBlockInsideARow", 3, 1, 0, 16, 1,
                   bits("001 1000 11 000000000001 000000000001"), {}, "BadLength: (x 5) : 16"},
        DecodeCase{"MissingEndOfLine", 1, 1, 0, 8, 1, {0xFF, 0xFF, 0xFF}, {},
                   "BadLength: (x 0) : 8"},
        DecodeCase{"EndOfLineThenDrySource", 1, 1, 0, 8, 1, bits("0000 0000 0000"), {},
                   "BadLength: (x 0) : 8"},
        // Fill bits before an end-of-line code are dropped.
        DecodeCase{"FillBeforeEndOfLine", 1, 1, 0, 3, 2,
                   bits("0000000 000000000001 1000 000000000001 00110101 11 000111"),
                   {0x00, 0xC0}, nullptr},
        // Mode 2: a one-dimensional row (tag 1), then a two-dimensional one
        // (tag 0) taking the black pixels of the row above with V0 V0.
        DecodeCase{"TaggedRows", 2, 1, 0, 8, 2,
                   bits("000000000001 1 0111 11 1011 000000000001 0 1 1 1"), {0x30, 0x30},
                   nullptr},
        // An end-of-line code inside a one-dimensional row ends it short.
        DecodeCase{"EndOfLineInsideARow", 1, 1, 0, 8, 1,
                   bits("000000000001 0111 000000000001"), {}, "BadLength: (x 2) : 8"},
        // Mode 0 alignment: the bits after the first row up to the byte (0x10)
        // or the 16-bit boundary (0x100) are skipped; 0x10 wins over 0x100.
        DecodeCase{"ByteAligned", 0, 1, 0x10, 2, 2, bits("0111 1111 00110101 11"), {0x00, 0xC0},
                   nullptr},
        DecodeCase{"ByteAlignedWinsOverWord", 0, 1, 0x110, 2, 2, bits("0111 1111 00110101 11"),
                   {0x00, 0xC0}, nullptr},
        DecodeCase{"WordAligned", 0, 1, 0x100, 2, 2,
                   bits("0111 1111 11111111 00110101 11"), {0x00, 0xC0}, nullptr},
        DecodeCase{"NotAligned", 0, 1, 0, 2, 2, bits("0111 00110101 11"), {0x00, 0xC0},
                   nullptr}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(CCITTDecoder, FailuresAreRootExceptions) {
  std::unique_ptr<CCITTDecoder> decoder(createCCITTDecoder());
  decoder->init(3, 1, 0, 8);
  std::uint8_t row[1];
  try {
    decoder->decodeBlock(nullptr, 0, row, 1);
    FAIL() << "no exception";
  } catch (Oxel::OXELException* e) {
    Oxel::CaughtException owned(e);
    EXPECT_EQ(Oxel::exceptionCode(*owned), -1);
  }
}

TEST(CCITTDecoder, InitRejectsWidthBelowOne) {
  for (int width : {0, -1}) {
    std::unique_ptr<CCITTDecoder> decoder(createCCITTDecoder());
    EXPECT_THROW(
        {
          try {
            decoder->init(3, 1, 0, width);
          } catch (Oxel::OXELException* e) {
            Oxel::CaughtException owned(e);
            throw;
          }
        },
        Oxel::OXELException*);
  }
}

TEST(CCITTDecoder, NoRowsAskedIsTrue) {
  std::unique_ptr<CCITTDecoder> decoder(createCCITTDecoder());
  decoder->init(3, 1, 0, 8);
  std::uint8_t row[1] = {0x5A};
  EXPECT_TRUE(decoder->decodeBlock(nullptr, 0, row, 0));
  EXPECT_TRUE(decoder->decodeRow(row, -3));
  EXPECT_EQ(row[0], 0x5A);
}

// The reserve and the end-of-line flag carry over between decodeRow calls:
// one start per strip, rows asked for one at a time.
TEST(CCITTDecoder, RowByRowKeepsTheBitsBetweenCalls) {
  const Bytes block = bits("000000000001 1 0111 11 1011 000000000001 0 1 1 1 000000000001 1 10011");
  const CCITTTest::Decoded got = CCITTTest::decodeRowByRow(2, 1, 0, 8, block, 3);
  EXPECT_EQ(got.error, "");
  EXPECT_EQ(got.rows, (Bytes{0x30, 0x30, 0x00}));
}

TEST(DecodeBlockStream, OpensOnceForReadingOnly) {
  const std::uint8_t block[3] = {1, 2, 3};
  DecodeBlockStream stream(block, 3);
  std::uint8_t out[4] = {};
  int delivered = -1;
  stream.read(1, out, &delivered);
  EXPECT_EQ(delivered, 0);  // not open
  EXPECT_FALSE(stream.rewind());
  EXPECT_FALSE(stream.open(Oxel::DataStreamModeWrite));
  EXPECT_TRUE(stream.open(Oxel::DataStreamModeRead));
  EXPECT_FALSE(stream.open(Oxel::DataStreamModeRead));
  EXPECT_FALSE(stream.write(1, block));
  stream.read(-1, out, &delivered);
  EXPECT_EQ(delivered, 0);
  stream.read(1, nullptr, &delivered);
  EXPECT_EQ(delivered, 0);
  stream.read(2, out, &delivered);
  EXPECT_EQ(delivered, 2);
  stream.read(4, out, &delivered);
  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(out[0], 3);
  EXPECT_TRUE(stream.rewind());
  stream.read(4, out, &delivered);
  EXPECT_EQ(delivered, 3);
  stream.close();
  stream.read(1, out, &delivered);
  EXPECT_EQ(delivered, 0);
}

// Random bytes in every mode, bit order and alignment: each decode ends in
// rows or one of the four messages, never anything else.
TEST(CCITTDecoder, RandomInputEndsInRowsOrAMessage) {
  std::mt19937 random(29);
  for (int trial = 0; trial < 3000; ++trial) {
    const int mode = trial % 4;
    const int width = 1 + static_cast<int>(random() % 80);
    Bytes block(random() % 64);
    for (auto& b : block) b = static_cast<std::uint8_t>(random() & (trial % 3 == 0 ? 0x11 : 0xFF));
    const int options = trial % 5 == 0 ? 0x10 : trial % 5 == 1 ? 0x100 : 0;
    const CCITTTest::Decoded got = decode(mode, trial & 1, options, width, block, 4);
    if (!got.error.empty()) {
      EXPECT_TRUE(CCITTTest::isDecoderMessage(got.error)) << got.error;
    }
  }
}

}  // namespace
