#include "common/numbers.h"

#include <algorithm>
#include <cmath>

#include "common/decimal_digits.h"

namespace qx::common {

namespace {

// Money texts are at most this long.
constexpr int kMaxMoneyWidth = 25;
// A percent chain uses at most this many terms, and a term before a "+" at most this many
// characters.
constexpr int kMaxPercentTerms = 5;
constexpr size_t kMaxPercentTerm = 20;
// Saturation bound while accumulating digits; anything above it saturates anyway.
constexpr int64_t kAccumulatorCap = int64_t{1} << 40;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string WithoutChar(std::string_view text, char removed) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (c != removed) result.push_back(c);
  }
  return result;
}

size_t SkipSpaces(std::string_view text, size_t pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  return pos;
}

size_t SkipDigits(std::string_view text, size_t pos) {
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  return pos;
}

// Length of the decimal number that starts at `pos`, or 0 when there is none.
size_t LeadingRealLength(std::string_view text, size_t pos) {
  size_t end = pos;
  if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
  size_t digits_start = end;
  end = SkipDigits(text, end);
  size_t mantissa_digits = end - digits_start;
  if (end < text.size() && text[end] == '.') {
    size_t fraction_end = SkipDigits(text, end + 1);
    mantissa_digits += fraction_end - (end + 1);
    end = fraction_end;
  }
  if (mantissa_digits == 0) return 0;
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    size_t exponent = end + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    size_t exponent_end = SkipDigits(text, exponent);
    if (exponent_end > exponent) end = exponent_end;
  }
  return end - pos;
}

// A plain decimal is read by one exact division where its digits allow, otherwise by the C
// library; both give the nearest long double.
long double ReadDecimal(std::string_view number) {
  long double value;
  if (ExactPlainDecimal(number, &value)) return value;
  return GeneralDecimal(std::string(number));
}

void InsertSeparatorBefore(std::string* s, size_t position_from_end) {
  if (s->size() > position_from_end) s->insert(s->end() - position_from_end, ',');
}

}  // namespace

IntegerReading ReadInteger(std::string_view text, bool allow_hex) {
  size_t pos = SkipSpaces(text, 0);
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  int base = 10;
  if (allow_hex && pos < text.size() && text[pos] == '$') {
    base = 16;
    ++pos;
  }
  int64_t value = 0;
  size_t digits = 0;
  for (; pos < text.size(); ++pos, ++digits) {
    int digit = base == 16 ? HexValue(text[pos]) : (IsDigit(text[pos]) ? text[pos] - '0' : -1);
    if (digit < 0) break;
    value = std::min(value * base + digit, kAccumulatorCap);
  }
  if (negative) value = -value;
  IntegerReading reading;
  reading.value = std::clamp<int64_t>(value, INT32_MIN, INT32_MAX);
  reading.complete = digits > 0 && pos == text.size();
  return reading;
}

int32_t IntFromText(std::string_view text) {
  return static_cast<int32_t>(ReadInteger(WithoutChar(text, ','), false).value);
}

long double RealFromText(std::string_view text) {
  std::string plain = WithoutChar(text, ',');
  size_t start = SkipSpaces(plain, 0);
  size_t length = LeadingRealLength(plain, start);
  if (length == 0) return 0;
  return ReadDecimal(std::string_view(plain).substr(start, length));
}

std::string IntToText(int64_t value) { return std::to_string(value); }

std::string FormatFixed(int decimals, long double x) {
  // Beyond this many decimals only zeros can fall inside the first 20 characters, so clamping
  // changes no result and keeps a silly request from building a huge text.
  decimals = std::clamp(decimals, 0, kMaxFixedDecimals);
  NumberText text;
  if (ExactFixedText(decimals, x, &text)) return std::string(text.view());
  return GeneralFixedText(decimals, x);
}

void RoundAmount(long double* x, int decimals) {
  decimals = std::clamp(decimals, 0, kMaxFixedDecimals);
  NumberText text;
  if (ExactFixedText(decimals, *x, &text)) {
    *x = ReadDecimal(text.view());
    return;
  }
  *x = RealFromText(GeneralFixedText(decimals, *x));
}

long double PercentFactor(std::string_view chain, bool increase) {
  std::string_view body = chain.substr(0, chain.empty() ? 0 : chain.size() - 1);
  long double p = 100;
  size_t start = 0;
  for (int term = 0; term < kMaxPercentTerms; ++term) {
    size_t plus = body.find('+', start);
    std::string_view piece =
        body.substr(start, plus == std::string_view::npos ? body.npos : plus - start);
    if (plus != std::string_view::npos) piece = piece.substr(0, kMaxPercentTerm);
    long double rate = RealFromText(piece);
    p = increase ? p + p * rate / 100 : p - p * rate / 100;
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  return p / 100;
}

long double AddAmountOrPercent(std::string_view text, long double x) {
  std::string plain = WithoutChar(text, ',');
  long double result = plain.find('%') != std::string::npos ? x * PercentFactor(plain, true)
                                                            : x + RealFromText(plain);
  RoundAmount(&result, kAmountDecimals);
  return result;
}

long double SubtractAmountOrPercent(std::string_view text, long double x) {
  std::string plain = WithoutChar(text, ',');
  long double result = plain.find('%') != std::string::npos ? x * PercentFactor(plain, false)
                                                            : x - RealFromText(plain);
  RoundAmount(&result, kAmountDecimals);
  return result;
}

long double AmountOrPercentDifference(std::string_view text, bool increase, long double x) {
  long double difference =
      increase ? AddAmountOrPercent(text, x) - x : x - SubtractAmountOrPercent(text, x);
  RoundAmount(&difference, kAmountDecimals);
  return difference;
}

std::string InsertThousandSeparators(std::string s, long double x) {
  // Each separator goes before a position counted from the end of the text as it stands then:
  // past ".dd" and three digits, then past the first separator and three more, and so on.
  long double magnitude = std::fabs(x);
  if (magnitude >= 1e3L) InsertSeparatorBefore(&s, 6);
  if (magnitude >= 1e6L) InsertSeparatorBefore(&s, 10);
  if (magnitude >= 1e9L) InsertSeparatorBefore(&s, 14);
  return s;
}

std::string FitMoneyWidth(std::string s, int width) {
  size_t limit = static_cast<size_t>(std::max(width, 0));
  if (s.size() > limit) s = WithoutChar(s, ',');
  if (s.size() > limit) s.assign(limit, '*');
  return s;
}

std::string FormatMoney(int width, long double x) {
  width = std::clamp(width, 1, kMaxMoneyWidth);
  RoundAmount(&x, kAmountDecimals);
  std::string s = InsertThousandSeparators(FormatFixed(kAmountDecimals, x), x);
  s = FitMoneyWidth(std::move(s), width);
  if (s.size() < static_cast<size_t>(width)) s.insert(0, width - s.size(), ' ');
  return s;
}

std::string FormatMoneyTrimmed(long double x) { return WithoutChar(FormatMoney(20, x), ' '); }

std::string FormatWholeMoney(int width, long double x) {
  std::string s =
      width == 0 ? FormatMoneyTrimmed(x) : FormatMoney(std::min(width, kMaxMoneyWidth) + 3, x);
  s.resize(s.size() >= 3 ? s.size() - 3 : 0);
  return s;
}

}  // namespace qx::common
