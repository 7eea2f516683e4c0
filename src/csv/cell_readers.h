// Grid cells read as numbers: amounts (CellAmount) and 32-bit integers (CellInteger). A cell that
// does not read fails with common::ConversionError carrying the message the user sees.
//
// An amount cell is cleaned before it is read, so that "1,234.50", "(500)" and "฿1,000" read as
// numbers. The cleaned text must then be a decimal number:
//
//   number   := sign? mantissa exponent?
//   mantissa := digits ("." digits?)? | "." digits
//   exponent := ("E" | "e") sign? digits
//   sign     := "+" | "-"
//
// Its value must lie within the range of long double; a smaller magnitude reads as the nearest
// representable value (0 for the tiniest).
#ifndef QX_CSV_CELL_READERS_H_
#define QX_CSV_CELL_READERS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "csv/import_grid.h"
#include "platform/system.h"

namespace qx::csv {

inline constexpr char kNotAnAmountMessage[] = "Cell does not contain a float value";
inline constexpr char kNotAnIntegerMessage[] = "Cell does not contain integer value";

// The user's regional decimal and thousands separators.
platform::NumberSeparators RegionalSeparators();

// The text of an amount cell cleaned for reading: parentheses or a dropped leading "-" make it
// negative; leading characters other than digits, "E", "e" and the two separators are dropped
// while more than one character is left; then, from the left, thousands separators are skipped,
// the decimal separator becomes ".", and "+", "-", ".", digits, "E" and "e" are kept up to the
// first other character; "-" is put in front of a negative amount.
std::string CleanAmountText(std::string_view text, platform::NumberSeparators separators);

// The amount that `text` holds: 0 when the cleaned text is empty or "-" alone. Throws
// common::ConversionError(kNotAnAmountMessage) when the cleaned text is no decimal number or lies
// beyond the range of long double.
long double ReadAmount(std::string_view text, platform::NumberSeparators separators);

// ReadAmount of cell (c, r) with the user's regional separators.
long double CellAmount(const ImportGrid& grid, int c, int r);

// ReadAmount of cell (c, r) with the given separators.
long double CellAmount(const ImportGrid& grid, int c, int r, platform::NumberSeparators separators);

// The integer that `text` holds, read without cleaning: 0 when it is empty or "-" alone;
// otherwise leading blanks, an optional sign and decimal digits up to the end of the text, within
// the 32-bit range. Throws common::ConversionError(kNotAnIntegerMessage) otherwise.
int32_t ReadCellInteger(std::string_view text);

// ReadCellInteger of cell (c, r).
int32_t CellInteger(const ImportGrid& grid, int c, int r);

}  // namespace qx::csv

#endif  // QX_CSV_CELL_READERS_H_
