/*
 * Checks that initCpuFlags settles flags holding 2, the unknown state, and leaves those already at
 * 1 alone. CpuFlagsOverride forces the starting values and restores the old ones when a test ends.
 */
#include "runtime/blit/CpuFlags.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/blit/CpuFlagsOverride.h"

TEST(CpuFlags, InitSettlesUnknownFlagsFromTheProcessor) {
  CpuFlagsOverride unknown(2, 2, 2);
  initCpuFlags();
  const CpuInformation& info = cpuInformation();
  EXPECT_GE(info.processorCount, 1);
#if defined(__x86_64__)
  // Every x86-64 processor has MMX, SSE and SSE2, and Linux lets them run.
  ASSERT_TRUE(info.identified);
  EXPECT_EQ(noMmx, 0);
  EXPECT_EQ(noSse, 0);
  EXPECT_EQ(noSse2, 0);
  EXPECT_EQ(info.processorFeatures & 7u, 7u);
  EXPECT_EQ(info.systemFeatures & CpuFeature3DNow, 0u);
  EXPECT_EQ(std::strlen(info.vendor), 12u);
#else
  EXPECT_EQ(noMmx, 1);
  EXPECT_EQ(noSse, 1);
  EXPECT_EQ(noSse2, 1);
#endif
}

TEST(CpuFlags, InitKeepsFlagsAlreadyKnown) {
  CpuFlagsOverride forced(1, 2, 1);
  initCpuFlags();
  EXPECT_EQ(noMmx, 1);
  EXPECT_EQ(noSse2, 1);
  EXPECT_NE(noSse, 2);
  // With no flag left at 2, a second call has nothing to settle.
  initCpuFlags();
  EXPECT_EQ(noMmx, 1);
}
