// Dates and number texts: every reading routine on any text, every formatting routine on what
// was read, and the round trips that hold: a formatted date or amount reads back as itself, a
// date key turns into a date text and back, a whole number's text reads back as the number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/dates.h"
#include "common/numbers.h"
#include "fuzz_support.h"

namespace {

using qx::fuzz::Require;
namespace c = qx::common;

// Every reading routine runs on any text; a ConversionError only ends the date round trips early,
// and the key checks below still run.
void Dates(std::string_view text, int years) {
  c::IsValidDateText(text);
  try {
    const c::CalendarDate date = c::TextToDate(text);
    const std::string formatted = c::DateToText(date);
    // DateToText can give an empty text, which has nothing to read back.
    if (!formatted.empty()) {
      Require(c::TextToDate(formatted) == date, "a formatted date reads back as itself");
      Require(c::DateKey(c::KeyToDateText(c::DateKey(formatted))) == c::DateKey(formatted),
              "a date's key survives the trip through its text");
    }
    c::AddYearsToDateText(text, years);
  } catch (const c::ConversionError&) {
  }
  const std::string key = c::DateKey(text);
  // Only a key of six characters is taken through KeyToDateText and back.
  if (key.size() == 6) {
    Require(c::DateKey(c::KeyToDateText(key)) == key, "a key read from a date text comes back");
  }
  // The first six characters of any text, even ones that are no date, must come back unchanged.
  const std::string_view six = text.substr(0, 6);
  if (six.size() == 6) {
    Require(c::DateKey(c::KeyToDateText(six)) == six, "any six-character key comes back");
  }
}

void Numbers(std::string_view text, int width, int32_t whole) {
  c::ReadInteger(text, true);
  c::ReadInteger(text, false);
  c::IntFromText(text);
  // Checked for every 32-bit value, negatives included.
  Require(c::IntFromText(c::IntToText(whole)) == whole, "a whole number's text reads back");

  const long double x = c::RealFromText(text);
  const std::string fixed = c::FormatFixed(c::kAmountDecimals, x);
  Require(fixed.size() <= 20, "FormatFixed writes at most 20 characters");
  // The round trip is asked only of finite amounts below 1e15 in size.
  if (std::isfinite(x) && std::fabs(x) < 1e15L) {
    Require(c::FormatFixed(c::kAmountDecimals, c::RealFromText(fixed)) == fixed,
            "a formatted amount reads back as itself");
  }
  long double rounded = x;
  c::RoundAmount(&rounded, c::kAmountDecimals);
  // The width is clamped to 1 to 25: -3 gives 1, 40 gives 25.
  const int clamped = width < 1 ? 1 : width > 25 ? 25 : width;
  Require(static_cast<int>(c::FormatMoney(width, x).size()) == clamped,
          "FormatMoney fills its width");
  c::FormatMoneyTrimmed(x);
  c::FormatWholeMoney(width % 22, x);
  c::FormatFixed(width % 20, x);
  if (!text.empty()) c::PercentFactor(text, width % 2 == 0);
  c::AddAmountOrPercent(text, x);
  c::SubtractAmountOrPercent(text, x);
  c::AmountOrPercentDifference(text, true, x);
  c::AmountOrPercentDifference(text, false, 1000.0L);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qx::fuzz::Input input(data, size);
  // Read as a signed byte, so it ranges from -128 to 127; it also serves as the number of years
  // for Dates.
  const int width = static_cast<int8_t>(input.Byte());
  // Two 16-bit values from the input make one 32-bit number, the first in the high half.
  const auto whole = static_cast<int32_t>(input.Short() << 16 | input.Short());
  const std::string_view text = input.Rest();
  Dates(text, width);
  Numbers(text, width, whole);
  return 0;
}
