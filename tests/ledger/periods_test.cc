#include "ledger/periods.h"

#include <gtest/gtest.h>

namespace qx::ledger {
namespace {

TEST(PeriodOfDateTest, MonthsFromOneYearBeforeTheStartMonth) {
  struct Case {
    const char* start;
    const char* date;
    int period;
  } cases[] = {
      {"01/04/66", "10/04/65", 1},
      {"01/04/66", "31/03/66", 12},
      {"01/04/66", "01/04/66", 13},
      {"01/04/66", "31/03/67", 24},
      {"01/04/66", "31/03/65", 0},
      {"01/04/66", "01/04/67", 0},
      // Only month and year count, not the day of the start.
      {"15/04/66", "01/04/66", 13},
      {"15/04/66", "30/04/65", 1},
      {"01/10/67", "15/10/66", 1},
      {"01/10/67", "30/09/67", 12},
      {"01/10/67", "01/10/67", 13},
      {"01/10/67", "30/09/68", 24},
      {"01/10/67", "01/10/68", 0},
      // A January start walks through December of the previous year.
      {"01/01/67", "31/12/66", 12},
      {"01/01/67", "01/01/67", 13},
      {"01/01/67", "31/12/67", 24},
      // Longer texts are read by their first 8 characters.
      {"01/04/66 extra", "15/05/66 and more", 14},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PeriodOfDate(c.start, c.date), c.period) << c.start << " " << c.date;
  }
}

TEST(PeriodOfDateTest, TwoDigitYearsWrapWithoutACentury) {
  struct Case {
    const char* start;
    const char* date;
    int period;
  } cases[] = {
      // Start year 00: the year before is byte 255, which no date text reads as, so the first
      // twelve months are found only once the walk wraps to year 0.
      {"01/04/00", "15/04/99", 0},
      {"01/04/00", "15/04/-1", 0},  // the year before 00 is 255, not -1
      {"01/04/00", "15/12/99", 0},
      {"01/04/00", "15/01/00", 10},
      {"01/04/00", "15/04/00", 13},
      {"01/04/00", "15/03/01", 24},
      // Start year 99: the walk goes on to year 100, so the months after 99 are not found.
      {"01/04/99", "15/04/98", 1},
      {"01/04/99", "15/12/99", 21},
      {"01/04/99", "15/01/00", 0},
      {"01/04/99", "15/03/00", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PeriodOfDate(c.start, c.date), c.period) << c.start << " " << c.date;
  }
}

TEST(PeriodOfDateTest, TextsThatAreNotDatesFindNoPeriod) {
  EXPECT_EQ(PeriodOfDate("", "15/04/66"), 0);
  EXPECT_EQ(PeriodOfDate("01/04/66", ""), 0);
  EXPECT_EQ(PeriodOfDate("01/04/66", "15/xx/66"), 0);
}

}  // namespace
}  // namespace qx::ledger
