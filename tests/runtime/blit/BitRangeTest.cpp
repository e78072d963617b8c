/*
 * Tests the bit-row primitives that count a run of equal bits, fill a range, and copy or OR bits
 * between rows at unrelated offsets. Rows are built as one value per bit, packed into bytes for
 * the call, and compared with fixed bytes or with the same operation done bit by bit.
 */
#include "runtime/blit/BitRange.h"

#include <gtest/gtest.h>

#include "runtime/blit/OneBitModel.h"

namespace {

TEST(BitRange, CountEqualBitsAcrossBytesAndWords) {
  for (int run : {1, 7, 8, 31, 32, 33, 100}) {
    for (int start : {0, 3, 7, 13}) {
      for (int bit : {0, 1}) {
        // The run is surrounded by opposite bits, and the five after it make it end at a colour
        // change before the limit.
        Bits bits(start + run + 5, bit ^ 1);
        for (int i = 0; i < run; ++i) bits[start + i] = bit;
        const Bytes row = pack(bits);
        int position = start, found = -1;
        EXPECT_EQ(countEqualBits(row.data(), position, found, static_cast<int>(bits.size())), run)
            << "run " << run << " at " << start;
        EXPECT_EQ(position, start + run);
        EXPECT_EQ(found, bit);
        // A limit inside the run ends it there; the row then holds only
        // the bytes up to the limit.
        const int limit = start + run / 2 + 1;
        // For start 3 and run 8 the limit is 8, so one byte is kept and the count must be 5.
        const Bytes clipped(row.begin(), row.begin() + (limit + 7) / 8);
        position = start;
        EXPECT_EQ(countEqualBits(clipped.data(), position, found, limit), limit - start);
      }
    }
  }
  const Bytes row = {0xF0};
  // Starting at the limit counts nothing and must leave the caller's bit value alone.
  int position = 8, bit = 7;
  EXPECT_EQ(countEqualBits(row.data(), position, bit, 8), 0);
  EXPECT_EQ(bit, 7);
}

TEST(BitRange, SetBitRangeMasksPartialBytes) {
  struct Case {
    int value, start, count;
    Bytes before, after;
  };
  // Bit 0 is the top bit of the first byte: three bits from 2 give 0x38, and four bits from 6
  // straddle two bytes as 0x03 and 0xC0.
  const Case cases[] = {
      {1, 2, 3, {0x00, 0x00}, {0x38, 0x00}},       {0, 2, 3, {0xFF, 0xFF}, {0xC7, 0xFF}},
      {1, 6, 4, {0x00, 0x00}, {0x03, 0xC0}},       {1, 0, 16, {0x00, 0x00}, {0xFF, 0xFF}},
      {0, 3, 13, {0xFF, 0xFF}, {0xE0, 0x00}},      {1, 5, 0, {0x00, 0x00}, {0x00, 0x00}},
      {1, 4, 20, {0, 0, 0, 0}, {0x0F, 0xFF, 0xFF, 0x00}},
  };
  for (const Case& c : cases) {
    Bytes row = c.before;
    setBitRange(row.data(), c.value, c.start, c.count);
    EXPECT_EQ(row, c.after) << c.value << " from " << c.start << " for " << c.count;
  }
}

// Every pair of bit offsets within a byte, against the bit model.
TEST(BitRange, CopyAndOrBitsAtAllOffsets) {
  std::mt19937 random(21);
  for (int s = 0; s < 8; ++s) {
    for (int d = 0; d < 8; ++d) {
      for (int count : {1, 5, 8, 13, 64, 77}) {
        const Bits source = randomRuns(random, s + count);
        const Bits target = randomRuns(random, d + count);
        const Bytes src = pack(source);
        Bytes copied = pack(target), ored = pack(target);
        copyBits(copied.data(), d, src.data(), s, count);
        orBits(ored.data(), d, src.data(), s, count);
        // Only bits d to d + count - 1 change in the model, so the d bits before them must survive
        // in the packed row.
        Bits expectCopy = target, expectOr = target;
        for (int i = 0; i < count; ++i) {
          expectCopy[d + i] = source[s + i];
          expectOr[d + i] |= source[s + i];
        }
        ASSERT_EQ(unpack(copied, target.size()), expectCopy) << s << "/" << d << " x" << count;
        ASSERT_EQ(unpack(ored, target.size()), expectOr) << s << "/" << d << " x" << count;
      }
    }
  }
}

}  // namespace
