/*
 * Checks the cell readers for imported CSV grids. ReadAmount strips separators, currency and
 * brackets and then reads a decimal number. ReadCellInteger needs the whole text to be an int32.
 * CellAmount and CellInteger read a grid cell and treat cells beyond the grid as empty. Failures
 * throw common::ConversionError with a fixed message per reader.
 */
#include "csv/cell_readers.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "common/numbers.h"

namespace qx::csv {
namespace {

// The first member is the decimal point and the second the thousands separator, as the swapped
// cases show.
constexpr platform::NumberSeparators kPointAndComma = {'.', ','};
constexpr platform::NumberSeparators kCommaAndPoint = {',', '.'};
constexpr platform::NumberSeparators kPointAndBlank = {'.', ' '};

struct AmountCase {
  const char* name;
  const char* text;
  platform::NumberSeparators separators;
  std::optional<long double> value;  // nothing: the cell does not read
};

// Lets gtest print the case name instead of the raw fields.
void PrintTo(const AmountCase& c, std::ostream* out) { *out << c.name; }

class ReadAmountTest : public testing::TestWithParam<AmountCase> {};

TEST_P(ReadAmountTest, CleansThenReadsADecimalNumber) {
  const AmountCase& c = GetParam();
  if (c.value) {
    EXPECT_EQ(ReadAmount(c.text, c.separators), *c.value);
    return;
  }
  // Cases without a value must throw, and a value read without throwing is reported as a failure.
  try {
    const long double value = ReadAmount(c.text, c.separators);
    ADD_FAILURE() << "read as " << static_cast<double>(value);
  } catch (const common::ConversionError& error) {
    EXPECT_STREQ(error.what(), "Cell does not contain a float value");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadAmountTest,
    testing::Values(
        AmountCase{"ThousandsSeparator", "1,234.50", kPointAndComma, 1234.5L},
        AmountCase{"Parentheses", "(500)", kPointAndComma, -500.0L},
        AmountCase{"ParenthesesWithSeparators", "(1,000.25)", kPointAndComma, -1000.25L},
        AmountCase{"BahtSignInCodePage874",
                   "\xDF"
                   "1,000",
                   kPointAndComma, 1000.0L},
        AmountCase{"Empty", "", kPointAndComma, 0.0L},
        AmountCase{"LoneMinus", "-", kPointAndComma, 0.0L},
        AmountCase{"DroppedMinusMakesNegative", "-12.5", kPointAndComma, -12.5L},
        AmountCase{"MinusAfterCurrencyMakesNegative", "\xDF-7", kPointAndComma, -7.0L},
        AmountCase{"PlusIsDropped", "+7", kPointAndComma, 7.0L},
        AmountCase{"Exponent", "1.5E3", kPointAndComma, 1500.0L},
        AmountCase{"NegativeExponent", "25e-2", kPointAndComma, 0.25L},
        AmountCase{"LeadingPoint", ".5", kPointAndComma, 0.5L},
        AmountCase{"TrailingPoint", "3.", kPointAndComma, 3.0L},
        AmountCase{"StopsAtFirstOtherCharacter", "30 baht", kPointAndComma, 30.0L},
        AmountCase{"TextWithoutDigitsIsZero", "abc", kPointAndComma, 0.0L},
        AmountCase{"SwappedSeparators", "1.234,50", kCommaAndPoint, 1234.5L},
        AmountCase{"SwappedSeparatorsReadPointAsThousands", "1,234.50", kCommaAndPoint, 1.2345L},
        AmountCase{"BlankThousandsSeparator", "1 234.5", kPointAndBlank, 1234.5L},
        AmountCase{"TinyValueUnderflowsToZero", "1e-99999", kPointAndComma, 0.0L},
        AmountCase{"SignInside", "1-2", kPointAndComma, std::nullopt},
        AmountCase{"PointAlone", ".", kPointAndComma, std::nullopt},
        AmountCase{"TwoPoints", "1.2.3", kPointAndComma, std::nullopt},
        AmountCase{"ExponentWithoutDigits", "1e", kPointAndComma, std::nullopt},
        AmountCase{"ExponentWithoutMantissa", "E5", kPointAndComma, std::nullopt},
        AmountCase{"PlusAlone", "+", kPointAndComma, std::nullopt},
        AmountCase{"BeyondLongDoubleRange", "1e5000", kPointAndComma, std::nullopt},
        AmountCase{"NegativeBeyondRange", "(9e99999)", kPointAndComma, std::nullopt}),
    [](const testing::TestParamInfo<AmountCase>& info) { return std::string(info.param.name); });

struct IntegerCase {
  const char* name;
  const char* text;
  std::optional<int32_t> value;  // nothing: the cell does not read
};

void PrintTo(const IntegerCase& c, std::ostream* out) { *out << c.name; }

class ReadCellIntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(ReadCellIntegerTest, ReadsTheWholeTextAsInt32) {
  const IntegerCase& c = GetParam();
  if (c.value) {
    EXPECT_EQ(ReadCellInteger(c.text), *c.value);
    return;
  }
  try {
    const int32_t value = ReadCellInteger(c.text);
    ADD_FAILURE() << "read as " << value;
  } catch (const common::ConversionError& error) {
    EXPECT_STREQ(error.what(), "Cell does not contain integer value");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadCellIntegerTest,
    testing::Values(IntegerCase{"Empty", "", 0}, IntegerCase{"LoneMinus", "-", 0},
                    IntegerCase{"Plain", "30", 30}, IntegerCase{"LeadingBlanks", "  30", 30},
                    IntegerCase{"Negative", "-45", -45}, IntegerCase{"Plus", "+45", 45},
                    IntegerCase{"LeadingZeros", "007", 7},
                    IntegerCase{"Largest", "2147483647", 2147483647},
                    IntegerCase{"Smallest", "-2147483648", -2147483647 - 1},
                    IntegerCase{"TrailingBlank", "30 ", std::nullopt},
                    IntegerCase{"BlankOnly", " ", std::nullopt},
                    IntegerCase{"SignOnly", "+", std::nullopt},
                    IntegerCase{"BlankAfterSign", "- 5", std::nullopt},
                    IntegerCase{"Decimals", "30.0", std::nullopt},
                    IntegerCase{"ThousandsSeparator", "1,000", std::nullopt},
                    IntegerCase{"BeyondLargest", "2147483648", std::nullopt},
                    IntegerCase{"BeyondSmallest", "-2147483649", std::nullopt},
                    IntegerCase{"ManyDigits", "99999999999999999999999", std::nullopt}),
    [](const testing::TestParamInfo<IntegerCase>& info) { return std::string(info.param.name); });

TEST(CellReadersTest, ReadTheGridCellAndTreatCellsBeyondTheGridAsEmpty) {
  ImportGrid grid;
  grid.LoadBytes("amount,days\r\n\"1,234.50\",30\r\n");
  // The arguments after the grid are column then row; the quoted cell keeps its comma for
  // ReadAmount.
  EXPECT_EQ(CellAmount(grid, 0, 1, kPointAndComma), 1234.5L);
  EXPECT_EQ(CellInteger(grid, 1, 1), 30);
  EXPECT_EQ(CellAmount(grid, 5, 9, kPointAndComma), 0.0L);
  EXPECT_EQ(CellInteger(grid, 5, 9), 0);
  // The header text "amount" is not an integer, so the read throws.
  EXPECT_THROW(CellInteger(grid, 0, 0), common::ConversionError);
}

}  // namespace
}  // namespace qx::csv
