// The small tests that the payables and receivables row validations both make.
#ifndef QX_SUBLEDGER_ROW_CHECKS_H_
#define QX_SUBLEDGER_ROW_CHECKS_H_

#include <span>
#include <string>
#include <string_view>

#include "csv/import_grid.h"
#include "isam/file_block.h"

namespace qx::subledger {

// A message that quotes a cell: `opening` + `cell` + ")]".
std::string CellMessage(std::string_view opening, std::string_view cell);

// True when `key` is found in index `key_number` of `table`. A lookup that fails for another
// reason than a missing key counts as not found.
bool KeyOnFile(isam::DataFileHandle table, int key_number, std::string_view key);

// True when date cell `date` lies in an open period: its period for `year_start` is at least
// `first_open_period` (and so not 0).
bool InOpenPeriod(std::string_view year_start, int first_open_period, std::string_view date);

// The date key one year before `year_start`, the earliest allowed cheque or payment date; empty
// when the year start is no date, so that no date counts as too early.
std::string EarliestPaymentKey(std::string_view year_start);

// True when date cell `column` of row `r` is not empty and its date key is smaller than
// `earliest_key`.
bool DateTooEarly(const csv::ImportGrid& grid, int r, int column, std::string_view earliest_key);

// True when any of `columns` of row `r` fails the date test (an empty cell passes).
bool AnyInvalidDate(const csv::ImportGrid& grid, int r, std::span<const int> columns);

// True when any of `columns` of row `r` is empty.
bool AnyEmpty(const csv::ImportGrid& grid, int r, std::span<const int> columns);

// The kind letter of a row: the first character of its kind cell, '\0' when that is empty.
char KindLetter(std::string_view kind_cell);

}  // namespace qx::subledger

#endif  // QX_SUBLEDGER_ROW_CHECKS_H_
