/*
 * Checks the date helpers against fixed cases: which eight-character dd/mm/yy texts count as
 * valid, how calendar dates become serial day numbers and print with a two-digit Buddhist Era
 * year, and how date texts turn into sortable keys and back. It also checks how whole years are
 * added to a date text. Each parameterised case carries a name, so a failure names its input.
 */
#include "common/dates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/numbers.h"

namespace qx::common {
namespace {

// The name becomes the test-name suffix, so it must be unique and use only letters, digits and
// underscores.
struct ValidityCase {
  const char* name;
  const char* text;
  bool valid;
};

class IsValidDateTextTest : public testing::TestWithParam<ValidityCase> {};

TEST_P(IsValidDateTextTest, MatchesTheWindowAndDayLimits) {
  EXPECT_EQ(IsValidDateText(GetParam().text), GetParam().valid) << GetParam().text;
}

// Separators are not checked, and day and month are read leniently: "1x" reads as 1, "x1" reads as
// 0 and is refused, and "$A" reads as hex 10. Only empty text or exactly eight characters can
// pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsValidDateTextTest,
    testing::Values(
        ValidityCase{"Empty", "", true}, ValidityCase{"Plain", "05/03/67", true},
        ValidityCase{"SpaceInside", "05/03 67", false},
        ValidityCase{"SpaceMakingEightChars", " 5/03/67", false},
        ValidityCase{"SevenChars", "1/02/67", false}, ValidityCase{"NineChars", "01/02/670", false},
        ValidityCase{"DashSeparators", "01-02-67", true},
        ValidityCase{"LetterSeparators", "01x02x67", true},
        ValidityCase{"LeapDayInYearDivisibleByFour", "29/02/67", true},
        ValidityCase{"LeapDayInCommonYear", "29/02/66", false},
        ValidityCase{"April31", "31/04/67", false}, ValidityCase{"April30", "30/04/67", true},
        ValidityCase{"Day31OfLongMonth", "31/12/67", true},
        ValidityCase{"DayZero", "00/01/67", false}, ValidityCase{"Month13", "01/13/67", false},
        ValidityCase{"MonthZero", "01/00/67", false},
        ValidityCase{"BuddhistYear1980", "01/01/23", false},
        ValidityCase{"BuddhistYear1981", "01/01/24", true},
        ValidityCase{"BuddhistYear2026", "31/12/69", true},
        ValidityCase{"NineteenSeventyFive", "01/01/75", false},
        ValidityCase{"NineteenEightyFive", "01/01/85", true},
        ValidityCase{"TwoThousandFive", "01/01/05", true},
        // 1900 is divisible by 4 and the validity test has no century rule.
        ValidityCase{"LeapDayOfTheWindowNeedsNoCenturyRule", "29/02/00", true},
        ValidityCase{"LenientDayStopsAtLetter", "1x/02/67", true},
        ValidityCase{"LenientDayLeadingLetterReadsZero", "x1/02/67", false},
        ValidityCase{"SignedDay", "+1/02/67", true}, ValidityCase{"NegativeDay", "-1/02/67", false},
        ValidityCase{"HexDay", "$A/02/67", true},
        ValidityCase{"HighByteYearReadAsNineteenHundreds", "01/01/\xA1\xA1", false},
        ValidityCase{"LettersInYear", "01/01/ab", false}),
    [](const testing::TestParamInfo<ValidityCase>& info) { return info.param.name; });

struct TextCase {
  const char* name;
  int year, month, day;
  const char* text;
};

class DateTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(DateTextTest, RoundTripsThroughTheCalendarDate) {
  const TextCase& c = GetParam();
  CalendarDate date = EncodeDate(c.year, c.month, c.day);
  EXPECT_EQ(DateToText(date), c.text);
  EXPECT_EQ(TextToDate(c.text), date);
}

// The year prints as the Buddhist Era year within a fixed century: 2024 + 543 = 2567 gives "67",
// 1957 gives "00" and 2056 gives "99".
INSTANTIATE_TEST_SUITE_P(Cases, DateTextTest,
                         testing::Values(TextCase{"MarchFifth2024", 2024, 3, 5, "05/03/67"},
                                         TextCase{"DecemberNinth2025", 2025, 12, 9, "09/12/68"},
                                         TextCase{"FirstYearOfTheCentury", 1957, 1, 1, "01/01/00"},
                                         TextCase{"LastYearOfTheCentury", 2056, 12, 31, "31/12/99"},
                                         TextCase{"LeapDay", 2024, 2, 29, "29/02/67"}),
                         [](const testing::TestParamInfo<TextCase>& info) {
                           return info.param.name;
                         });

// Days count from 30 December 1899, so 1 March 1900 is 2 + 31 + 28 = 61 days on, and earlier dates
// go negative.
TEST(CalendarDateTest, DayZeroIsThirtiethOfDecember1899) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1900, 3, 1), 61);
  EXPECT_EQ(EncodeDate(2024, 3, 5), 45356);
  EXPECT_EQ(EncodeDate(1899, 12, 29), -1);
}

// Empty and wrong-length texts give kNoDate rather than throwing, and huge or NaN serials print as
// empty text.
TEST(CalendarDateTest, NoDateAndOutOfRangeDatesHaveNoText) {
  EXPECT_EQ(TextToDate(""), kNoDate);
  EXPECT_EQ(TextToDate("1/02/67"), kNoDate);
  EXPECT_EQ(DateToText(kNoDate), "");
  EXPECT_EQ(DateToText(1e12), "");
  EXPECT_EQ(DateToText(std::nan("")), "");
}

// Only the whole-day part is printed, so 45356.99 still shows 5 March 2024.
TEST(CalendarDateTest, TimeOfDayIsIgnored) {
  EXPECT_EQ(DateToText(EncodeDate(2024, 3, 5) + 0.99), "05/03/67");
}

TEST(CalendarDateTest, TextToDateReadsEveryYearAsBuddhistEra) {
  // The validity window reads 05 as 2005; the conversion reads it as BE 2505 = 1962.
  EXPECT_EQ(TextToDate("01/01/05"), EncodeDate(1962, 1, 1));
}

// Eight-character texts that fail the day, month or year checks throw, unlike the kNoDate cases
// above.
TEST(CalendarDateTest, TextToDateRefusesTextsThatAreNotDates) {
  for (const char* text :
       {"ab/01/67", "1x/01/67", "01/01/6x", "31/04/67", "29/02/66", "00/01/67", "01/13/67"}) {
    EXPECT_THROW(TextToDate(text), ConversionError) << text;
  }
}

// The year comes first, so "05/03/67" becomes "670305" and "05/03" becomes "0305". A time keeps
// its order, characters past the eighth are dropped, and other lengths such as four or seven give
// empty text.
TEST(DateKeyTest, ReordersThePairsOfEachForm) {
  struct Case {
    const char* text;
    const char* key;
  };
  for (const Case& c :
       {Case{"05/03/67", "670305"}, Case{"05/03", "0305"}, Case{"10:20:30", "102030"},
        Case{"05/03/67extra", "670305"}, Case{"", ""}, Case{"0503", ""}, Case{"05/03/6", ""}}) {
    EXPECT_EQ(DateKey(c.text), c.key) << c.text;
  }
}

// Six digits read as yymmdd and four as mmdd, with extra digits ignored. Lengths such as five or
// three give empty text.
TEST(DateKeyTest, KeyToDateTextInvertsDateKey) {
  struct Case {
    const char* key;
    const char* text;
  };
  for (const Case& c :
       {Case{"670305", "05/03/67"}, Case{"0305", "05/03"}, Case{"6703051", "05/03/67"},
        Case{"", ""}, Case{"67030", ""}, Case{"670", ""}}) {
    EXPECT_EQ(KeyToDateText(c.key), c.text) << c.key;
  }
}

// Keys order correctly only while both dates fall in the same century, because yy is the key's
// leading pair.
TEST(DateKeyTest, KeysSortLikeTheDatesWithinOneCentury) {
  EXPECT_LT(DateKey("31/12/66"), DateKey("01/01/67"));
  EXPECT_LT(DateKey("28/02/67"), DateKey("01/03/67"));
}

// The floor brings the parsed text back to a whole day before it is printed again.
TEST(TodayTextTest, IsAValidDateTextOfToday) {
  std::string today = TodayText();
  ASSERT_EQ(today.size(), 8u);
  EXPECT_TRUE(IsValidDateText(today));
  // The only date routine that reads the clock agrees with the calendar conversion.
  double days = std::floor(TextToDate(today));
  EXPECT_EQ(DateToText(days), today);
}

// 29 February becomes 28 February in a common year, and "00" minus one year wraps to "99". Empty
// text stays empty.
TEST(AddYearsTest, MovesWholeYears) {
  struct Case {
    const char* text;
    int years;
    const char* result;
  };
  for (const Case& c :
       {Case{"29/02/67", -1, "28/02/66"}, Case{"29/02/67", 4, "29/02/71"},
        Case{"15/06/67", -1, "15/06/66"}, Case{"01/01/00", -1, "01/01/99"}, Case{"", -1, ""}}) {
    EXPECT_EQ(AddYearsToDateText(c.text, c.years), c.result) << c.text << " " << c.years;
  }
}

}  // namespace
}  // namespace qx::common
