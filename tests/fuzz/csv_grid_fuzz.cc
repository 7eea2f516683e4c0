// The CSV grid: loading arbitrary bytes (from a file, as the import does, and from memory, which
// must agree), the delimiter choice, and the header check of both import kinds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "csv/header_check.h"
#include "csv/import_grid.h"
#include "fuzz_support.h"
#include "payables/payables_import.h"
#include "receivables/receivables_import.h"

namespace {

// Fails at once when the grid has fewer columns than the kind needs; otherwise turns the kind's
// expected headings into HeaderCells and leaves the verdict to HeaderPasses.
bool KindHeaderPasses(const qx::csv::ImportGrid& grid, const qx::subledger::ImportKind& kind) {
  if (grid.ColCount() < kind.minimum_columns) return false;
  std::vector<qx::csv::HeaderCell> cells;
  for (const auto& expected : kind.header) cells.push_back({expected.column, expected.heading});
  return qx::csv::HeaderPasses(grid, cells);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using qx::fuzz::Require;
  qx::fuzz::EnterScratchDirectory();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Written to a file so that Load and LoadBytes get the same bytes.
  qx::fuzz::WriteBytes("import.csv", bytes);

  qx::csv::ImportGrid grid;
  grid.Load("import.csv");
  qx::csv::ImportGrid same;
  same.LoadBytes(bytes);
  Require(grid.RowCount() == same.RowCount() && grid.ColCount() == same.ColCount() &&
              grid.Delimiter() == same.Delimiter(),
          "a file and its bytes load alike");

  size_t cell_bytes = 0;
  for (int r = 0; r < grid.RowCount(); ++r) {
    Require(grid.FieldCount(r) <= grid.ColCount(), "no row has more fields than ColCount");
    // Going to c == ColCount reaches one column past the last, so cells beyond a row must also
    // agree between the two grids.
    for (int c = 0; c <= grid.ColCount(); ++c) {
      const std::string_view cell = grid.Cell(c, r);
      Require(cell == same.Cell(c, r), "a file and its bytes give the same cells");
      cell_bytes += cell.size();
    }
  }
  // A row past the end and column -1 must both give empty cells, not fail.
  Require(grid.Cell(0, grid.RowCount()).empty() && grid.Cell(-1, 0).empty(),
          "cells beyond the grid are empty");
  // A vertical tab grows into CR LF; nothing else adds bytes.
  size_t tabs = 0;
  for (char c : bytes) tabs += c == '\v';
  // For example, "a\vb" is 3 bytes with one vertical tab, so its cells may hold at most 4 bytes.
  Require(cell_bytes <= bytes.size() + tabs, "cells hold no more than the file");

  const size_t first_end = bytes.find('\n');
  const std::string_view first = bytes.substr(0, first_end);
  // Without a newline there is no second line, and ChooseDelimiter gets an empty one.
  const std::string_view second =
      first_end == std::string_view::npos ? std::string_view() : bytes.substr(first_end + 1);
  qx::csv::ChooseDelimiter(first, second.substr(0, second.find('\n')));

  KindHeaderPasses(grid, qx::payables::PayablesImport());
  KindHeaderPasses(grid, qx::receivables::ReceivablesImport());
  if (grid.RowCount() > 0) {
    const std::string heading(grid.Cell(0, 0));
    const qx::csv::HeaderCell own[] = {{0, heading}};
    // A non-empty top-left cell, asked for as the heading of column 0, must match itself.
    Require(heading.empty() || qx::csv::HeaderPasses(grid, own), "a cell passes as its own heading");
  }
  return 0;
}
