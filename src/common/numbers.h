// Number texts: reading integers and amounts that may carry thousands separators, writing
// amounts with a fixed number of decimals, rounding amounts through their text form, applying a
// discount or VAT written as an amount or as a chain of percentages, and money formatting.
//
// Texts are code page 874 bytes. Numbers are written with "." as decimal point, "-" before
// negative values, no "+" and no exponent.
//
// Every routine here accepts any text. The readers are lenient: they read the valid leading part
// of a text and ignore the rest, so "12a" reads as 12, "1.5.6" as 1.5 and "abc" as 0. Nothing
// here reports an error for a text that is not a number; callers that need to refuse such a text
// use the strict forms (ReadInteger's `complete`).
#ifndef QX_COMMON_NUMBERS_H_
#define QX_COMMON_NUMBERS_H_

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qx::common {

// Amounts are the 80-bit x87 extended type; the record layouts store its first 10 bytes.
static_assert(std::numeric_limits<long double>::digits == 64,
              "amounts need the 80-bit x87 extended type");

// Decimals of every amount that the imports round or format.
inline constexpr int kAmountDecimals = 2;

// A number cell or a date text that the strict readers refuse. Carries the message shown to the
// user.
class ConversionError : public std::runtime_error {
 public:
  explicit ConversionError(const std::string& message) : std::runtime_error(message) {}
};

// The result of reading a whole number from the start of a text.
struct IntegerReading {
  int64_t value = 0;      // the leading number, saturated to the 32-bit range; 0 when none
  bool complete = false;  // true when the whole text is one number and nothing else
};

// Reads a whole number from the start of `text`: leading spaces, an optional "+" or "-", then
// decimal digits, or with `allow_hex` also "$" followed by hexadecimal digits. Reading stops at
// the first character that does not fit. Never fails.
IntegerReading ReadInteger(std::string_view text, bool allow_hex);

// Every "," removed, then the leading decimal integer; 0 when there is none. Values beyond the
// 32-bit range saturate to its limits.
int32_t IntFromText(std::string_view text);

// Every "," removed, then the leading decimal number (sign, digits, optional "." and decimals,
// optional exponent); 0 when there is none. A value beyond the range becomes infinite.
long double RealFromText(std::string_view text);

// The integer in plain decimal, "-" for negatives, no separators or padding.
std::string IntToText(int64_t value);

// `x` in fixed-point notation with `decimals` digits after the point (negative counts as 0),
// taken first to 18 significant digits, then rounded half away from zero at the last written
// digit; at most 20 characters; "0" with the decimals when the text is zero or not a number.
std::string FormatFixed(int decimals, long double x);

// Replaces *x by its value rounded to `decimals` through its FormatFixed text.
void RoundAmount(long double* x, int decimals);

// The multiplier that a percent chain such as "10+5%" stands for (1.155 as an increase, 0.855 as
// a decrease); each percentage applies to the result of the one before. Only the first 5 terms
// count. The last character of `chain` is taken to be the "%".
long double PercentFactor(std::string_view chain, bool increase);

// `x` increased by an amount-or-percent text, rounded to 2 decimals.
long double AddAmountOrPercent(std::string_view text, long double x);

// `x` decreased by an amount-or-percent text, rounded to 2 decimals.
long double SubtractAmountOrPercent(std::string_view text, long double x);

// The size of the increase or decrease that `text` makes to `x`, rounded to 2 decimals.
long double AmountOrPercentDifference(std::string_view text, bool increase, long double x);

// Inserts up to three thousands separators into `s`, the 2-decimal FormatFixed text of `x`,
// according to the magnitude of `x`. A text too short for a separator is left as it is.
std::string InsertThousandSeparators(std::string s, long double x);

// `s` when it fits `width`; else `s` without separators when that fits; else `width` stars.
std::string FitMoneyWidth(std::string s, int width);

// `x` rounded to 2 decimals with thousands separators, right-aligned in `width` characters
// (clamped to 1..25), falling back to no separators or to stars when it does not fit.
std::string FormatMoney(int width, long double x);

// FormatMoney(20, x) with every space removed.
std::string FormatMoneyTrimmed(long double x);

// The money text without its point and decimals: FormatMoneyTrimmed for `width` 0, otherwise
// FormatMoney(width + 3, x); the last 3 characters are then dropped.
std::string FormatWholeMoney(int width, long double x);

}  // namespace qx::common

#endif  // QX_COMMON_NUMBERS_H_
