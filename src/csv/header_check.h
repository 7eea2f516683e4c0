// The header check of an import: named cells of row 0 must hold their expected headings.
#ifndef QX_CSV_HEADER_CHECK_H_
#define QX_CSV_HEADER_CHECK_H_

#include <span>
#include <string_view>

#include "csv/import_grid.h"

namespace qx::csv {

// One header cell to test: its column in row 0 and the heading it must match (code page 874).
struct HeaderCell {
  int column;
  std::string_view heading;
};

// True when `cell` is not empty and occurs as a whole inside `heading`, byte for byte. So the
// heading itself and any non-empty part of it pass; a longer or different text fails.
bool HeaderCellPasses(std::string_view cell, std::string_view heading);

// True when every cell of `expected`, tested in order, passes in row 0 of `grid`.
bool HeaderPasses(const ImportGrid& grid, std::span<const HeaderCell> expected);

}  // namespace qx::csv

#endif  // QX_CSV_HEADER_CHECK_H_
