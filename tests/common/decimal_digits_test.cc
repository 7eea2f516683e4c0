#include "common/decimal_digits.h"

#include <fenv.h>
#include <fpu_control.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/numbers.h"

namespace qx::common {
namespace {

// Amounts are stored as their 10 bytes, so results must agree to the bit, the sign of zero
// included.
bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

std::string Describe(long double x) {
  unsigned char bytes[10];
  std::memcpy(bytes, &x, sizeof(bytes));
  char text[96];
  int n = std::snprintf(text, sizeof(text), "%.21Lg [", x);
  for (int i = 9; i >= 0; --i) n += std::snprintf(text + n, sizeof(text) - n, "%02x", bytes[i]);
  std::snprintf(text + n, sizeof(text) - n, "]");
  return text;
}

long double FromParts(uint64_t significand, int biased_exponent, bool negative) {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &significand, 8);
  uint16_t top = static_cast<uint16_t>((biased_exponent & 0x7FFF) | (negative ? 0x8000 : 0));
  std::memcpy(bytes + 8, &top, 2);
  long double x;
  std::memcpy(&x, bytes, sizeof(x));
  return x;
}

long double Nudge(long double x, int ulps) {
  long double toward = ulps < 0 ? -INFINITY : INFINITY;
  for (int i = 0; i < std::abs(ulps); ++i) x = std::nextafter(x, toward);
  return x;
}

// Values of every kind that reaches the amount helpers, and of the kinds that must be left to
// the general form; each draw picks a kind and a sign.
class ValueSource {
 public:
  explicit ValueSource(uint64_t seed) : random_(seed) {}

  long double Next() {
    long double x = kinds_[Below(kinds_.size())]();
    return Below(3) == 0 ? -x : x;
  }

  // An amount of 0 to 4 decimals below 10^15, as a cell gives it.
  long double Amount() {
    uint64_t units = random_() % IntegerPower(1 + Below(15));
    return static_cast<long double>(units) / IntegerPower(Below(5));
  }

 private:
  uint64_t Below(uint64_t n) { return random_() % n; }
  static uint64_t IntegerPower(uint64_t n) { return n == 0 ? 1 : 10 * IntegerPower(n - 1); }
  static long double Power(int n) { return std::pow(10.0L, n); }
  int Nudges() { return static_cast<int>(Below(7)) - 3; }

  std::vector<std::function<long double()>> kinds_ = {
      [this] { return Amount(); },
      // x.xx5 and the like: halves at the place of rounding.
      [this] { return (Amount() * 10 + 5) / 10; },
      // Amounts after a VAT or discount percentage, with binary noise in the last bits.
      [this] {
        static const long double kFactors[] = {1.07L, 0.93L, 1.155L, 0.855L, 0.1L, 1 / 3.0L};
        return Amount() * kFactors[Below(6)];
      },
      // Powers of ten and the carries just below them, a few ulps either way.
      [this] { return Nudge(Power(static_cast<int>(Below(30)) - 6), Nudges()); },
      [this] {
        long double power = Power(static_cast<int>(Below(20)));
        return Nudge(power - Power(-static_cast<int>(Below(5))) / 2, Nudges());
      },
      // Tiny values, around half a unit of the place too.
      [this] { return Amount() * Power(-static_cast<int>(Below(30))); },
      [this] { return Nudge(Power(-static_cast<int>(Below(8))) * (1 + Below(9)), Nudges()); },
      // 10^15 to 10^40, where 18 digits no longer reach the place.
      [this] { return std::pow(10.0L, 15 + (random_() % 25'000) / 1000.0L); },
      // Exact ties at the 18th significant digit: n + 1/2 for an 18-digit n, 10n + 5 for an
      // 18-digit n, n + k/4 for a 17-digit n.
      [this] { return static_cast<long double>(Eighteen()) + 0.5L; },
      [this] { return static_cast<long double>(Eighteen() * 10 + 5); },
      [this] { return static_cast<long double>(Eighteen() / 10) + (1 + 2 * Below(2)) / 4.0L; },
      // Any bit pattern in the exponents around the fast range, and any at all.
      [this] {
        return FromParts(random_() | (Below(8) ? 1ull << 63 : 0), 16383 + Below(300) - 150, false);
      },
      [this] { return FromParts(random_(), static_cast<int>(Below(0x8000)), false); },
  };

  uint64_t Eighteen() { return 100'000'000'000'000'000 + Below(800'000'000'000'000'000); }

  std::mt19937_64 random_;
};

void ExpectSameAsGeneral(int decimals, long double x) {
  std::string expected = GeneralFixedText(decimals, x);
  ASSERT_EQ(FormatFixed(decimals, x), expected) << Describe(x) << " decimals " << decimals;
  long double rounded = x;
  RoundAmount(&rounded, decimals);
  ASSERT_TRUE(SameBits(rounded, GeneralDecimal(expected)))
      << Describe(x) << " decimals " << decimals << " gave " << Describe(rounded);
}

TEST(ExactFixedTextTest, AgreesWithTheGeneralFormForEveryKindOfValue) {
  ValueSource source(20240611);
  std::mt19937 pick(5);
  for (int i = 0; i < 20'000; ++i) {
    long double x = source.Next();
    for (int decimals = 0; decimals <= 4; ++decimals) ExpectSameAsGeneral(decimals, x);
    ExpectSameAsGeneral(5 + static_cast<int>(pick() % (kMaxFixedDecimals - 4)), x);
    if (HasFatalFailure()) return;
  }
}

TEST(ExactFixedTextTest, AgreesOnTheHardCases) {
  const long double kCases[] = {
      0.125L, 1.005L, 2.675L, 999.995L, 0.005L, 0.0049999999999999999L, 0.0005L, 0.05L, 0.5L,
      // Ties at the 18th digit go to the even neighbour before the place's rounding sees them.
      1000000000000000005.0L, 1000000000000000015.0L, 999999999999999999.5L, 99999999999999999.75L,
      9999999999999999.995L,
      // Around 10^18, where the estimate of the decimal exponent can fall one short.
      1e18L, 1e18L - 1, 1e18L + 1, 9223372036854775807.0L, 18446744073709551615.0L,
      std::ldexp(1.0L, 127), std::nextafter(std::ldexp(1.0L, 128), 0.0L), std::ldexp(1.0L, 128),
      std::numeric_limits<long double>::denorm_min(), std::numeric_limits<long double>::min(),
      std::numeric_limits<long double>::max(), std::numeric_limits<long double>::infinity(),
      std::numeric_limits<long double>::quiet_NaN(), 0.0L, -0.0L,
      // Unnormal and pseudo-denormal encodings.
      FromParts(0x4000000000000000, 16383, false), FromParts(0x8000000000000000, 0, true)};
  for (long double x : kCases) {
    for (long double signed_x : {x, -x}) {
      for (int decimals : {0, 1, 2, 3, 4, 17, 18, 19, 20, 39, 40}) {
        ExpectSameAsGeneral(decimals, signed_x);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// A normal value: exponent neither all zeros nor all ones, and the integer bit set.
bool IsNormalEncoding(long double x) {
  unsigned char bytes[10];
  std::memcpy(bytes, &x, sizeof(bytes));
  int exponent = (bytes[8] | bytes[9] << 8) & 0x7FFF;
  return exponent != 0 && exponent != 0x7FFF && (bytes[7] & 0x80) != 0;
}

// The general form would hide a fast path that declines too much: with up to 4 decimals, every
// normal value below 2^128 goes the exact way, and so does zero.
TEST(ExactFixedTextTest, CoversEveryNormalValueBelowTwoTo128) {
  ValueSource source(99);
  NumberText text;
  int covered = 0;
  for (int i = 0; i < 20'000; ++i) {
    long double x = source.Next();
    if (!IsNormalEncoding(x) || std::fabs(x) >= std::ldexp(1.0L, 128)) continue;
    ++covered;
    for (int decimals = 0; decimals <= 4; ++decimals) {
      ASSERT_TRUE(ExactFixedText(decimals, x, &text)) << Describe(x) << " decimals " << decimals;
    }
  }
  EXPECT_GT(covered, 10'000);
  for (long double x : {0.0L, -0.0L, 1e-3L, 1e-7L, 1e-30L, 9.99e37L}) {
    EXPECT_TRUE(ExactFixedText(2, x, &text)) << Describe(x);
  }
}

// The library's fixed text is rounded to nearest in any rounding mode, and its reading is at full
// precision whatever the precision control says; the results stay the same in such an
// environment.
TEST(ExactFixedTextTest, AgreesInAnotherFloatEnvironment) {
  const long double kValues[] = {
      0.125L, 1.005L, 0.1L, -2.0L / 3, 1000000000000000005.0L, std::nextafter(1e18L, 0.0L)};
  fpu_control_t default_control;
  _FPU_GETCW(default_control);
  struct Environment {
    int rounding;
    fpu_control_t precision;
  };
  for (const Environment& environment :
       {Environment{FE_UPWARD, _FPU_EXTENDED}, Environment{FE_DOWNWARD, _FPU_EXTENDED},
        Environment{FE_TOWARDZERO, _FPU_EXTENDED}, Environment{FE_TONEAREST, _FPU_DOUBLE}}) {
    ASSERT_EQ(fesetround(environment.rounding), 0);
    fpu_control_t control;
    _FPU_GETCW(control);
    control = (control & ~_FPU_EXTENDED) | environment.precision;
    _FPU_SETCW(control);
    for (long double x : kValues) {
      std::string expected = GeneralFixedText(2, x);
      EXPECT_EQ(FormatFixed(2, x), expected) << Describe(x);
      long double rounded = x;
      RoundAmount(&rounded, 2);
      EXPECT_TRUE(SameBits(rounded, GeneralDecimal(expected))) << Describe(x);
    }
    EXPECT_TRUE(SameBits(RealFromText("0.1"), GeneralDecimal("0.1")));
    long double value = 0;
    EXPECT_FALSE(ExactPlainDecimal("0.5", &value));
    _FPU_SETCW(default_control);
    fesetround(FE_TONEAREST);
  }
}

TEST(ExactPlainDecimalTest, ReadsPlainDecimalsAsTheLibraryDoes) {
  std::mt19937_64 random(17);
  const std::string kDigits = "0123456789";
  for (int i = 0; i < 50'000; ++i) {
    std::string text = random() % 3 == 0 ? "-" : (random() % 8 == 0 ? "+" : "");
    size_t length = 1 + random() % 20;
    size_t point = random() % (length + 2);
    for (size_t k = 0; k < length; ++k) {
      if (k == point) text.push_back('.');
      // Runs of nines and zeros reach the 2^64 edge and the exactly representable values.
      uint64_t pick = random() % 16;
      text.push_back(pick < 10 ? kDigits[pick] : (pick < 13 ? '9' : '0'));
    }
    long double value = 12345;
    if (ExactPlainDecimal(text, &value)) {
      ASSERT_TRUE(SameBits(value, GeneralDecimal(text))) << text << " gave " << Describe(value);
    } else {
      ASSERT_EQ(value, 12345) << text;
    }
  }
}

TEST(ExactPlainDecimalTest, AcceptsOnlyWhatItReadsExactly) {
  struct Case {
    const char* text;
    bool accepted;
  };
  for (const Case& c :
       {Case{"9999999999999999999", true}, Case{"-999999999999999999.9", true},
        Case{"00000000000000000000000123", true}, Case{"18446744073709551615", false},
        Case{"10000000000000000000", false}, Case{"0.000000000000000000000000001", true},
        Case{"0.0000000000000000000000000001", false}, Case{"-0", true}, Case{"+.5", true},
        Case{"3.", true}, Case{"", false}, Case{"-", false}, Case{".", false}, Case{"1e5", false},
        Case{"1.2.3", false}, Case{" 1", false}, Case{"1 ", false}, Case{"1,000", false}}) {
    long double value = 0;
    EXPECT_EQ(ExactPlainDecimal(c.text, &value), c.accepted) << c.text;
    if (c.accepted) {
      EXPECT_TRUE(SameBits(value, GeneralDecimal(c.text))) << c.text;
    }
  }
}

}  // namespace
}  // namespace qx::common
