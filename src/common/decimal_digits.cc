#include "common/decimal_digits.h"

#include <locale.h>
#include <stdlib.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace qx::common {

namespace {

using uint128 = unsigned __int128;

// Significant digits that an amount is taken to before it is rounded at the requested place.
constexpr int kSignificantDigits = 18;
constexpr uint64_t kLowestSignificand = 100'000'000'000'000'000;   // 10^17
constexpr uint64_t kSignificandLimit = 1'000'000'000'000'000'000;  // 10^18

// ---------------------------------------------------------------------------------------------
// General form.

// strtold follows the process locale's decimal point, which the GUI toolkit may have changed;
// amounts always use ".".
locale_t ClassicLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

// The 18 significant digits of |x| and the decimal exponent of the first one.
struct SignificantDigits {
  std::string digits;
  int exponent = 0;
};

SignificantDigits ToSignificantDigits(long double magnitude) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), magnitude,
                              std::chars_format::scientific, kSignificantDigits - 1);
  std::string_view text(buffer, result.ptr - buffer);  // d.ddddddddddddddddde±N
  SignificantDigits out;
  size_t e = text.find('e');
  out.digits.push_back(text[0]);
  out.digits.append(text.substr(2, e - 2));
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  out.exponent);
  return out;
}

// Adds one to a string of decimal digits.
void IncrementDigits(std::string* digits) {
  for (size_t i = digits->size(); i-- > 0;) {
    if ((*digits)[i] != '9') {
      ++(*digits)[i];
      return;
    }
    (*digits)[i] = '0';
  }
  digits->insert(digits->begin(), '1');
}

// The magnitude as a whole number of units of 10^-decimals, rounded half away from zero.
std::string ScaledUnits(long double magnitude, int decimals) {
  SignificantDigits sig = ToSignificantDigits(magnitude);
  int kept = sig.exponent + 1 + decimals;
  if (kept < 0) return "0";
  if (kept >= kSignificantDigits) return sig.digits + std::string(kept - kSignificantDigits, '0');
  std::string units = sig.digits.substr(0, kept);
  if (sig.digits[kept] >= '5') IncrementDigits(&units);
  return units.empty() ? "0" : units;
}

std::string PlaceDecimalPoint(std::string units, int decimals) {
  if (units.size() < static_cast<size_t>(decimals) + 1) {
    units.insert(0, decimals + 1 - units.size(), '0');
  }
  if (decimals > 0) units.insert(units.size() - decimals, ".");
  return units;
}

std::string ZeroText(int decimals) {
  std::string text = PlaceDecimalPoint("0", decimals);
  if (text.size() > kMaxFixedText) text.resize(kMaxFixedText);
  return text;
}

std::string UncutFixedText(int decimals, long double x) {
  if (!std::isfinite(x)) return ZeroText(decimals);
  std::string text = PlaceDecimalPoint(ScaledUnits(std::fabs(x), decimals), decimals);
  if (std::signbit(x)) text.insert(0, "-");
  return text;
}

// ---------------------------------------------------------------------------------------------
// Exact form.

// A long double division rounds by the current rounding mode and precision control, while the C
// library reads a decimal at full precision whatever the precision control says. The exact
// reading matches it under the default environment, round to nearest with 64-bit precision,
// which the program never changes; under any other it declines. The fixed text needs no such
// care: it is made of integers only, and the library's 18 digits are always rounded to nearest.
bool DefaultFloatEnvironment() {
#if defined(__x86_64__) || defined(__i386__)
  constexpr uint16_t kRoundingAndPrecision = 0x0F00;
  constexpr uint16_t kNearestAndExtended = 0x0300;
  uint16_t control;
  asm("fnstcw %0" : "=m"(control));
  return (control & kRoundingAndPrecision) == kNearestAndExtended;
#else
  return false;
#endif
}

constexpr std::array<uint128, 39> MakePowersOfTen() {
  std::array<uint128, 39> powers{};
  powers[0] = 1;
  for (size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}
constexpr std::array<uint128, 39> kPowersOfTen = MakePowersOfTen();

// 5^27 is the highest power of five below 2^64, so a 64-bit significand times any of these
// fits 128 bits.
constexpr int kMaxPowerOfFive = 27;
constexpr std::array<uint64_t, kMaxPowerOfFive + 1> MakePowersOfFive() {
  std::array<uint64_t, kMaxPowerOfFive + 1> powers{};
  powers[0] = 1;
  for (size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 5;
  return powers;
}
constexpr std::array<uint64_t, kMaxPowerOfFive + 1> kPowersOfFive = MakePowersOfFive();

// Every power of ten up to 10^27 is a long double exactly (5^27 < 2^64), so a decimal with up to
// 27 decimals is its integer of digits divided by one of these, and the division rounds once.
constexpr int kMaxExactDecimals = 27;
// Any integer of 19 digits is below 2^64, so it is a long double exactly.
constexpr int kMaxExactDigits = 19;
constexpr std::array<long double, kMaxExactDecimals + 1> MakeLongPowersOfTen() {
  std::array<long double, kMaxExactDecimals + 1> powers{};
  for (size_t i = 0; i < powers.size(); ++i) powers[i] = static_cast<long double>(kPowersOfTen[i]);
  return powers;
}
constexpr std::array<long double, kMaxExactDecimals + 1> kLongPowersOfTen = MakeLongPowersOfTen();

// Binary exponents handled by integer arithmetic. Above the top the integer no longer fits 128
// bits; below the bottom a value is under 2^-139, far below half a unit of 40 decimals.
constexpr int kHighestBinaryExponent = 127;
constexpr int kLowestBinaryExponent = -140;
constexpr int kExponentBias = 16383;
constexpr int kSignificandBits = 64;

// floor(b * log10(2)): the decimal exponent of 2^b. 78913 / 2^18 is close enough to log10(2)
// for every b in our range, which the static_assert below proves.
constexpr int FloorLog10Pow2(int b) {
  return b >= 0 ? (b * 78913) >> 18 : -(((-b) * 78913) >> 18) - 1;
}

// True when 10^n <= 2^b < 10^(n+1) for n = FloorLog10Pow2(b), checked as 5^n <= 2^(b-n) and
// 5^(n+1) > 2^(b-n-1), which fit 128 bits for 0 <= b <= 140. Negative b follow, since 2^b is
// never a power of ten for b != 0.
constexpr bool FloorLog10Pow2IsExact() {
  for (int b = 0; b <= -kLowestBinaryExponent; ++b) {
    int n = FloorLog10Pow2(b);
    uint128 five_n = 1;
    for (int i = 0; i < n; ++i) five_n *= 5;
    if (five_n > (uint128{1} << (b - n))) return false;
    if (b - n - 1 >= 0 && five_n * 5 <= (uint128{1} << (b - n - 1))) return false;
  }
  return true;
}
static_assert(FloorLog10Pow2IsExact());

// |x| = significand × 2^(binary_exponent - 63), with the significand's top bit set for every
// normal value.
struct BinaryParts {
  uint64_t significand = 0;
  int biased_exponent = 0;
  bool negative = false;

  int BinaryExponent() const { return biased_exponent - kExponentBias; }
};

BinaryParts Decompose(long double x) {
  static_assert(sizeof(long double) >= 10);
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &x, sizeof(x));
  BinaryParts parts;
  std::memcpy(&parts.significand, bytes, sizeof(parts.significand));
  uint16_t sign_and_exponent;
  std::memcpy(&sign_and_exponent, bytes + 8, sizeof(sign_and_exponent));
  parts.biased_exponent = sign_and_exponent & 0x7FFF;
  parts.negative = (sign_and_exponent & 0x8000) != 0;
  return parts;
}

// What lies beyond the last digit kept, against half a unit of that digit.
enum class Remainder { kZero, kBelowHalf, kHalf, kAboveHalf };

Remainder ClassifyRemainder(uint128 rest, uint128 unit) {
  if (rest == 0) return Remainder::kZero;
  uint128 other = unit - rest;
  if (rest < other) return Remainder::kBelowHalf;
  return rest == other ? Remainder::kHalf : Remainder::kAboveHalf;
}

// Drops the last digit of *kept, folding it into the remainder beyond.
void DropLastDigit(uint64_t* kept, Remainder* rest) {
  uint64_t digit = *kept % 10;
  *kept /= 10;
  if (digit == 0) {
    if (*rest != Remainder::kZero) *rest = Remainder::kBelowHalf;
  } else if (digit < 5) {
    *rest = Remainder::kBelowHalf;
  } else if (digit == 5) {
    *rest = *rest == Remainder::kZero ? Remainder::kHalf : Remainder::kAboveHalf;
  } else {
    *rest = Remainder::kAboveHalf;
  }
}

// The value rounded to 18 significant digits: digits × 10^(exponent - 17), with
// 10^17 <= digits < 10^18.
struct Significand {
  uint64_t digits = 0;
  int exponent = 0;
};

// floor(|x| × 10^(17 - estimate)) with what lies beyond it, where estimate is the decimal
// exponent of |x| or one less. Returns false when that needs more than 128 bits, which happens
// only below 10^-10.
bool ScaleToDigits(const BinaryParts& parts, int estimate, uint64_t* kept, Remainder* rest) {
  int scale = kSignificantDigits - 1 - estimate;
  int shift = parts.BinaryExponent() - (kSignificandBits - 1);
  if (scale >= 0) {
    // A value below 10^18 has a fraction in binary (shift < 0). Of 10^scale = 5^scale × 2^scale
    // only the five part multiplies; the two part shortens the fraction, which stays positive.
    if (scale > kMaxPowerOfFive) return false;
    uint128 scaled = uint128{parts.significand} * kPowersOfFive[scale];
    int fraction_bits = -shift - scale;
    uint128 unit = uint128{1} << fraction_bits;
    *kept = static_cast<uint64_t>(scaled >> fraction_bits);
    *rest = ClassifyRemainder(scaled & (unit - 1), unit);
    return true;
  }
  uint128 numerator = uint128{parts.significand} << (shift > 0 ? shift : 0);
  uint128 unit = kPowersOfTen[-scale] << (shift < 0 ? -shift : 0);
  *kept = static_cast<uint64_t>(numerator / unit);
  *rest = ClassifyRemainder(numerator % unit, unit);
  return true;
}

// |x| to 18 significant digits, round to nearest with ties to even, as the C library writes it
// under the default rounding mode. Returns false when |x| is out of reach of 128 bits.
bool RoundToSignificand(const BinaryParts& parts, Significand* out) {
  int estimate = FloorLog10Pow2(parts.BinaryExponent());
  uint64_t kept;
  Remainder rest;
  if (!ScaleToDigits(parts, estimate, &kept, &rest)) return false;
  // The estimate was one short: 19 digits came out. Dropping the last one before rounding keeps
  // the rounding single.
  if (kept >= kSignificandLimit) {
    DropLastDigit(&kept, &rest);
    ++estimate;
  }
  if (rest == Remainder::kAboveHalf || (rest == Remainder::kHalf && (kept & 1) != 0)) ++kept;
  if (kept == kSignificandLimit) {
    kept = kLowestSignificand;
    ++estimate;
  }
  out->digits = kept;
  out->exponent = estimate;
  return true;
}

// True when |x| < 10^-(decimals + 1): even taken to 18 digits it stays below half a unit of
// the last decimal, so it is written as zero.
bool RoundsToZero(const BinaryParts& parts, int decimals) {
  int b = parts.BinaryExponent();
  if (b < kLowestBinaryExponent) return true;
  if (decimals <= 18) {
    // |x| = significand / 2^fraction_bits, compared exactly with 10^-(decimals + 1).
    int fraction_bits = (kSignificandBits - 1) - b;
    if (fraction_bits <= 0) return false;
    if (fraction_bits >= 128) return true;
    return parts.significand * kPowersOfTen[decimals + 1] < (uint128{1} << fraction_bits);
  }
  // Here |x| < 10^(FloorLog10Pow2(b) + 2), a bound that serves without the exact comparison.
  return FloorLog10Pow2(b) <= -decimals - 3;
}

// The units of 10^-decimals, rounded half away from zero at that place: lead × 10^zeros.
struct UnitCount {
  uint64_t lead = 0;
  int zeros = 0;
};

UnitCount ToUnits(const Significand& value, int decimals) {
  int kept = value.exponent + 1 + decimals;  // digits of the significand before the place
  UnitCount units;
  if (kept < 0) return units;
  if (kept >= kSignificantDigits) {
    units.lead = value.digits;
    units.zeros = kept - kSignificantDigits;
    return units;
  }
  uint64_t unit = static_cast<uint64_t>(kPowersOfTen[kSignificantDigits - kept]);
  units.lead = value.digits / unit + (value.digits % unit >= unit / 2 ? 1 : 0);
  return units;
}

// "00" to "99", so that digits are written two at a time.
constexpr std::array<char, 200> MakeDigitPairs() {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}
constexpr std::array<char, 200> kDigitPairs = MakeDigitPairs();

// Writes the last `count` digits of `value` so that they end just before `end`; returns where
// they start.
char* WriteDigitsBefore(uint64_t value, int count, char* end) {
  for (; count >= 2; count -= 2) {
    end -= 2;
    std::memcpy(end, &kDigitPairs[2 * (value % 100)], 2);
    value /= 100;
  }
  if (count == 1) *--end = static_cast<char>('0' + value % 10);
  return end;
}

// Decimal digits of `value`; 1 for zero.
int DigitCount(uint64_t value) {
  int count = 1;
  while (count < 20 && value >= static_cast<uint64_t>(kPowersOfTen[count])) ++count;
  return count;
}

void Append(NumberText* text, char c) {
  if (text->size < kMaxFixedText) text->chars[text->size++] = c;
}

void WriteZero(int decimals, NumberText* text) {
  text->size = 0;
  Append(text, '0');
  if (decimals > 0) Append(text, '.');
  for (int i = 0; i < decimals; ++i) Append(text, '0');
}

// The common case, written right to left in place: the units are the significand's leading
// digits, at most 19 decimals, and the whole text fits 20 characters. Returns false otherwise.
bool WriteShortUnits(bool negative, const UnitCount& units, int decimals, NumberText* text) {
  if (units.zeros != 0 || decimals > 19) return false;
  uint64_t scale = static_cast<uint64_t>(kPowersOfTen[decimals]);
  uint64_t whole = units.lead / scale;
  int whole_digits = DigitCount(whole);
  size_t size = (negative ? 1 : 0) + whole_digits + (decimals > 0 ? decimals + 1 : 0);
  if (size > kMaxFixedText) return false;
  char* start = WriteDigitsBefore(units.lead % scale, decimals, text->chars + size);
  if (decimals > 0) *--start = '.';
  WriteDigitsBefore(whole, whole_digits, start);
  if (negative) text->chars[0] = '-';
  text->size = size;
  return true;
}

// Any units: the point before the last `decimals` digits, at least one digit before it, cut to
// 20 characters.
void WriteUnits(bool negative, const UnitCount& units, int decimals, NumberText* text) {
  char lead[20];
  int lead_digits = DigitCount(units.lead);
  WriteDigitsBefore(units.lead, lead_digits, lead + lead_digits);
  int digits = lead_digits + units.zeros;
  int width = digits > decimals ? digits : decimals + 1;
  int point = width - decimals;
  int padding = width - digits;
  text->size = 0;
  if (negative) Append(text, '-');
  for (int i = 0; i < width && text->size < kMaxFixedText; ++i) {
    if (i == point) Append(text, '.');
    int j = i - padding;
    Append(text, j >= 0 && j < lead_digits ? lead[j] : '0');
  }
}

// Reads decimal digits into *digits from `p` on, counting those from the first non-zero one;
// returns where the digits end. Past 19 significant digits the sum wraps, and the count says so.
const char* AccumulateDigits(const char* p, const char* end, uint64_t* digits, int* significant) {
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    *digits = *digits * 10 + static_cast<uint64_t>(*p - '0');
    if (*digits != 0) ++*significant;
  }
  return p;
}

bool HasNonZeroDigit(std::string_view text) {
  for (char c : text) {
    if (c >= '1' && c <= '9') return true;
  }
  return false;
}

}  // namespace

bool ExactFixedText(int decimals, long double x, NumberText* text) {
  BinaryParts parts = Decompose(x);
  if (parts.biased_exponent == 0 && parts.significand == 0) {
    WriteZero(decimals, text);
    return true;
  }
  // Infinities, NaNs, subnormals and the encodings the x87 unit no longer accepts.
  bool normal = parts.biased_exponent != 0 && parts.biased_exponent != 0x7FFF &&
                (parts.significand >> 63) != 0;
  if (!normal || parts.BinaryExponent() > kHighestBinaryExponent) return false;
  if (RoundsToZero(parts, decimals)) {
    WriteZero(decimals, text);
    return true;
  }
  Significand value;
  if (!RoundToSignificand(parts, &value)) return false;
  UnitCount units = ToUnits(value, decimals);
  // A value rounding to zero is never written with a minus sign.
  if (units.lead == 0) {
    WriteZero(decimals, text);
    return true;
  }
  if (WriteShortUnits(parts.negative, units, decimals, text)) return true;
  WriteUnits(parts.negative, units, decimals, text);
  if (!HasNonZeroDigit(text->view())) WriteZero(decimals, text);
  return true;
}

std::string GeneralFixedText(int decimals, long double x) {
  std::string text = UncutFixedText(decimals, x);
  if (text.size() > kMaxFixedText) text.resize(kMaxFixedText);
  // Read back so that a value rounding to zero is never written with a minus sign.
  if (GeneralDecimal(text) == 0) text = ZeroText(decimals);
  return text;
}

bool ExactPlainDecimal(std::string_view number, long double* value) {
  const char* p = number.data();
  const char* end = p + number.size();
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  uint64_t digits = 0;
  int significant = 0;
  const char* whole = p;
  p = AccumulateDigits(p, end, &digits, &significant);
  size_t whole_digits = p - whole;
  size_t decimals = 0;
  if (p < end && *p == '.') {
    const char* fraction = ++p;
    p = AccumulateDigits(p, end, &digits, &significant);
    decimals = p - fraction;
  }
  if (p != end || whole_digits + decimals == 0 || !DefaultFloatEnvironment()) return false;
  if (significant > kMaxExactDigits || decimals > kMaxExactDecimals) return false;
  // Both operands are exact, so the one division rounds the decimal value correctly.
  long double magnitude = static_cast<long double>(digits) / kLongPowersOfTen[decimals];
  *value = negative ? -magnitude : magnitude;
  return true;
}

long double GeneralDecimal(const std::string& number) {
  return strtold_l(number.c_str(), nullptr, ClassicLocale());
}

}  // namespace qx::common
