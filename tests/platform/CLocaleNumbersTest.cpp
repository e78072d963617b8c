#include "platform/CLocaleNumbers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

TEST(CLocaleNumbers, FixedFormatMatchesPrintf) {
  for (double v : {0.0, 2.0, -3.0, 1000.0, 4701.5, 1.0 / 3.0, -0.000000000000005, 123456789.123456789,
                   1e20, -2.5e-7}) {
    char expected[128];
    std::snprintf(expected, sizeof expected, "%37.14lf", v);
    EXPECT_EQ(Platform::formatFixed(v, 37, 14), expected) << v;
  }
}

TEST(CLocaleNumbers, ScanSkipsWhiteSpaceAndStopsAfterTheNumber) {
  double d = 0;
  const char* end = nullptr;
  const char* text = " \t\n-12.5e1,rest";
  ASSERT_TRUE(Platform::scanDouble(text, d, &end));
  EXPECT_EQ(d, -125.0);
  EXPECT_EQ(*end, ',');
  EXPECT_FALSE(Platform::scanDouble("  x1", d, &end));
  EXPECT_FALSE(Platform::scanDouble("", d, &end));

  std::int64_t n = 0;
  ASSERT_TRUE(Platform::scanLong(" +42.7", n, &end));
  EXPECT_EQ(n, 42);
  EXPECT_EQ(*end, '.');
  ASSERT_TRUE(Platform::scanLong("-99999999999999999999999", n, &end));
  EXPECT_EQ(n, INT64_MIN);
  EXPECT_FALSE(Platform::scanLong("-", n, &end));
}
