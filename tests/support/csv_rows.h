// Small import files for the row tests: a header line and data rows given cell by cell.
#ifndef QX_TESTS_SUPPORT_CSV_ROWS_H_
#define QX_TESTS_SUPPORT_CSV_ROWS_H_

#include <string>
#include <vector>

#include "csv/import_grid.h"

namespace qx::testing {

using Cells = std::vector<std::string>;

// The CSV text of `rows` under a header line of `header_cells` cells, each line CR LF ended.
// Cells are written as given, so a cell holding a comma must carry its own quotes.
inline std::string CsvText(const std::vector<Cells>& rows, int header_cells = 22) {
  std::string text;
  for (int c = 0; c < header_cells; ++c) text += (c ? ",h" : "h") + std::to_string(c);
  text += "\r\n";
  for (const Cells& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) text += (c ? "," : "") + row[c];
    text += "\r\n";
  }
  return text;
}

// The grid of CsvText(rows): row 1 is rows[0].
inline csv::ImportGrid CsvRows(const std::vector<Cells>& rows) {
  csv::ImportGrid grid;
  grid.LoadBytes(CsvText(rows));
  return grid;
}

}  // namespace qx::testing

#endif  // QX_TESTS_SUPPORT_CSV_ROWS_H_
