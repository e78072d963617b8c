/*
 * Checks the fill and copy routines for runs of equally sized pixels against buffers built with
 * memcpy. Each run is placed at several byte offsets and lengths, and whole buffers are compared,
 * so a wrong pixel and a write outside the run both show up.
 */
#include "runtime/blit/PixelRuns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Fills of pixels whose bytes all differ, at every byte offset of the
// destination, against a pixel-by-pixel model; the bytes around stay.
TEST(PixelRuns, FillsRepeatThePixelAtAnyAlignment) {
  // The lambdas give the four fills one signature; each cast keeps only the low bytes that its
  // pixel size needs.
  struct Fill {
    int size;
    void (*fill)(void*, std::uint64_t, int);
  };
  const Fill fills[] = {
      {1, [](void* d, std::uint64_t v, int n) { fillPixels8(d, static_cast<std::uint8_t>(v), n); }},
      {2, [](void* d, std::uint64_t v, int n) { fillPixels16(d, static_cast<std::uint16_t>(v), n); }},
      {4, [](void* d, std::uint64_t v, int n) { fillPixels32(d, static_cast<std::uint32_t>(v), n); }},
      {8, [](void* d, std::uint64_t v, int n) { fillPixels64(d, v, n); }},
  };
  const std::uint64_t value = 0x8877665544332211ull;
  for (const Fill& f : fills) {
    for (int offset = 0; offset < 8; ++offset) {
      for (int count : {0, 1, 2, 3, 5, 8, 9, 16, 17, 33, 100}) {
        // Eight spare bytes follow the run and offset bytes precede it, all 0xEE, to reveal stray
        // writes.
        Bytes buffer(offset + count * f.size + 8, 0xEE);
        Bytes expected = buffer;
        for (int p = 0; p < count; ++p) {
          std::memcpy(expected.data() + offset + p * f.size, &value, f.size);
        }
        f.fill(buffer.data() + offset, value, count);
        ASSERT_EQ(buffer, expected) << f.size << "-byte pixels, offset " << offset << ", count "
                                    << count;
      }
    }
  }
  Bytes untouched(8, 1);
  // A negative count has to write nothing, just like 0.
  fillPixels32(untouched.data(), 0, -3);
  EXPECT_EQ(untouched, Bytes(8, 1));
}

TEST(PixelRuns, CopiesMoveWholePixels) {
  // 160 bytes cover the longest copy, 33 four-byte pixels or 132 bytes. The values 1 to 160 are
  // never 0, so they stand out from the cleared destinations.
  Bytes src(4 * 40);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i + 1);
  for (int count : {0, 1, 7, 8, 9, 33}) {
    for (int offset : {0, 1, 5}) {
      Bytes d8(offset + count + 4, 0), d16(offset + 2 * count + 4, 0), d32(offset + 4 * count + 4, 0);
      copyPixels8(d8.data() + offset, src.data(), count);
      copyPixels16(d16.data() + offset, src.data(), count);
      copyPixels32(d32.data() + offset, src.data(), count);
      for (auto [dst, size] : {std::pair{&d8, 1}, {&d16, 2}, {&d32, 4}}) {
        Bytes expected(dst->size(), 0);
        std::memcpy(expected.data() + offset, src.data(), static_cast<std::size_t>(count) * size);
        ASSERT_EQ(*dst, expected) << size << "-byte pixels, count " << count;
      }
    }
  }
}

}  // namespace
