/*
 * Small row tests that both subledger validations share. Each test reads grid cells, a date or an
 * index lookup, and answers with a flag, a key or a message.
 */
#include "subledger/row_checks.h"

#include <cstdint>

#include "common/dates.h"
#include "common/numbers.h"
#include "datafiles/data_access.h"
#include "ledger/periods.h"

namespace qx::subledger {

std::string CellMessage(std::string_view opening, std::string_view cell) {
  std::string message(opening);
  message += cell;
  message += ")]";
  return message;
}

bool KeyOnFile(isam::DataFileHandle table, int key_number, std::string_view key) {
  int32_t reference = 0;
  datafiles::FindDataKey(table, key_number, &reference, key);
  // The find reports only through the global DataOk, so a failed find of any cause reads as not on
  // file.
  return datafiles::DataOk;
}

bool InOpenPeriod(std::string_view year_start, int first_open_period, std::string_view date) {
  const int period = ledger::PeriodOfDate(year_start, date);
  // Period 0 is rejected on its own, so a first_open_period of 0 or less never admits it.
  return period != 0 && period >= first_open_period;
}

std::string EarliestPaymentKey(std::string_view year_start) {
  try {
    return common::DateKey(common::AddYearsToDateText(year_start, -1));
  } catch (const common::ConversionError&) {
    // No string compares below the empty string, so with this key DateTooEarly never fires.
    return "";
  }
}

bool DateTooEarly(const csv::ImportGrid& grid, int r, int column, std::string_view earliest_key) {
  const std::string_view cell = grid.Cell(column, r);
  // An empty cell is never too early; a required cell's presence is tested by AnyEmpty instead.
  return !cell.empty() && common::DateKey(cell) < earliest_key;
}

bool AnyInvalidDate(const csv::ImportGrid& grid, int r, std::span<const int> columns) {
  for (int column : columns) {
    // Stops at the first failing column, so later columns are not read.
    if (!common::IsValidDateText(grid.Cell(column, r))) return true;
  }
  return false;
}

bool AnyEmpty(const csv::ImportGrid& grid, int r, std::span<const int> columns) {
  for (int column : columns) {
    if (grid.Cell(column, r).empty()) return true;
  }
  return false;
}

char KindLetter(std::string_view kind_cell) { return kind_cell.empty() ? '\0' : kind_cell.front(); }

}  // namespace qx::subledger
