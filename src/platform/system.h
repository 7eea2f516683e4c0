// System queries: the facts about the desktop and the user's settings that the start-up, the
// window set-up and the number and date helpers ask for.
#ifndef QX_PLATFORM_SYSTEM_H_
#define QX_PLATFORM_SYSTEM_H_

#include <string>

namespace qx::platform {

// The Windows major version the system behaves as: 6, "Vista or later".
int WindowsMajorVersion();

// True: desktop composition is taken as switched on.
bool IsDesktopCompositionEnabled();

// True: visual themes are taken as active.
bool IsThemeActive();

struct NumberSeparators {
  char decimal;
  char thousands;
};

// The separators of the locale `name` for LC_NUMERIC ("" is the user's locale from the
// environment): "." and "," where the locale gives none, cannot be loaded, or gives a separator
// that is no single character (a non-breaking or thin space becomes " ").
NumberSeparators SeparatorsOfLocale(const std::string& name);

// The user's decimal separator, SeparatorsOfLocale("").decimal, looked up once per process. The
// program's own C locale is not changed.
char DecimalSeparator();

// The user's thousands separator, SeparatorsOfLocale("").thousands, looked up once per process.
char ThousandSeparator();

struct CalendarDate {
  int year;   // Gregorian, e.g. 2024
  int month;  // 1..12
  int day;    // 1..31
};

// Today's date in the local time zone.
CalendarDate LocalDate();

}  // namespace qx::platform

#endif  // QX_PLATFORM_SYSTEM_H_
