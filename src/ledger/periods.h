// Accounting periods. A module (payables, receivables) keeps 24 monthly periods counted from
// the year-start date of its information record:
//
//   periods  1..12  the twelve calendar months from the start month one year before the start
//   periods 13..24  the twelve calendar months from the start month of the start year itself
//
// Only month and year count; the day of the year-start date plays no part. Years are the
// two-digit Buddhist-era years of the date texts, without a century. The walk through the 24
// months keeps its month and year in one byte each, as the suite's programs do, so that every
// program agrees on which dates lie in a period: the year byte wraps from 255 to 0, and a window
// that spans the change of the two-digit year from 99 to 00 does not reach the months beyond it.
#ifndef QX_LEDGER_PERIODS_H_
#define QX_LEDGER_PERIODS_H_

#include <string_view>

namespace qx::ledger {

inline constexpr int kPeriodCount = 24;

// The period (1..24) of date text `date` (DD/MM/YY) for the year-start date text `year_start`,
// or 0 when the date lies in none of them. Texts that do not read as dates give whatever their
// month and year characters read as.
int PeriodOfDate(std::string_view year_start, std::string_view date);

}  // namespace qx::ledger

#endif  // QX_LEDGER_PERIODS_H_
