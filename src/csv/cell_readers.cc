/*
 * Reads grid cells as amounts and 32-bit integers. For an amount, CleanAmountText turns the cell
 * into plain number text, IsDecimalNumber checks it against the grammar, and StringToAmount
 * converts it; ReadAmount runs these in that order. Integers skip cleaning and are parsed digit by
 * digit in ReadCellInteger. Every failure throws common::ConversionError with one of the two user
 * messages.
 */
#include "csv/cell_readers.h"

#include <locale.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "common/numbers.h"

namespace qx::csv {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Leading characters that the cleaning keeps: a number can start with them.
bool StartsNumber(char c, platform::NumberSeparators separators) {
  return IsDigit(c) || c == 'E' || c == 'e' || c == separators.thousands || c == separators.decimal;
}

bool IsKeptNumberChar(char c) {
  return IsDigit(c) || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
}

size_t SkipDigits(std::string_view text, size_t i) {
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i;
}

size_t SkipSign(std::string_view text, size_t i) {
  return i < text.size() && (text[i] == '+' || text[i] == '-') ? i + 1 : i;
}

// True when the whole of `text` is a decimal number with optional exponent.
bool IsDecimalNumber(std::string_view text) {
  size_t i = SkipSign(text, 0);
  const size_t integer_end = SkipDigits(text, i);
  size_t digits = integer_end - i;
  i = integer_end;
  if (i < text.size() && text[i] == '.') {
    const size_t fraction_end = SkipDigits(text, i + 1);
    digits += fraction_end - (i + 1);
    i = fraction_end;
  }
  // The mantissa needs a digit on either side of the point, so "5." and ".5" pass while "." and
  // "+." fail.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    const size_t exponent_start = SkipSign(text, i + 1);
    i = SkipDigits(text, exponent_start);
    if (i == exponent_start) return false;
  }
  return i == text.size();
}

// The text is read in the C locale whatever locale the program runs in, since the cleaning has
// already turned the user's decimal separator into ".".
long double StringToAmount(const std::string& number) {
  // Created on first use and kept for the rest of the run, so "." is always the decimal point
  // here.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  errno = 0;
  const long double value = strtold_l(number.c_str(), nullptr, c_locale);
  // Only overflow throws; an underflow may also set ERANGE but leaves a finite value near 0, which
  // is returned.
  if (errno == ERANGE && std::isinf(value)) {
    throw common::ConversionError(kNotAnAmountMessage);
  }
  return value;
}

}  // namespace

platform::NumberSeparators RegionalSeparators() {
  return {platform::DecimalSeparator(), platform::ThousandSeparator()};
}

std::string CleanAmountText(std::string_view text, platform::NumberSeparators separators) {
  // Accounting form: "(500)" loses "(" in the loop below and stops copying at ")", giving "-500".
  bool negative = text.size() >= 2 && text.front() == '(' && text.back() == ')';
  // The size guard keeps the last character, so a cell such as "N/A" ends as "A", which the copy
  // loop then stops at, giving "".
  while (text.size() > 1 && !StartsNumber(text.front(), separators)) {
    if (text.front() == '-') negative = true;
    text.remove_prefix(1);
  }
  std::string cleaned = negative ? "-" : "";
  for (char c : text) {
    // With ',' as thousands and '.' as decimal, "1,234.50" becomes "1234.50"; with the two
    // swapped, "1.234,50" gives the same text.
    if (c == separators.thousands) continue;
    if (c == separators.decimal) {
      cleaned.push_back('.');
    } else if (IsKeptNumberChar(c)) {
      cleaned.push_back(c);
    } else {
      // Trailing text such as " USD" is cut off, but an inner "-", as in "5-3", is kept and later
      // fails the grammar.
      break;
    }
  }
  return cleaned;
}

long double ReadAmount(std::string_view text, platform::NumberSeparators separators) {
  const std::string cleaned = CleanAmountText(text, separators);
  if (cleaned.empty() || cleaned == "-") return 0;
  if (!IsDecimalNumber(cleaned)) throw common::ConversionError(kNotAnAmountMessage);
  return StringToAmount(cleaned);
}

long double CellAmount(const ImportGrid& grid, int c, int r) {
  return ReadAmount(grid.Cell(c, r), RegionalSeparators());
}

long double CellAmount(const ImportGrid& grid, int c, int r,
                       platform::NumberSeparators separators) {
  return ReadAmount(grid.Cell(c, r), separators);
}

int32_t ReadCellInteger(std::string_view text) {
  if (text.empty() || text == "-") return 0;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const bool negative = i < text.size() && text[i] == '-';
  i = SkipSign(text, i);
  const size_t digits_start = i;
  // One past the largest magnitude, so that the smallest int32 still fits.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t magnitude = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    // The check after each digit stops the magnitude before it can overflow, however long the
    // digit string is.
    if (magnitude > kLimit) throw common::ConversionError(kNotAnIntegerMessage);
  }
  if (i == digits_start || i != text.size()) throw common::ConversionError(kNotAnIntegerMessage);
  const int64_t value = negative ? -magnitude : magnitude;
  // 2147483648 gets this far only so that "-2147483648" can give the smallest int32; unsigned it
  // throws here.
  if (value > std::numeric_limits<int32_t>::max()) {
    throw common::ConversionError(kNotAnIntegerMessage);
  }
  return static_cast<int32_t>(value);
}

int32_t CellInteger(const ImportGrid& grid, int c, int r) {
  return ReadCellInteger(grid.Cell(c, r));
}

}  // namespace qx::csv
