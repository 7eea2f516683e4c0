/*
 * Checks the text-to-number readers, fixed-point and money formatting, rounding and the
 * percent-chain arithmetic of common/numbers. The readers take a leading number and stop at the
 * first character that does not fit, with commas skipped. FormatFixed rounds half away from zero
 * and cuts its text to 20 characters; the money helpers add separators to that text and fit it to
 * a width. RoundAmount and the amount helpers round to the same rules. A random-bytes test checks
 * that no helper fails on arbitrary input and that the width limits hold.
 */
#include "common/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace qx::common {
namespace {

TEST(ReadersTest, IntFromTextReadsTheLeadingInteger) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // Leading spaces and a sign are skipped, and reading stops at a space, letter or dot, so "1 2"
  // and "1.9" both give 1. Values beyond 32 bits clamp to INT32_MAX or INT32_MIN. A lone sign, a
  // leading '$' or a leading letter gives 0.
  for (const Case& c :
       {Case{"1,234", 1234}, Case{"", 0}, Case{"  -17", -17}, Case{"+8", 8}, Case{"12a", 12},
        Case{"a12", 0}, Case{"1 2", 1}, Case{"$10", 0}, Case{"99999999999", INT32_MAX},
        Case{"-99999999999", INT32_MIN}, Case{"-", 0}, Case{"1.9", 1}}) {
    EXPECT_EQ(IntFromText(c.text), c.value) << c.text;
  }
}

TEST(ReadersTest, ReadIntegerTellsWhetherTheWholeTextIsANumber) {
  struct Case {
    const char* text;
    bool allow_hex;
    int64_t value;
    bool complete;
  };
  // complete is true only when nothing follows the number, so a trailing space makes "7 "
  // incomplete while a leading space is skipped. '$' starts a hex number only when allow_hex is
  // set, and "$" on its own reads nothing.
  for (const Case& c :
       {Case{"42", false, 42, true}, Case{"1x", false, 1, false}, Case{"$1F", true, 31, true},
        Case{"$1F", false, 0, false}, Case{"$", true, 0, false}, Case{"", false, 0, false},
        Case{"-05", false, -5, true}, Case{" 7", false, 7, true}, Case{"7 ", false, 7, false}}) {
    IntegerReading reading = ReadInteger(c.text, c.allow_hex);
    EXPECT_EQ(reading.value, c.value) << c.text;
    EXPECT_EQ(reading.complete, c.complete) << c.text;
  }
}

TEST(ReadersTest, RealFromTextReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    long double value;
  };
  // An exponent needs digits after 'e' and its optional sign, otherwise the number ends before the
  // 'e' ("2e+" gives 2). A second dot ends the number. "inf" is not read as a number, and "0x10"
  // reads only the leading 0.
  for (const Case& c :
       {Case{"1,250.50", 1250.5L}, Case{"", 0}, Case{"  -2.5", -2.5L}, Case{"+.5", 0.5L},
        Case{"3.", 3}, Case{"1e3", 1000}, Case{"1E-2", 0.01L}, Case{"2e", 2}, Case{"2e+", 2},
        Case{"12a", 12}, Case{"1.5.6", 1.5L}, Case{"abc", 0}, Case{".", 0}, Case{"-", 0},
        Case{"inf", 0}, Case{"0x10", 0}, Case{"10 ", 10}}) {
    EXPECT_EQ(RealFromText(c.text), c.value) << c.text;
  }
  // An overflowing exponent gives infinity and an underflowing one gives zero, not an error.
  EXPECT_TRUE(std::isinf(RealFromText("1e99999")));
  EXPECT_EQ(RealFromText("1e-99999"), 0);
}

TEST(ReadersTest, RealFromTextIsCorrectlyRounded) {
  // Exact equality with the long double literal means the result must be the nearest long double,
  // not just a close value.
  EXPECT_EQ(RealFromText("0.1"), 0.1L);
  EXPECT_EQ(RealFromText("123456789.123456789"), 123456789.123456789L);
}

TEST(IntToTextTest, WritesPlainDecimal) {
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(-1234), "-1234");
  // INT64_MIN is the one int64_t value whose negation does not fit.
  EXPECT_EQ(IntToText(INT64_MIN), "-9223372036854775808");
}

struct FixedCase {
  const char* name;
  int decimals;
  long double value;
  const char* text;
};

class FormatFixedTest : public testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixedTest, WritesTheRoundedText) {
  EXPECT_EQ(FormatFixed(GetParam().decimals, GetParam().value), GetParam().text);
}

// Each case name becomes the test name through the lambda at the end. Infinity and NaN print as
// zero, and a tiny negative that rounds to zero prints without a minus sign. Negative decimals
// count as zero. The text is cut to 20 characters: 123456789012345678.0 keeps only one decimal,
// the 21-character negative loses its last decimal, and 1e4000 keeps its first 20 digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatFixedTest,
    testing::Values(
        FixedCase{"PadsDecimals", 2, 1234.5L, "1234.50"},
        FixedCase{"HalfRoundsAwayFromZero", 2, 0.125L, "0.13"},
        FixedCase{"NegativeHalfRoundsAwayFromZero", 2, -0.125L, "-0.13"},
        FixedCase{"NoDecimalsHalfUp", 0, 2.5L, "3"},
        FixedCase{"NoDecimalsBelowHalf", 0, 2.49L, "2"},
        FixedCase{"TinyNegativeHasNoMinus", 2, -0.004L, "0.00"},
        FixedCase{"NegativeThatRoundsToZero", 2, -0.001L, "0.00"},
        FixedCase{"NegativeZero", 2, -0.0L, "0.00"},
        // 1.005 is held as 1.00499999999999999997...; at 18 digits it is 1.005 and rounds up.
        FixedCase{"EighteenSignificantDigitsFirst", 2, 1.005L, "1.01"},
        FixedCase{"CarryRipplesIntoNewDigit", 2, 999.995L, "1000.00"},
        FixedCase{"RoundsUpFromBelowFirstDigit", 2, 0.006L, "0.01"},
        FixedCase{"FarBelowThePlace", 2, 1e-30L, "0.00"},
        FixedCase{"NegativeDecimalsCountAsNone", -3, 7.6L, "8"},
        FixedCase{"CutToTwentyChars", 2, 123456789012345678.0L, "123456789012345678.0"},
        FixedCase{"TwentyOneCharsCut", 2, -12345678901234567.0L, "-12345678901234567.0"},
        FixedCase{"HugeValueIsCut", 2, 1e4000L, "10000000000000000000"},
        FixedCase{"InfinityIsZero", 2, std::numeric_limits<long double>::infinity(), "0.00"},
        FixedCase{"NanIsZero", 2, std::numeric_limits<long double>::quiet_NaN(), "0.00"},
        FixedCase{"ManyDecimalsZeroIsCut", 30, 0, "0.000000000000000000"}),
    [](const testing::TestParamInfo<FixedCase>& info) { return info.param.name; });

TEST(RoundAmountTest, RoundsThroughTheText) {
  struct Case {
    long double value;
    int decimals;
    long double rounded;
  };
  // Rounding matches the FormatFixed cases: 1.005 goes up to 1.01, halves go away from zero, and
  // -0.004 becomes zero.
  for (const Case& c : {Case{1.005L, 2, 1.01L}, Case{-2.675L, 2, -2.68L}, Case{1234.5L, 0, 1235},
                        Case{-0.004L, 2, 0}}) {
    long double x = c.value;
    RoundAmount(&x, c.decimals);
    EXPECT_EQ(x, c.rounded) << static_cast<double>(c.value);
  }
  // An infinite value becomes zero, the value FormatFixed prints for it.
  long double huge = std::numeric_limits<long double>::infinity();
  RoundAmount(&huge, 2);
  EXPECT_EQ(huge, 0);
}

TEST(PercentTest, FactorCompoundsTheChain) {
  struct Case {
    const char* chain;
    long double increase;
    long double decrease;
  };
  // The factor multiplies (1 ± term/100) over the terms. "10+5%" gives 1.1 × 1.05 = 1.155 going up
  // and 0.9 × 0.95 = 0.855 going down. No terms gives 1, and six 10% terms give 1.1^5 = 1.61051.
  for (const Case& c : {Case{"10%", 1.1L, 0.9L}, Case{"10+10%", 1.21L, 0.81L},
                        Case{"10+5%", 1.155L, 0.855L}, Case{"%", 1, 1}, Case{"", 1, 1},
                        // Only the first five terms count.
                        Case{"10+10+10+10+10+10%", 1.61051L, 0.59049L},
                        // A term before a "+" is cut to 20 characters: here to twenty zeros.
                        Case{"000000000000000000005+10%", 1.1L, 0.9L}}) {
    EXPECT_NEAR(static_cast<double>(PercentFactor(c.chain, true)), static_cast<double>(c.increase),
                1e-15)
        << c.chain;
    EXPECT_NEAR(static_cast<double>(PercentFactor(c.chain, false)), static_cast<double>(c.decrease),
                1e-15)
        << c.chain;
  }
}

TEST(PercentTest, AddAndSubtractAmountOrPercent) {
  struct Case {
    const char* text;
    long double amount;
    long double added;
    long double subtracted;
  };
  // A text with '%' is a percent chain applied to the amount, so 1000 with "10+5%" gives 1155. A
  // plain number is added or subtracted as it is. "1,0+5%" acts like "10+5%". Results are rounded
  // to two decimals (0.125 gives 0.13), and unreadable text leaves the amount unchanged.
  for (const Case& c :
       {Case{"7%", 100, 107, 93}, Case{"7", 100, 107, 93}, Case{"1,000", 100, 1100, -900},
        Case{"", 100, 100, 100}, Case{"7%", 1000, 1070, 930}, Case{"70", 1000, 1070, 930},
        Case{"10+5%", 1000, 1155, 855}, Case{"1,0+5%", 1000, 1155, 855},
        Case{"0.125", 0, 0.13L, -0.13L}, Case{"abc", 5, 5, 5}}) {
    EXPECT_EQ(AddAmountOrPercent(c.text, c.amount), c.added) << c.text;
    EXPECT_EQ(SubtractAmountOrPercent(c.text, c.amount), c.subtracted) << c.text;
  }
}

TEST(PercentTest, DifferenceIsTheRoundedChange) {
  // Only the change is returned, rounded: 7% of 0.5 is 0.035, which rounds to 0.04. For a
  // decrease, 1000 × (1 − 0.855) = 145.
  EXPECT_EQ(AmountOrPercentDifference("7%", true, 1000), 70);
  EXPECT_EQ(AmountOrPercentDifference("10+5%", false, 1000), 145);
  EXPECT_EQ(AmountOrPercentDifference("7%", true, 0.5L), 0.04L);
  EXPECT_EQ(AmountOrPercentDifference("", false, 12.34L), 0);
}

TEST(MoneyTest, InsertsUpToThreeSeparators) {
  struct Case {
    const char* text;
    long double value;
    const char* result;
  };
  // Separators go in at no more than three places, so a 13-digit integer part keeps its leading
  // four digits together, as in "1234,567,890,123.00". The sign is kept in front of the first
  // group.
  for (const Case& c :
       {Case{"999.00", 999, "999.00"}, Case{"1000.00", 1000, "1,000.00"},
        Case{"-1234.00", -1234, "-1,234.00"}, Case{"1234567.89", 1234567.89L, "1,234,567.89"},
        Case{"1234567890.12", 1234567890.12L, "1,234,567,890.12"},
        Case{"1234567890123.00", 1234567890123.0L, "1234,567,890,123.00"},
        Case{"0.00", std::numeric_limits<long double>::infinity(), "0.00"}}) {
    EXPECT_EQ(InsertThousandSeparators(c.text, c.value), c.result) << c.text;
  }
}

TEST(MoneyTest, FitsTheWidth) {
  // When the separated text is too wide, the commas are dropped. When it is still too wide, the
  // whole width is filled with '*'. A negative width gives empty text.
  EXPECT_EQ(FitMoneyWidth("1,234.00", 8), "1,234.00");
  EXPECT_EQ(FitMoneyWidth("1,234.00", 7), "1234.00");
  EXPECT_EQ(FitMoneyWidth("1,234.00", 6), "******");
  EXPECT_EQ(FitMoneyWidth("1.00", -1), "");
}

TEST(MoneyTest, FormatsMoney) {
  struct Case {
    int width;
    long double value;
    const char* text;
  };
  // FormatMoney right-aligns two decimals in the width. Width 0 still yields one '*', and a width
  // above 25 acts as 25, so width 40 gives 25 characters. NaN prints as 0.00.
  for (const Case& c :
       {Case{14, 1234567.891L, "  1,234,567.89"}, Case{8, 1234567, "********"},
        Case{10, 1234567, "1234567.00"}, Case{6, -0.004L, "  0.00"}, Case{0, 5, "*"},
        Case{40, 1, "                     1.00"}, Case{25, 1e15L, "   1000000,000,000,000.00"},
        Case{25, std::numeric_limits<long double>::quiet_NaN(), "                     0.00"}}) {
    EXPECT_EQ(FormatMoney(c.width, c.value), c.text) << c.width;
  }
}

TEST(MoneyTest, TrimmedAndWholeMoney) {
  EXPECT_EQ(FormatMoneyTrimmed(999), "999.00");
  EXPECT_EQ(FormatMoneyTrimmed(1000), "1,000.00");
  EXPECT_EQ(FormatMoneyTrimmed(-1234567.5L), "-1,234,567.50");
  // Whole money drops the decimals. Width 0 means no padding, and a negative width gives empty
  // text.
  EXPECT_EQ(FormatWholeMoney(0, 100000), "100,000");
  EXPECT_EQ(FormatWholeMoney(9, 100000), "  100,000");
  EXPECT_EQ(FormatWholeMoney(3, 100000), "***");
  EXPECT_EQ(FormatWholeMoney(-5, 1), "");
}

// Cells that the validation never examines reach these helpers unchanged, so any bytes at all
// must be accepted.
TEST(RobustnessTest, AnyBytesAreAccepted) {
  // The fixed seed makes every run generate the same inputs.
  std::mt19937 random(20240305);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> length(0, 64);
  const std::string alphabet = "0123456789+-.,%eE$ ";
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    int n = length(random);
    for (int k = 0; k < n; ++k) {
      int b = byte(random);
      // Half the bytes come from the characters numbers are made of, so the readers go deep.
      text.push_back(b < 128 ? alphabet[b % alphabet.size()] : static_cast<char>(b));
    }
    long double x = RealFromText(text);
    IntFromText(text);
    AddAmountOrPercent(text, x);
    SubtractAmountOrPercent(text, 1000);
    // 1e4000 is far beyond double range but still finite as a long double, so the difference is
    // computed on a huge amount.
    AmountOrPercentDifference(text, i % 2 == 0, 1e4000L);
    // The limits must hold for any value the reader returns, including infinity.
    EXPECT_LE(FormatFixed(2, x).size(), 20u);
    EXPECT_LE(FormatMoney(25, x).size(), 25u);
    FitMoneyWidth(InsertThousandSeparators(text, x), n % 30);
  }
}

}  // namespace
}  // namespace qx::common
