/*
 * Tests the walk that reverses the bytes of a record's multi-byte values as a layout text directs.
 * In the text a letter names a value, and a count may stand before a letter or a parenthesised
 * group. The walk moves the caller's cursor and returns where it stopped in the text, or null for
 * a bad text. The record-level call picks the layout by number and reports whether the record was
 * long enough for it.
 */
#include "codecs/native/georef/RecordLayouts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "codecs/native/georef/RasterHeaderRecord.h"

namespace {

TEST(RecordLayouts, EveryLayoutCoversExactlyItsRecord) {
  const struct {
    int entry;
    std::size_t bytes;
  } cases[] = {{2, 208}, {3, 1032}, {4, 200}, {5, 168},  {6, 256},  {8, 208}, {10, 208},
               {12, 258}, {13, 1028}, {14, 264}, {15, 88}, {18, 256}, {19, 770}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> record(c.bytes + 8, 0);
    std::uint8_t* cursor = record.data();
    const char* stop = swapByLayout(recordLayouts[c.entry], cursor, record.data() + c.bytes);
    ASSERT_NE(stop, nullptr) << c.entry;
    // Reaching the text's NUL with the cursor at the record's end shows that both finish together,
    // with no value missing or left over.
    EXPECT_EQ(*stop, '\0') << c.entry;
    EXPECT_EQ(cursor - record.data(), static_cast<std::ptrdiff_t>(c.bytes)) << c.entry;
    // One byte less and the walk stops at the record's end instead of passing it.
    EXPECT_FALSE(swapRecordByLayout(record.data(), c.bytes - 1, c.entry)) << c.entry;
  }
  for (int empty : {0, 1, 7, 9, 11, 16, 17}) EXPECT_STREQ(recordLayouts[empty], "");
}

TEST(RecordLayouts, HeaderRecordSwapReversesValuesAndLeavesBytesAlone) {
  RasterHeaderRecord r;
  r.rows = 300;
  r.columns = 200;
  r.georeference.originX = 1000.0;
  r.georeference.resolution = 2.0;
  r.georeference.quarterTurns = -1;
  // The georeference starts at byte 8 of the record, so this value fills bytes 60 to 63. It is
  // stored as 04 03 02 01 and reads 01 02 03 04 after the swap.
  r.georeference.reserved52 = 0x01020304;
  std::uint8_t plain[RasterHeaderRecord::kBytes];
  r.encode(plain);
  plain[100] = 0xAB;  // in the reserved bytes, which are single bytes

  std::uint8_t big[RasterHeaderRecord::kBytes];
  std::memcpy(big, plain, sizeof big);
  ASSERT_TRUE(swapRecordByLayout(big, sizeof big, 2));
  EXPECT_EQ(big[4], 0x01);  // 300 = 0x012C, now big-endian
  EXPECT_EQ(big[5], 0x2C);
  EXPECT_EQ(big[8 + 52], 0x01);
  EXPECT_EQ(big[8 + 55], 0x04);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(big[8 + i], plain[15 - i]);
  EXPECT_EQ(big[100], 0xAB);

  // The swap is its own inverse, so a second pass has to restore the first bytes exactly.
  ASSERT_TRUE(swapRecordByLayout(big, sizeof big, 2));
  EXPECT_EQ(std::memcmp(big, plain, sizeof big), 0);
}

TEST(RecordLayouts, BadTextsAndNumbersAreHandled) {
  std::uint8_t record[16];
  std::iota(record, record + 16, 0);
  std::uint8_t* cursor = record;
  EXPECT_EQ(swapByLayout("sx", cursor, record + 16), nullptr);
  EXPECT_EQ(record[0], 1);  // the walk swapped the value before the bad letter
  cursor = record;
  EXPECT_EQ(swapByLayout("(s", cursor, record + 16), nullptr);

  cursor = record;
  const char* text = "2s)ll";
  const char* stop = swapByLayout(text, cursor, record + 16);
  // The result is neither null nor the text's end, so a caller that needs the whole text used must
  // check for both.
  EXPECT_EQ(stop, text + 2);  // stops at the closing parenthesis
  EXPECT_EQ(cursor, record + 4);

  cursor = record;
  // Each pass of the group takes 2 + 1 + 1 bytes, and two passes move the cursor by 8.
  EXPECT_NE(swapByLayout("2(s(c)c)", cursor, record + 16), nullptr);
  EXPECT_EQ(cursor, record + 8);
  cursor = record;
  // A count too large to hold is refused instead of wrapping to a small one.
  EXPECT_EQ(swapByLayout("99999999999999999999c", cursor, record + 16), nullptr);

  std::uint8_t copy[16];
  std::memcpy(copy, record, 16);
  // A number outside the table means nothing to swap: the call succeeds and the bytes stay as they
  // were.
  EXPECT_TRUE(swapRecordByLayout(record, 16, 20));
  EXPECT_TRUE(swapRecordByLayout(record, 16, -1));
  EXPECT_EQ(std::memcmp(copy, record, 16), 0);
}

}  // namespace
