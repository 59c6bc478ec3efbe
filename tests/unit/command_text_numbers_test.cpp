/*
 * Tests the helpers for byte text and numbers: single-byte text to UTF-16 and back, number
 * printing and parsing that ignore the process locale, fixed-point amounts, and the article code
 * taken from an identity's bytes. Each test runs a table of cases and checks exact outputs, so a
 * changed rounding or format rule shows up as a named case. The comma-locale test switches the
 * process locale through a callback and skips itself when no such locale can be found.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <limits>

#include "tests/support/comma_locale.h"

#include "command/numbers.h"
#include "command/text.h"
#include "reports/reports.h"

namespace ostrel {
namespace {

TEST(Text, Windows1251RoundTripsEveryAssignedByte) {
  // Byte 0 is left out; each other byte must become exactly one UTF-16 unit and come back
  // unchanged, and a failure prints the byte value that broke.
  for (int b = 1; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    std::u16string wide = WideFromAnsi(one);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(AnsiFromWide(wide), one) << b;
  }
}

// Each character with no single-byte form becomes one '?', so two such characters give two
// question marks.
TEST(Text, KnownLettersAndUnmappableCharacters) {
  struct Case {
    std::u16string wide;
    std::string bytes;
  } cases[] = {
      {u"Молоко", "\xCC\xEE\xEB\xEE\xEA\xEE"},
      {u"ЁёЄєІіЇїҐґ", "\xA8\xB8\xAA\xBA\xB2\xB3\xAF\xBF\xA5\xB4"},
      {u"€№", "\x88\xB9"},
      {u"日本", "??"},
      {u"\U0001F600", "?"},              // a surrogate pair is one character
      {std::u16string(1, 0xD800), "?"},  // a lone surrogate
  };
  for (const auto& k : cases) EXPECT_EQ(AnsiFromWide(k.wide), k.bytes);
}

TEST(Numbers, WrittenAndReadTheSameInACommaLocale) {
  // CommaLocale is given the call that sets the process locale; without a decimal-comma locale the
  // test skips instead of passing with the usual point locale.
  CommaLocale comma([](const char* name) { std::setlocale(LC_ALL, name); });
  if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma could be had";
  EXPECT_EQ(ShortestText(10.5), "10.5");
  EXPECT_EQ(ShortestText(3.0), "3");
  EXPECT_EQ(ShortestText(100000.0), "100000");
  EXPECT_EQ(ShortestText(0.0001), "0.0001");
  // Large values are written out in full with no exponent: 1e300 is one digit followed by 300
  // more, 301 characters.
  EXPECT_EQ(ShortestText(1e300).size(), 301u);
  // The most negative finite double has 309 digits, and the sign makes 310.
  EXPECT_EQ(ShortestText(-1.7976931348623157e308).size(), 310u);
  // Amounts go out with a point, whatever the locale.
  for (auto [value, text] : {std::pair{100.0, "100.00"}, std::pair{-12.5, "-12.50"}}) {
    int64_t cents = 0;
    EXPECT_TRUE(ToFixed(value, 2, cents));
    EXPECT_EQ(FixedText(cents, 2), text);
  }
  EXPECT_DOUBLE_EQ(ParseLeadingDecimal("1234.50"), 1234.5);
  // Even under a comma locale the parser stops at the comma, so "12,50" reads as 12.
  EXPECT_DOUBLE_EQ(ParseLeadingDecimal("12,50"), 12);
}

TEST(Numbers, LeadingDecimalReadsTheLongestNumber) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"  12.5abc", 12.5}, {"12,50", 12}, {"-3", -3}, {"+4.", 4},        {"1e3", 1000}, {"1e", 1}, {"", 0},
               {"abc", 0},          {".5", 0.5},   {"-", 0},   {"1.5e-2x", 0.015}};
  for (const auto& k : cases) EXPECT_DOUBLE_EQ(ParseLeadingDecimal(k.text), k.value) << k.text;
}

TEST(Numbers, LeadingIntegerSaturates) {
  EXPECT_EQ(ParseLeadingInteger(" 48 "), 48);
  EXPECT_EQ(ParseLeadingInteger("-7x"), -7);
  EXPECT_EQ(ParseLeadingInteger("x"), 0);
  // Values beyond the 32-bit range clamp to the largest or smallest int instead of wrapping.
  EXPECT_EQ(ParseLeadingInteger("99999999999999999999"), 2147483647);
  EXPECT_EQ(ParseLeadingInteger("-99999999999999999999"), -2147483647 - 1);
}

// Amounts round as 1C wrote them (2.675 is 2.68 although its binary value
// lies below), and come back with a point and fixed decimals.
TEST(Numbers, FixedPointAmounts) {
  struct Case {
    double value;
    int decimals;
    bool ok;
    int64_t units;
    const char* text;
  } cases[] = {
      {2.675, 2, true, 268, "2.68"},
      {-12.5, 2, true, -1250, "-12.50"},
      {0.005, 2, true, 1, "0.01"},
      {1.0005, 3, true, 1001, "1.001"},
      {100, 2, true, 10000, "100.00"},
      {0.1 + 0.2, 2, true, 30, "0.30"},
      {-0.0, 2, true, 0, "0.00"},
      {1e12, 2, true, 100000000000000, "1000000000000.00"},
      {1e13, 2, false, 0, nullptr},
      {1e20, 2, false, 0, nullptr},
      {std::numeric_limits<double>::infinity(), 2, false, 0, nullptr},
  };
  // 1e12 at two decimals still fits as 1e14 units, but 1e13 is refused, and so are 1e20 and
  // infinity.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.value);
    // A sentinel that a successful conversion must overwrite; units are checked only for cases
    // expected to succeed.
    int64_t units = -7;
    bool ok = ToFixed(k.value, k.decimals, units);
    EXPECT_EQ(ok, k.ok);
    if (k.ok && k.text) {
      EXPECT_EQ(units, k.units);
      EXPECT_EQ(FixedText(units, k.decimals), k.text);
    }
  }
  // FixedText pads to the number of decimals: -5 units at two decimals keeps its sign and a
  // leading zero, and zero decimals prints no point.
  EXPECT_EQ(FixedText(-5, 2), "-0.05");
  EXPECT_EQ(FixedText(7, 0), "7");
}

TEST(ArticleCode, IdentityToFirstCode) {
  struct Case {
    std::string identity;
    uint32_t code;
  } cases[] = {{"Milk5", 178855}, {"0", 50209}};
  for (const auto& k : cases) {
    // The identity goes in as raw bytes and a length; the expected codes are fixed values that pin
    // the function's output.
    EXPECT_EQ(reports::ArticleCode(reinterpret_cast<const uint8_t*>(k.identity.data()), k.identity.size()), k.code);
  }
}

}  // namespace
}  // namespace ostrel
