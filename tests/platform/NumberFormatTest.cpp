/*
 * Checks number formatting by exact text: plain integers, fixed decimals, the shortest text that
 * reads back, and percentages. Fixed decimals are also compared with snprintf over a range of
 * values. The last test repeats samples under a German locale, where printf writes a decimal comma
 * and these functions must keep the point.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "GermanLocale.h"
#include "platform/NumberFormat.h"

namespace tavlo {
namespace {

TEST(NumberFormat, FormatLongWritesPlainDecimal) {
  EXPECT_EQ(formatLong(0), "0");
  EXPECT_EQ(formatLong(4500), "4500");
  EXPECT_EQ(formatLong(-17), "-17");
  EXPECT_EQ(formatLong(1234567890123), "1234567890123");  // no grouping
  // The smallest value has no positive counterpart in 64 bits, so negating it before writing the
  // digits would overflow.
  EXPECT_EQ(formatLong(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(formatLong(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
}

TEST(NumberFormat, FormatFixedRoundsAsTheCLocalePrintfDoes) {
  struct Case {
    double value;
    int digits;
    const char* expected;
  };
  // Rounding follows the stored double, not the decimal literal, and exact halves go to the even
  // digit. With ten digits, 5.5e-11 is 0.55 of the last place and becomes 1, while 4.9e-11 is 0.49
  // and becomes 0.
  const std::vector<Case> cases = {
      {10.0, 1, "10.0"},
      {0.05, 1, "0.1"},  // the double lies just above 0.05
      {0.25, 1, "0.2"},  // exactly halfway: to even
      {0.35, 1, "0.3"},  // the double lies just below 0.35
      {99.96, 1, "100.0"},
      {-0.0, 1, "-0.0"},
      {5.5e-11, 10, "0.0000000001"},
      {4.9e-11, 10, "0.0000000000"},
      {0.123456789012345, 10, "0.1234567890"},
      {1.0, 10, "1.0000000000"},
      {1e20, 1, "100000000000000000000.0"},
      {-2.5, 0, "-2"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatFixed(c.value, c.digits), c.expected) << c.value;

  // And across many values the same text as printf in the C locale.
  char expected[128];
  for (double value = -3.0; value < 3.0; value += 0.0137) {
    for (int digits : {1, 10}) {
      // The star takes the precision from digits. The comparison needs the C locale, since
      // snprintf takes its decimal separator from the current one.
      std::snprintf(expected, sizeof expected, "%0.*f", digits, value);
      EXPECT_EQ(formatFixed(value, digits), expected) << value;
    }
  }
}

TEST(NumberFormat, FormatShortestReadsBackAsTheSameDouble) {
  struct Case {
    double value;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {1e-12, "1e-12"},  // a tiny false-positive rate, 0.0000000000 with ten decimals
      {0.0123, "0.0123"}, {0.0, "0"}, {1.0, "1"}, {2.5e-5, "2.5e-05"}, {0.1 + 0.2, "0.30000000000000004"},
      {-0.75, "-0.75"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatShortest(c.value), c.expected);
    // Exact equality is meant: 0.1 + 0.2 needs all 17 digits, as fewer would read back as a
    // neighbouring double.
    EXPECT_EQ(std::strtod(formatShortest(c.value).c_str(), nullptr), c.value) << c.expected;
  }
}

TEST(NumberFormat, FormatPercentHasOneDecimalAndASign) {
  EXPECT_EQ(formatPercent(10.0), "10.0%");
  EXPECT_EQ(formatPercent(0.6), "0.6%");
  EXPECT_EQ(formatPercent(100.0), "100.0%");
  EXPECT_EQ(formatPercent(12.45), "12.4%");  // 12.45 is stored just below the half
}

TEST(NumberFormat, IgnoresAGermanLocale) {
  test::GermanLocale german;
  if (!german.active()) GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed and localedef cannot make it";
  char probe[32];
  // Proves that the locale is in force; otherwise the checks below would pass without testing
  // anything.
  std::snprintf(probe, sizeof probe, "%0.1f", 12.5);
  ASSERT_STREQ(probe, "12,5") << "the German locale did not take effect";

  EXPECT_EQ(formatPercent(12.5), "12.5%");
  EXPECT_EQ(formatFixed(0.0000000001, 10), "0.0000000001");
  // 1234567.25 is exact in binary, so this is a true half and goes to the even digit 2.
  EXPECT_EQ(formatFixed(1234567.25, 1), "1234567.2");
  EXPECT_EQ(formatLong(1234567), "1234567");
  EXPECT_EQ(formatShortest(0.0123), "0.0123");
}

}  // namespace
}  // namespace tavlo
