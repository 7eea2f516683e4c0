#include "ledger/periods.h"

#include <cstdint>

#include "common/numbers.h"

namespace qx::ledger {
namespace {

// Characters first..first+1 (1-based) of the text's first 8, read as a number.
int32_t NumberAt(std::string_view text, size_t first) {
  text = text.substr(0, 8);
  if (text.size() < first) return 0;
  return common::IntFromText(text.substr(first - 1, 2));
}

}  // namespace

int PeriodOfDate(std::string_view year_start, std::string_view date) {
  // One byte each, as in the suite: the conversions below wrap, on purpose.
  auto month = static_cast<uint8_t>(NumberAt(year_start, 4));
  auto year = static_cast<uint8_t>(NumberAt(year_start, 7) - 1);
  const int32_t date_month = NumberAt(date, 4);
  const int32_t date_year = NumberAt(date, 7);
  for (int k = 1; k <= kPeriodCount; ++k) {
    if (month == date_month && year == date_year) return k;
    if (month >= 12) {
      month = 1;
      ++year;
    } else {
      ++month;
    }
  }
  return 0;
}

}  // namespace qx::ledger
