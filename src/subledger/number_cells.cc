/*
 * Finds a row's number cells that will not convert. It runs the cell readers that posting uses,
 * CellAmount or CellInteger by column kind, and catches ConversionError. Each failing cell adds
 * its opening text, the raw cell and a closing bracket, in column order.
 */
#include "subledger/number_cells.h"

#include "common/cp874.h"
#include "common/numbers.h"
#include "csv/cell_readers.h"

namespace qx::subledger {

namespace {

bool Converts(const csv::ImportGrid& grid, int r, const NumberColumn& column) {
  try {
    if (column.kind == NumberCellKind::kAmount) {
      csv::CellAmount(grid, column.column, r);
    } else {
      csv::CellInteger(grid, column.column, r);
    }
    return true;
  } catch (const common::ConversionError&) {
    return false;
  }
}

// Built on the first call and returned by reference; any kind other than kAmount gets the
// credit-days text.
const std::string& MessageOpening(NumberCellKind kind) {
  static const std::string kAmount = common::Tis("[จำนวนเงินไม่ถูกต้อง (");
  static const std::string kCreditDays = common::Tis("[จำนวนวันเครดิตไม่ถูกต้อง (");
  return kind == NumberCellKind::kAmount ? kAmount : kCreditDays;
}

}  // namespace

std::string NumberCellMessages(const csv::ImportGrid& grid, int r,
                               std::span<const NumberColumn> columns) {
  std::string messages;
  for (const NumberColumn& column : columns) {
    if (Converts(grid, r, column)) continue;
    messages += MessageOpening(column.kind);
    // The cell's text goes in unchanged, so the message shows what the row actually holds.
    messages += grid.Cell(column.column, r);
    messages += ")]";
  }
  return messages;
}

}  // namespace qx::subledger
