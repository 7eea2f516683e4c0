/*
 * Tests row 0 of an import grid against expected headings by substring search; all_of stops at the
 * first failing cell.
 */
#include "csv/header_check.h"

#include <algorithm>

namespace qx::csv {

bool HeaderCellPasses(std::string_view cell, std::string_view heading) {
  return !cell.empty() && heading.find(cell) != std::string_view::npos;
}

bool HeaderPasses(const ImportGrid& grid, std::span<const HeaderCell> expected) {
  return std::all_of(expected.begin(), expected.end(), [&](const HeaderCell& header) {
    return HeaderCellPasses(grid.Cell(header.column, 0), header.heading);
  });
}

}  // namespace qx::csv
