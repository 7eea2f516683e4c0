// The number cells of a row read ahead of posting: a row whose amount or credit-days cell does
// not convert is reported during validation, so that a bad number refuses the whole run instead
// of stopping the posting half-way with the rows before it already on file.
#ifndef QX_SUBLEDGER_NUMBER_CELLS_H_
#define QX_SUBLEDGER_NUMBER_CELLS_H_

#include <span>
#include <string>

#include "csv/import_grid.h"

namespace qx::subledger {

enum class NumberCellKind {
  kAmount,      // read with CellAmount
  kCreditDays,  // read with CellInteger
};

// A column of the CSV layout that posting reads as a number.
struct NumberColumn {
  int column;
  NumberCellKind kind;
};

// The messages for the cells of `columns` in row `r` that do not convert, in the order of
// `columns`: "[จำนวนเงินไม่ถูกต้อง (" + cell + ")]" for an amount and
// "[จำนวนวันเครดิตไม่ถูกต้อง (" + cell + ")]" for credit days. Empty when every cell converts.
std::string NumberCellMessages(const csv::ImportGrid& grid, int r,
                               std::span<const NumberColumn> columns);

}  // namespace qx::subledger

#endif  // QX_SUBLEDGER_NUMBER_CELLS_H_
