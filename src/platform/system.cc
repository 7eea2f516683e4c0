#include "platform/system.h"

#include <langinfo.h>
#include <locale.h>

#include <ctime>
#include <string_view>

namespace qx::platform {
namespace {

constexpr NumberSeparators kDefaultSeparators{'.', ','};

// One byte as it is; the usual space-like separators of the Unicode locales as a blank; 0 for
// anything else, which the caller replaces by the default.
char SeparatorOf(std::string_view text) {
  if (text.size() == 1) return text[0];
  if (text == "\u00A0" || text == "\u202F" || text == "\u2009") return ' ';
  return 0;
}

}  // namespace

int WindowsMajorVersion() { return 6; }

bool IsDesktopCompositionEnabled() { return true; }

bool IsThemeActive() { return true; }

NumberSeparators SeparatorsOfLocale(const std::string& name) {
  // A locale object of its own, so the process's C locale (which the number texts rely on) is
  // left alone.
  locale_t locale = ::newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return kDefaultSeparators;
  NumberSeparators separators = kDefaultSeparators;
  if (char decimal = SeparatorOf(::nl_langinfo_l(RADIXCHAR, locale))) {
    separators.decimal = decimal;
  }
  if (char thousands = SeparatorOf(::nl_langinfo_l(THOUSEP, locale))) {
    separators.thousands = thousands;
  }
  ::freelocale(locale);
  // Amount texts cannot be read back when both separators are the same character.
  if (separators.thousands == separators.decimal) {
    separators.thousands = separators.decimal == ',' ? '.' : ',';
  }
  return separators;
}

char DecimalSeparator() {
  static const NumberSeparators separators = SeparatorsOfLocale("");
  return separators.decimal;
}

char ThousandSeparator() {
  static const NumberSeparators separators = SeparatorsOfLocale("");
  return separators.thousands;
}

CalendarDate LocalDate() {
  std::time_t now = std::time(nullptr);
  std::tm local = {};
  ::localtime_r(&now, &local);
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace qx::platform
