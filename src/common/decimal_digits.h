// Decimal conversions behind the fixed-decimal amount texts, in two forms that give the same
// bytes and values:
//
// - the general form, through the C library's decimal conversion, which covers every value;
// - the exact form, by 128-bit integer arithmetic on the binary value (a 64-bit significand
//   times a power of two), which covers every amount an import can meet and costs a small
//   fraction of the general one. It declines the values it does not cover, and the caller then
//   takes the general form.
//
// A fixed text is the amount taken to 18 significant digits (round to nearest, ties to even),
// rounded half away from zero at the last written decimal, cut to its first 20 characters, and
// written as zero without a minus sign when that text reads as zero.
//
// Only the number helpers use this unit; the rest of the system calls FormatFixed, RoundAmount
// and RealFromText.
#ifndef QX_COMMON_DECIMAL_DIGITS_H_
#define QX_COMMON_DECIMAL_DIGITS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace qx::common {

// Number texts are at most this long.
inline constexpr size_t kMaxFixedText = 20;
// Decimals beyond this add only zeros past the 20th character; callers clamp to it.
inline constexpr int kMaxFixedDecimals = 40;

// A number text of at most 20 characters, held without allocation.
struct NumberText {
  char chars[kMaxFixedText];
  size_t size = 0;

  // The text written so far.
  std::string_view view() const { return std::string_view(chars, size); }
};

// Needs 0 <= decimals <= kMaxFixedDecimals. Writes the fixed text of `x` into *text and returns
// true when |x| is zero, below 10^-(decimals + 1) (written as zero), or a normal value from
// 10^-10 up to 2^128; returns false (and leaves *text unspecified) for any other value. With up
// to 9 decimals that is every normal value below 2^128.
bool ExactFixedText(int decimals, long double x, NumberText* text);

// Needs 0 <= decimals <= kMaxFixedDecimals. The fixed text of any `x` through the C library;
// infinities and NaNs are written as zero.
std::string GeneralFixedText(int decimals, long double x);

// Reads `number`, an optional sign, digits and an optional "." with more digits, as the nearest
// long double, and returns true, when it has at most 19 significant digits (leading zeros do not
// count) and at most 27 after the point; returns false and leaves *value alone for any other
// text, and for every text while the floating-point environment is not the default one (round
// to nearest, 64-bit precision).
bool ExactPlainDecimal(std::string_view number, long double* value);

// Any decimal number text (sign, digits, point, exponent) as the nearest long double, read by
// the C library in the C locale; 0 when the text does not start with a number.
long double GeneralDecimal(const std::string& number);

}  // namespace qx::common

#endif  // QX_COMMON_DECIMAL_DIGITS_H_
