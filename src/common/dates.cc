/*
 * Calendar arithmetic and the dd/mm/yy text form, whose yy is the last two digits of the
 * Buddhist-era year (Gregorian + 543). A CalendarDate counts days from 30 December 1899;
 * EncodeDate and DecodeDate reach Civil dates through day counts from 1970, shifted by
 * kUnixEpochDay. TextToDate converts strictly and throws ConversionError, while IsValidDateText
 * applies its own year window and day limit. DateKey and KeyToDateText reorder the digits into
 * sortable keys and back.
 */
#include "common/dates.h"

#include <time.h>

#include <cmath>
#include <string>

#include "common/numbers.h"

namespace qx::common {

namespace {

constexpr int kBuddhistEraOffset = 543;
constexpr size_t kDateTextLength = 8;
// Day numbers of 1 January 0001 and 31 December 9999, the years a calendar date can hold.
constexpr double kFirstDay = -693593;
constexpr double kLastDay = 2958465;
// Day number of 1 January 1970 counted from 30 December 1899.
constexpr long kUnixEpochDay = 25569;
// The validity test accepts only years after this one.
constexpr int kLastRefusedYear = 1980;

struct Civil {
  int year;
  int month;
  int day;
};

// Days since 1 January 1970 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
long DaysFromCivil(int year, int month, int day) {
  // Counting years from March puts the leap day last, so the day of year below needs no leap test;
  // years before 0 round their era downward.
  year -= month <= 2;
  const long era = (year >= 0 ? year : year - 399) / 400;
  const long year_of_era = year - era * 400;
  const long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// The inverse of DaysFromCivil: day 0 gives 1970-01-01 and 19584 gives 2023-08-15.
Civil CivilFromDays(long days) {
  days += 719468;
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const long day_of_era = days - era * 146097;
  const long year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const long shifted_month = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  const int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  const int year = static_cast<int>(year_of_era + era * 400 + (month <= 2));
  return {year, month, day};
}

bool IsGregorianLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsGregorianLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsRealDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

std::string TwoDigits(int value) {
  return value < 10 ? "0" + std::to_string(value) : std::to_string(value);
}

// The 3rd and 4th characters of the BE year written in decimal: its last two digits for the
// four-digit years that occur.
std::string BuddhistYearDigits(int gregorian_year) {
  // Example: 2023 gives "2566", so "66".
  std::string year = std::to_string(gregorian_year + kBuddhistEraOffset);
  return year.size() > 2 ? year.substr(2, 2) : std::string();
}

std::string CivilToText(const Civil& date) {
  return TwoDigits(date.day) + "/" + TwoDigits(date.month) + "/" + BuddhistYearDigits(date.year);
}

// Takes whatever value the reading gives, even when the text is not wholly an integer, where
// StrictInteger throws ConversionError instead.
int LenientInteger(std::string_view text) {
  return static_cast<int>(ReadInteger(text, true).value);
}

int StrictInteger(std::string_view text) {
  IntegerReading reading = ReadInteger(text, true);
  if (!reading.complete) {
    throw ConversionError("'" + std::string(text) + "' is not a valid integer value");
  }
  return static_cast<int>(reading.value);
}

// The year of the validity test, by the two-digit window on the first character of YY.
int WindowedYear(std::string_view yy) {
  // "85" gives 1985, "05" gives 2005, and "66" gives 2566 - 543 = 2023; first digits 1 to 6 cover
  // 1967 to 2026, and years up to 1980 are refused. TextToDate always reads yy the third way.
  const auto first = static_cast<unsigned char>(yy[0]);
  if (first >= '7') return LenientInteger("19" + std::string(yy));
  if (first == '0') return LenientInteger("20" + std::string(yy));
  return LenientInteger("25" + std::string(yy)) - kBuddhistEraOffset;
}

// The validity test's day limit: no century rule, unlike the calendar.
int ValidationDayLimit(int year, int month) {
  // For the digit years the window gives (1967 to 2026), divisible-by-four agrees with the
  // Gregorian rule, 2000 being a leap year.
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      return year % 4 == 0 ? 29 : 28;
    default:
      return 31;
  }
}

bool DecodeDate(CalendarDate date, Civil* civil) {
  // Non-finite values and days outside years 1 to 9999 decode to nothing; a fraction of a day is
  // cut off.
  if (!std::isfinite(date)) return false;
  const double day = std::trunc(date);
  if (day < kFirstDay || day > kLastDay) return false;
  *civil = CivilFromDays(static_cast<long>(day) - kUnixEpochDay);
  return true;
}

}  // namespace

CalendarDate EncodeDate(int year, int month, int day) {
  return static_cast<CalendarDate>(DaysFromCivil(year, month, day) + kUnixEpochDay);
}

bool IsValidDateText(std::string_view text) {
  // An empty text passes; the separators at positions 2 and 5 are not checked. "15/08/66" is day
  // 15, month 8, year 2023 and passes.
  if (text.empty()) return true;
  if (text.find(' ') != std::string_view::npos) return false;
  if (text.size() != kDateTextLength) return false;
  const int day = LenientInteger(text.substr(0, 2));
  const int month = LenientInteger(text.substr(3, 2));
  const int year = WindowedYear(text.substr(6, 2));
  if (month < 1 || day < 1 || year <= kLastRefusedYear || month > 12) return false;
  return day <= ValidationDayLimit(year, month);
}

std::string DateToText(CalendarDate date) {
  Civil civil;
  if (date == kNoDate || !DecodeDate(date, &civil)) return std::string();
  return CivilToText(civil);
}

CalendarDate TextToDate(std::string_view text) {
  // Another length is no date, not an error; the year is read first, so a bad year is the one
  // reported. "15/08/66" gives EncodeDate(2023, 8, 15).
  if (text.size() != kDateTextLength) return kNoDate;
  const int year = StrictInteger("25" + std::string(text.substr(6, 2))) - kBuddhistEraOffset;
  const int day = StrictInteger(text.substr(0, 2));
  const int month = StrictInteger(text.substr(3, 2));
  if (!IsRealDate(year, month, day)) throw ConversionError("Invalid argument to date encode");
  return EncodeDate(year, month, day);
}

std::string DateKey(std::string_view text) {
  // Only the first eight characters count: "15/08/66" gives "660815", sorting by year, month, day;
  // "12:30:45" gives "123045"; "15/08" gives "0815"; other lengths give an empty key.
  text = text.substr(0, kDateTextLength);
  std::string key;
  if (text.size() == 5) {
    key.append(text.substr(3, 2)).append(text.substr(0, 2));
  } else if (text.size() == 8 && text[2] == ':') {
    key.append(text.substr(0, 2)).append(text.substr(3, 2)).append(text.substr(6, 2));
  } else if (text.size() == 8) {
    key.append(text.substr(6, 2)).append(text.substr(3, 2)).append(text.substr(0, 2));
  }
  return key;
}

std::string KeyToDateText(std::string_view key) {
  // "660815" gives "15/08/66" and "0815" gives "15/08"; other lengths give an empty text.
  key = key.substr(0, 6);
  std::string text;
  if (key.size() == 4) {
    text.append(key.substr(2, 2)).append("/").append(key.substr(0, 2));
  } else if (key.size() == 6) {
    text.append(key.substr(4, 2)).append("/").append(key.substr(2, 2)).append("/");
    text.append(key.substr(0, 2));
  }
  return text;
}

std::string TodayText() {
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  return CivilToText({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
}

std::string AddYearsToDateText(std::string_view text, int years) {
  // An unreadable text throws ConversionError from TextToDate; a wrong length gives an empty
  // result.
  CalendarDate date = TextToDate(text);
  Civil civil;
  if (date == kNoDate || !DecodeDate(date, &civil)) return std::string();
  const long year = static_cast<long>(civil.year) + years;
  if (year < 1 || year > 9999) return std::string();
  civil.year = static_cast<int>(year);
  // A day past the new month's end is clamped: "29/02/67" (2024) plus one year gives "28/02/68".
  if (civil.day > DaysInMonth(civil.year, civil.month))
    civil.day = DaysInMonth(civil.year, civil.month);
  return CivilToText(civil);
}

}  // namespace qx::common
