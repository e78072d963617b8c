/*
 * Tests the large-copy routine from two sides: the copy loops themselves, driven directly by path,
 * and the rule that picks a path from the size and the CPU flags. The loops run over small sizes
 * and mixed alignments and are compared with memcpy. Copies through the public entry point are
 * then checked under several flag settings.
 */
#include "runtime/blit/FastCopy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "runtime/blit/CpuFlagsOverride.h"

namespace {

struct Flags {
  std::int32_t mmxOff, sseOff, sse2Off;
};

class FastCopyLoops : public ::testing::TestWithParam<FastCopyPath> {};

// Each loop copies sizes 0 to 300 at every pair of 8-byte alignments, and
// 1 MiB at a few, into a buffer guarded on both sides.
TEST_P(FastCopyLoops, MatchEveryAlignment) {
  const FastCopyPath path = GetParam();
  std::mt19937 random(7);
  std::vector<std::uint8_t> src(320 + 16), dst(320 + 32), expected;
  for (auto& b : src) b = static_cast<std::uint8_t>(random());
  for (std::uint32_t bytes = 0; bytes <= 300; ++bytes) {
    for (int s = 0; s < 8; ++s) {
      for (int d = 0; d < 8; ++d) {
        // Comparing the whole buffer with a memcpy into an identical one also catches stray
        // writes. At most 8 + 7 + 300 = 315 of the 352 bytes are reached, so guard bytes remain on
        // both sides.
        std::fill(dst.begin(), dst.end(), 0xA5);
        expected = dst;
        std::memcpy(expected.data() + 8 + d, src.data() + s, bytes);
        copyByPath(path, dst.data() + 8 + d, src.data() + s, bytes);
        ASSERT_EQ(dst, expected) << bytes << " bytes, offsets " << s << "/" << d;
      }
    }
  }
  // The shift binds tighter than the OR, so this is 1 MiB plus 16 bytes, enough for reading from
  // offset 5.
  std::vector<std::uint8_t> big(1 << 20 | 16), out(big.size() + 16);
  for (auto& b : big) b = static_cast<std::uint8_t>(random());
  for (int d : {0, 3, 8}) {
    std::fill(out.begin(), out.end(), 0);
    copyByPath(path, out.data() + d, big.data() + 5, 1 << 20);
    ASSERT_EQ(std::memcmp(out.data() + d, big.data() + 5, 1 << 20), 0);
    ASSERT_EQ(out[d + (1 << 20)], 0);
  }
}

INSTANTIATE_TEST_SUITE_P(AllLoops, FastCopyLoops,
                         ::testing::Values(FastCopyPath::Plain, FastCopyPath::Streaming,
                                           FastCopyPath::Mmx));

// The choice made for a copy: a large copy goes through the loop its flags
// allow, and lands right.
TEST(FastCopy, LargeCopiesLandWhateverTheFlags) {
  std::vector<std::uint8_t> src(fastCopyThreshold + 13), dst(src.size() + 8, 0);
  // 131 is odd, so the pattern repeats only every 256 bytes and a slightly shifted copy would not
  // match.
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 131 + 7);
  for (Flags f : {Flags{0, 0, 0}, Flags{0, 1, 1}, Flags{1, 1, 1}}) {
    CpuFlagsOverride flags(f.mmxOff, f.sseOff, f.sse2Off);
    std::fill(dst.begin(), dst.end(), 0);
    fastCopy(dst.data() + 3, src.data() + 1, static_cast<std::uint32_t>(src.size() - 1));
    ASSERT_EQ(std::memcmp(dst.data() + 3, src.data() + 1, src.size() - 1), 0);
    ASSERT_EQ(dst[2], 0);
    // The copy fills indexes 3 to src.size() + 1, so this is the first byte after it and index 2
    // the last before it.
    ASSERT_EQ(dst[src.size() + 2], 0);
  }
}

TEST(FastCopy, PathFollowsThresholdAndFlags) {
  struct Case {
    Flags flags;
    std::uint32_t bytes;
    FastCopyPath path;
  };
  const FastCopyPath blockPath =
#if defined(__x86_64__)
      FastCopyPath::Streaming;
#else
      FastCopyPath::Plain;
#endif
  const FastCopyPath wordPath =
#if defined(__x86_64__)
      FastCopyPath::Mmx;
#else
      FastCopyPath::Plain;
#endif
  // The threshold itself already counts as large. 0xFFFFFFFF checks that the size is compared
  // unsigned, since as a signed value it would be -1 and look small. Flags at 2 give the plain
  // loop, just like disabled ones.
  const Case cases[] = {
      {{0, 0, 0}, 1024, FastCopyPath::Plain},
      {{0, 0, 0}, fastCopyThreshold - 1, FastCopyPath::Plain},
      {{0, 0, 0}, fastCopyThreshold, blockPath},
      {{0, 0, 0}, 0xFFFFFFFF, blockPath},
      {{0, 1, 1}, fastCopyThreshold, wordPath},
      {{0, 1, 1}, fastCopyThreshold - 1, FastCopyPath::Plain},
      {{1, 1, 1}, fastCopyThreshold, FastCopyPath::Plain},
      {{2, 2, 2}, fastCopyThreshold, FastCopyPath::Plain},
  };
  for (const Case& c : cases) {
    CpuFlagsOverride flags(c.flags.mmxOff, c.flags.sseOff, c.flags.sse2Off);
    EXPECT_EQ(fastCopyPath(c.bytes), c.path) << c.bytes;
  }
}

}  // namespace
