// Dates in the Thai Buddhist era (BE = Gregorian year + 543).
//
//   Date text   DD/MM/YY, 8 characters; YY is the last two digits of the BE year. The characters
//               at positions 3 and 6 are written as "/" but never read.
//   Date key    YYMMDD, the form in which every date is stored and compared. Keys sort correctly
//               as byte strings within one BE century (BE 2500-2599).
//   Month key   MMDD, from a DD/MM text; time key HHMMSS, from an HH:MM:SS text.
//   Calendar    a day number held as a double, day 0 = 30 December 1899; the fractional part
//   date        (time of day) is ignored. kNoDate stands for no date.
//
// Texts are code page 874 bytes (ASCII here). Everything but TodayText is a pure function.
#ifndef QX_COMMON_DATES_H_
#define QX_COMMON_DATES_H_

#include <string>
#include <string_view>

namespace qx::common {

using CalendarDate = double;

// The calendar date that stands for the absence of a date.
inline constexpr CalendarDate kNoDate = -700000;

// The row validation's date test: empty is valid; otherwise 8 characters without a space, day
// and month read leniently from positions 1-2 and 4-5, the year by the two-digit window (first
// character "7" upward: 19YY; "0": 20YY; else BE 25YY), later than 1980, and a real day of that
// month (29 February in every year divisible by 4).
bool IsValidDateText(std::string_view text);

// The DD/MM/YY text of `date`; empty for kNoDate and for a day outside years 1 to 9999.
std::string DateToText(CalendarDate date);

// The calendar date of a DD/MM/YY text, its year read as BE 25YY; kNoDate when the text is not
// exactly 8 characters. Throws ConversionError when a pair is not a whole number or the day does
// not exist.
CalendarDate TextToDate(std::string_view text);

// The key of a text (only its first 8 characters count): YYMMDD for a date text, HHMMSS for a
// time text (":" at position 3), MMDD for a 5-character DD/MM text; empty for other lengths.
std::string DateKey(std::string_view text);

// The inverse of DateKey (only the first 6 characters count): DD/MM/YY for a 6-character key,
// DD/MM for a 4-character key; empty for other lengths.
std::string KeyToDateText(std::string_view key);

// Today's local date as DD/MM/YY.
std::string TodayText();

// The date text moved by `years` whole years (29 February becomes 28 February in a year that is
// not a leap year); empty when `text` is not a date. Throws as TextToDate.
std::string AddYearsToDateText(std::string_view text, int years);

// The calendar date of a Gregorian year, month and day, which must exist.
CalendarDate EncodeDate(int year, int month, int day);

}  // namespace qx::common

#endif  // QX_COMMON_DATES_H_
