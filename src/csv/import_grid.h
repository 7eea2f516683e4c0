// The ImportGrid: a CSV file of accounting documents held in memory as a table of text cells,
// addressed by (column, row) from 0. Row 0 is the header row; rows 1 to RowCount() - 1 are data
// rows. Cells hold the file's bytes unchanged (code page 874); no character-set conversion
// takes place.
//
// How the bytes become cells:
//   - A line ends at LF. Every CR is dropped, so CR LF ends a line and a lone CR vanishes (a file
//     of CR-only line ends is one long line). A Ctrl-Z (byte 26) ends the text of its line and the
//     rest of that line is skipped; a Ctrl-Z before any text of a line ends the input. The last
//     line needs no line end, and a line end at the very end adds no row.
//   - The delimiter is chosen from the first two lines (see ChooseDelimiter); without one, each
//     line is one field.
//   - A field that starts with a double quote runs to its closing quote: the first quote that
//     ends an odd-length run of quotes and is followed by another character, or a quote that is
//     the last character of the line. Text between the closing quote and the next delimiter is
//     lost; so is text after a closing quote that no delimiter follows. Without a closing quote
//     the field is empty and the line goes on after the next delimiter. The last field of a line
//     loses one leading and one trailing quote; a delimiter at the very end adds no field.
//   - In every field each pair of quotes becomes one quote and each vertical tab (byte 11)
//     becomes CR LF. A blank line is a row whose cells are all empty.
//
// Storage is compact: all cell texts lie end to end in one byte arena, a flat array holds the
// end offset of every cell, and each row holds the index of its first cell. A cell starts where
// the one before it ends. Loading reads the file in blocks and splits each line as it comes, in
// time linear in the length of the line whatever its quotes.
#ifndef QX_CSV_IMPORT_GRID_H_
#define QX_CSV_IMPORT_GRID_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::csv {

// The delimiter candidates, in the order in which they win ties.
inline constexpr char kDelimiterCandidates[] = {',', ';', '#', '\t', '|', '@', '*', '-', '+', '&'};

// The delimiter of a file whose first two lines are `first` and `second` (`second` empty when the
// file has one line), or nothing when no candidate occurs. Three passes over the candidates, each
// only while no candidate has been chosen: equal run counts in both lines (a run of the character
// counts 1 when its length is odd or when it ends the line), then equal plain counts, then the
// larger plain count of either line. Within a pass the largest count wins, and ties go to the
// earlier candidate.
std::optional<char> ChooseDelimiter(std::string_view first, std::string_view second);

class ImportGrid {
 public:
  // An empty grid: no rows, no columns.
  ImportGrid();

  ImportGrid(ImportGrid&&) noexcept;
  ImportGrid& operator=(ImportGrid&&) noexcept;

  // Replaces the contents with the CSV file at `path`. Throws std::runtime_error with
  // "Cannot open file " + path when the file cannot be opened, "Cannot read file " + path when
  // reading it fails, and "File too large to load: " + path when its cells exceed the grid's
  // limits (4 GiB of cell text, 2^31 - 1 cells). The grid is unchanged when it throws.
  void Load(const std::string& path);

  // Replaces the contents with the CSV text `bytes`, read by the same rules as a file.
  void LoadBytes(std::string_view bytes);

  // Number of lines read, blank lines included.
  int RowCount() const { return static_cast<int>(row_first_cell_.size()) - 1; }

  // The largest number of fields on any line.
  int ColCount() const { return col_count_; }

  // Number of fields of row `r`; 0 for a blank line or a row beyond the grid.
  int FieldCount(int r) const;

  // The delimiter the last load chose, or nothing when each line was one field.
  std::optional<char> Delimiter() const { return delimiter_; }

  // Text of cell (c, r); the empty text beyond the fields of the row or beyond the grid. The view
  // stays valid until the grid is loaded again or destroyed.
  std::string_view Cell(int c, int r) const;

 private:
  friend class GridBuilder;

  std::string arena_;                     // every cell's text, end to end
  std::vector<uint32_t> cell_ends_;       // end offset in arena_ of each cell
  std::vector<uint32_t> row_first_cell_;  // index of each row's first cell, then the cell count
  int col_count_ = 0;
  std::optional<char> delimiter_;
};

}  // namespace qx::csv

#endif  // QX_CSV_IMPORT_GRID_H_
