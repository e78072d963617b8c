/*
 * Checks number formatting and scanning that must follow the C locale. Formatting is compared with
 * a standard stream over ordinary, tiny and huge values; scanning is checked for its value, its
 * success and the place where it stops.
 */
#include "platform/CLocaleNumbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string>

TEST(CLocaleNumbers, FixedFormatMatchesPrintf) {
  struct Case {
    double value;
    int width;
    int precision;
  };
  // The width is a minimum, not a limit: 1e308 with 100 places takes 309 digits, a point and 100
  // more, 410 characters in a field of 37.
  const Case cases[] = {
      {0.0, 37, 14}, {2.0, 37, 14}, {-3.0, 37, 14}, {1000.0, 37, 14}, {4701.5, 37, 14},
      {1.0 / 3.0, 37, 14}, {-0.000000000000005, 37, 14}, {123456789.123456789, 37, 14},
      {1e20, 37, 14}, {-2.5e-7, 37, 14},
      // Numbers and precisions whose text outgrows any small fixed buffer.
      {1e308, 37, 100}, {-DBL_MAX, 0, 20}, {DBL_MIN, 0, 400}, {5e-324, 0, 1100},
      {0.1, 0, 1080},
  };
  for (const Case& c : cases) {
    std::ostringstream expected;
    // A new stream takes the global locale, which could change the decimal point or group digits.
    expected.imbue(std::locale::classic());
    expected << std::fixed << std::setprecision(c.precision) << std::setw(c.width) << c.value;
    EXPECT_EQ(Platform::formatFixed(c.value, c.width, c.precision), expected.str())
        << c.value << " width " << c.width << " precision " << c.precision;
  }
  // A negative precision is printf's default of six places.
  EXPECT_EQ(Platform::formatFixed(1.5, 10, -1), "  1.500000");
}

TEST(CLocaleNumbers, ScanSkipsWhiteSpaceAndStopsAfterTheNumber) {
  double d = 0;
  const char* end = nullptr;
  const char* text = " \t\n-12.5e1,rest";
  ASSERT_TRUE(Platform::scanDouble(text, d, &end));
  EXPECT_EQ(d, -125.0);
  // The end pointer rests on the first character not used, so a caller can go on from the comma.
  EXPECT_EQ(*end, ',');
  EXPECT_FALSE(Platform::scanDouble("  x1", d, &end));
  EXPECT_FALSE(Platform::scanDouble("", d, &end));

  std::int64_t n = 0;
  ASSERT_TRUE(Platform::scanLong(" +42.7", n, &end));
  EXPECT_EQ(n, 42);
  EXPECT_EQ(*end, '.');
  // Too many digits still count as a number: the scan succeeds and the value is held at the lowest
  // 64-bit integer.
  ASSERT_TRUE(Platform::scanLong("-99999999999999999999999", n, &end));
  EXPECT_EQ(n, INT64_MIN);
  EXPECT_FALSE(Platform::scanLong("-", n, &end));
}
