/*
 * Checks the row shearers, which move a fraction of each pixel into its neighbour by table lookup,
 * and the work buffers they lend. Hand-computed rows fix the arithmetic of the plain shearers;
 * then the MMX and SSE2 variants must give the same bytes for many widths, alignments and
 * overlapping buffers. Shearing by columns differs in that each column has its own table and
 * source row, and its carry passes from one output row to the next.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "runtime/blit/EightBitShearers.h"
#include "runtime/blit/ThirtyTwoBitShearers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Table = std::vector<std::uint8_t>;

// The blend table of a fraction: t[v] = trunc(v * f).
Table blendTable(double f) {
  Table t(256);
  // Truncation with f below 1 keeps t[v] at or below v, so v - t[v] cannot go negative.
  for (int v = 0; v < 256; ++v) t[v] = static_cast<std::uint8_t>(static_cast<int>(v * f));
  return t;
}

TEST(RowShearer, CarriesFromTheRightByte) {
  const Table half = blendTable(0.5);
  const Bytes src = {10, 20, 30};
  Bytes dst(3);
  // Each byte keeps v - t[v] and gains the share of the byte to its right: 10 - 5 + 10 = 15, 20 -
  // 10 + 15 = 25. The last byte has no right neighbour and gains nothing: 30 - 15 = 15.
  EightBitRowShearer(3).shearRow(dst.data(), src.data(), half.data());
  EXPECT_EQ(dst, (Bytes{15, 25, 15}));
}

TEST(RowShearer, ThirtyTwoBitCarriesPerChannel) {
  const Table half = blendTable(0.5);
  const Bytes src = {10, 20, 30, 40, 100, 120, 140, 160};
  Bytes dst(8);
  // The width is given in bytes, 8 for two pixels. The carry comes from the same channel of the
  // next pixel, four bytes on.
  ThirtyTwoBitRowShearer(8).shearRow(dst.data(), src.data(), half.data());
  EXPECT_EQ(dst, (Bytes{5 + 50, 10 + 60, 15 + 70, 20 + 80, 50, 60, 70, 80}));
}

TEST(RowShearer, ColumnsBlendWithTheirOwnTablesAndCarries) {
  // Two columns of one row, f = 0.5 and f = 0.25.
  Table tables = blendTable(0.5);
  const Table quarter = blendTable(0.25);
  // Tables lie one after another, 256 bytes per column.
  tables.insert(tables.end(), quarter.begin(), quarter.end());
  const Bytes row = {100, 100};
  const std::uint8_t* rows[] = {row.data()};
  const int rowIndex[] = {0, 0};
  Bytes carries = {7, 9}, dst(2);
  // The incoming carry is added and replaced by the share taken out now: column 0 gives 100 - 50 +
  // 7 = 57 and leaves 50 for the next row.
  EightBitRowShearer(2).shearRowByColumns(dst.data(), rows, rowIndex, tables.data(),
                                          carries.data());
  EXPECT_EQ(dst, (Bytes{100 - 50 + 7, 100 - 25 + 9}));
  EXPECT_EQ(carries, (Bytes{50, 25}));
}

// The three variants of one pixel size, made directly so that the machine's
// CPU flags do not matter.
struct Variants {
  const char* name;
  int bytesPerPixel;
  std::unique_ptr<Oxel::RowShearer> (*make)(int variant, int width);
};

// Any variant other than 0 and 1 makes the SSE2 shearer; callers use 0 to 2, in the order that the
// results arrays are indexed.
template <typename Plain, typename Mmx, typename Sse2>
std::unique_ptr<Oxel::RowShearer> makeVariant(int variant, int width) {
  switch (variant) {
    case 0: return std::make_unique<Plain>(width);
    case 1: return std::make_unique<Mmx>(width);
    default: return std::make_unique<Sse2>(width);
  }
}

#if OXEL_BLIT_X86
const Variants families[] = {
    {"8-bit", 1, makeVariant<EightBitRowShearer, EightBitRowMMXShearer, EightBitRowSSE2Shearer>},
    {"32-bit", 4,
     makeVariant<ThirtyTwoBitRowShearer, ThirtyTwoBitRowMMXShearer, ThirtyTwoBitRowSSE2Shearer>},
};
#else
// Only the plain shearers exist here.
const Variants families[] = {
    {"8-bit", 1, makeVariant<EightBitRowShearer, EightBitRowShearer, EightBitRowShearer>},
    {"32-bit", 4,
     makeVariant<ThirtyTwoBitRowShearer, ThirtyTwoBitRowShearer, ThirtyTwoBitRowShearer>},
};
#endif

// Widths at and next to 8, 16, 256 and 1024 reach the leftover pixels after whole blocks. 1024
// one-byte pixels and 256 four-byte pixels are both 1024 bytes, the limit of the plain 8-bit
// shearer's inline buffer.
const int widthsInPixels[] = {1, 7, 8, 15, 16, 17, 255, 256, 257, 1023, 1024, 1025, 4099};

Bytes randomBytes(std::mt19937& random, std::size_t n) {
  Bytes b(n);
  for (auto& v : b) v = static_cast<std::uint8_t>(random());
  return b;
}

// The fraction is at least 0 and below 1, as the blend tables need.
double randomFraction(std::mt19937& random) {
  return std::uniform_real_distribution<double>(0.0, 1.0)(random);
}

TEST(RowShearer, VariantsAgreeOnSeparateRows) {
  std::mt19937 random(11);
  for (const Variants& family : families) {
    for (int pixels : widthsInPixels) {
      const int width = pixels * family.bytesPerPixel;
      const Table t = blendTable(randomFraction(random));
      // Exactly sized buffers, the source one byte off any alignment.
      const Bytes source = randomBytes(random, width + 1);
      Bytes results[3];
      for (int v = 0; v < 3; ++v) {
        results[v].assign(width, 0);
        family.make(v, width)->shearRow(results[v].data(), source.data() + 1, t.data());
      }
      ASSERT_EQ(results[1], results[0]) << family.name << " MMX, width " << width;
      ASSERT_EQ(results[2], results[0]) << family.name << " SSE2, width " << width;
    }
  }
}

// The call the horizontal shears make: the row moves right by c within its
// own buffer, which is exactly width + c bytes long.
TEST(RowShearer, VariantsAgreeInPlaceAndUnaligned) {
  std::mt19937 random(12);
  const int shifts[] = {0, 1, 3, 4, 5, 8, 15, 16, 17, 40};
  for (const Variants& family : families) {
    for (int pixels : widthsInPixels) {
      const int width = pixels * family.bytesPerPixel;
      for (int c : shifts) {
        const Table t = blendTable(randomFraction(random));
        const int start = static_cast<int>(random() % 16);
        // Up to 15 bytes precede the row to vary its alignment. The c bytes behind it are the room
        // it moves into, with none to spare.
        const Bytes original = randomBytes(random, start + width + c);
        Bytes results[3];
        for (int v = 0; v < 3; ++v) {
          results[v] = original;
          std::uint8_t* row = results[v].data() + start;
          // Source and destination overlap. With c = 1, a plain left-to-right pass would overwrite
          // row[1] before reading it as a source byte, so the order of reads and writes matters
          // here.
          family.make(v, width)->shearRow(row + c, row, t.data());
        }
        ASSERT_EQ(results[1], results[0]) << family.name << " MMX, width " << width << ", c " << c;
        ASSERT_EQ(results[2], results[0]) << family.name << " SSE2, width " << width << ", c " << c;
        // Against the plain shear of a copy of the row.
        Bytes expected = original;
        family.make(0, width)->shearRow(expected.data() + start + c, original.data() + start,
                                        t.data());
        // The whole buffer is compared, so the bytes before the row and its first c bytes, which
        // the move does not write, must be unchanged.
        ASSERT_EQ(results[0], expected) << family.name << " width " << width << ", c " << c;
      }
    }
  }
}

TEST(RowShearer, VariantsAgreeByColumns) {
  std::mt19937 random(13);
  constexpr int windowRows = 5;
  for (const Variants& family : families) {
    for (int pixels : widthsInPixels) {
      const int width = pixels * family.bytesPerPixel;
      Bytes window[windowRows];
      const std::uint8_t* rows[windowRows];
      for (int r = 0; r < windowRows; ++r) {
        window[r] = randomBytes(random, width);
        rows[r] = window[r].data();
      }
      std::vector<int> rowIndex(pixels);
      Bytes tables;
      for (int x = 0; x < pixels; ++x) {
        rowIndex[x] = static_cast<int>(random() % windowRows);
        const Table t = blendTable(randomFraction(random));
        tables.insert(tables.end(), t.begin(), t.end());
      }
      // Carries start as a column's share of a fill byte.
      Bytes startCarries(width);
      for (int k = 0; k < width; ++k) {
        // Byte k belongs to column k / bytesPerPixel, so byte 6 of a 32-bit row uses the table at
        // 256. Taking carries from that table keeps sums within a byte: v - t[v] is at most 255 -
        // t[255], and a carry is at most t[255]. Arbitrary carries could pass 255, where wrapping
        // and saturating additions differ.
        startCarries[k] = tables[256 * (k / family.bytesPerPixel) + (random() & 0xFF)];
      }
      Bytes dst[3], carries[3];
      for (int v = 0; v < 3; ++v) {
        auto shearer = family.make(v, width);
        carries[v] = startCarries;
        dst[v].assign(width, 0);
        // Three output rows in a row, the carries running on.
        for (int step = 0; step < 3; ++step) {
          // dst is overwritten at each step, so only the third row is compared; the earlier ones
          // count through the carries they leave.
          shearer->shearRowByColumns(dst[v].data(), rows, rowIndex.data(), tables.data(),
                                     carries[v].data());
          for (int x = 0; x < pixels; ++x) rowIndex[x] = (rowIndex[x] + 1) % windowRows;
        }
        // Undoes the three steps, as 3 + (5 - 3) is a full turn of the window, so each variant
        // starts from the same row indexes.
        for (int x = 0; x < pixels; ++x) rowIndex[x] = (rowIndex[x] + windowRows - 3) % windowRows;
      }
      for (int v = 1; v < 3; ++v) {
        ASSERT_EQ(dst[v], dst[0]) << family.name << " variant " << v << ", width " << width;
        ASSERT_EQ(carries[v], carries[0]) << family.name << " variant " << v << ", width " << width;
      }
    }
  }
}

// Tells an inline buffer from a heap block by testing whether p falls within the object's own
// bytes, end excluded.
bool isInside(const void* p, const void* object, std::size_t size) {
  const auto* b = static_cast<const std::uint8_t*>(object);
  const auto* q = static_cast<const std::uint8_t*>(p);
  return q >= b && q < b + size;
}

TEST(RowShearer, PlainEightBitLendsItsInlineBufferUpTo1024Bytes) {
  EightBitRowShearer narrow(1024);
  void* first = narrow.allocateWorkBuffer(1024);
  EXPECT_TRUE(isInside(first, &narrow, sizeof narrow));
  // While it is out, and for requests larger than it, the heap serves.
  void* second = narrow.allocateWorkBuffer(16);
  EXPECT_FALSE(isInside(second, &narrow, sizeof narrow));
  void* large = narrow.allocateWorkBuffer(2000);
  EXPECT_FALSE(isInside(large, &narrow, sizeof narrow));
  narrow.releaseWorkBuffer(first);
  narrow.releaseWorkBuffer(second);
  narrow.releaseWorkBuffer(large);
  // Once released, the inline buffer is lent again, at the same address.
  void* again = narrow.allocateWorkBuffer(100);
  EXPECT_EQ(again, first);
  narrow.releaseWorkBuffer(again);

  // The width given at construction counts too: at 1025 even a request for 100 bytes goes to the
  // heap.
  EightBitRowShearer wide(1025);
  void* block = wide.allocateWorkBuffer(100);
  EXPECT_FALSE(isInside(block, &wide, sizeof wide));
  wide.releaseWorkBuffer(block);
}

TEST(RowShearer, WorkBuffersOfTheOthers) {
  for (const Variants& family : families) {
    for (int v = 0; v < 3; ++v) {
      auto shearer = family.make(v, 4096);
      for (int bytes : {0, 1, 17, 4096}) {
        void* block = shearer->allocateWorkBuffer(bytes);
        ASSERT_NE(block, nullptr);
        // OXEL_BLIT_X86 is used as a value here, so it must be defined as a number on every
        // platform. Only the SSE2 variant has to return 16-byte aligned blocks.
        if (OXEL_BLIT_X86 && v == 2) {
          EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << family.name;
        }
        // This also runs for a request of 0 bytes, so even that block must have one writable byte.
        static_cast<std::uint8_t*>(block)[0] = 1;
        shearer->releaseWorkBuffer(block);
      }
      // A negative size yields null, and there is nothing to release.
      EXPECT_EQ(shearer->allocateWorkBuffer(-1), nullptr);
    }
  }
}

}  // namespace
