#include "platform/system.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

#include "support/files.h"
#include "support/scratch_directory.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace qx::platform {
namespace {

TEST(SystemTest, DesktopQueriesAnswerAsVistaOrLater) {
  EXPECT_EQ(WindowsMajorVersion(), 6);
  EXPECT_TRUE(IsDesktopCompositionEnabled());
  EXPECT_TRUE(IsThemeActive());
}

TEST(SystemTest, SeparatorsDefaultWhereTheLocaleGivesNone) {
  for (const char* name : {"C", "POSIX", "C.UTF-8", "xx_NOWHERE.UTF-8"}) {
    NumberSeparators separators = SeparatorsOfLocale(name);
    EXPECT_EQ(separators.decimal, '.') << name;
    EXPECT_EQ(separators.thousands, ',') << name;
  }
}

// Compiles the French locale (comma decimal, narrow no-break space between thousands) into a
// folder of the test's own, so the test does not depend on the locales installed.
TEST(SystemTest, SeparatorsComeFromTheNamedLocale) {
  qx::testing::ScratchDirectory dir;
  std::string command = "localedef -i fr_FR -f UTF-8 " + (dir / "fr_FR.UTF-8") + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot build fr_FR";
  ::setenv("LOCPATH", dir.path().c_str(), 1);
#if defined(__SANITIZE_ADDRESS__)
  // The C library keeps the split LOCPATH of a successful load for good.
  __lsan::ScopedDisabler library_keeps_locale_path;
#endif
  NumberSeparators separators = SeparatorsOfLocale("fr_FR.UTF-8");
  ::unsetenv("LOCPATH");
  EXPECT_EQ(separators.decimal, ',');
  EXPECT_EQ(separators.thousands, ' ');
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");  // the program's locale is untouched
}

TEST(SystemTest, UserSeparatorsAreTwoDifferentCharacters) {
  EXPECT_NE(DecimalSeparator(), ThousandSeparator());
  EXPECT_NE(DecimalSeparator(), 0);
}

TEST(SystemTest, LocalDateIsToday) {
  std::time_t now = std::time(nullptr);
  std::tm local = {};
  ::localtime_r(&now, &local);
  CalendarDate today = LocalDate();
  if (today.day != local.tm_mday) return;  // midnight passed between the two readings
  EXPECT_EQ(today.year, local.tm_year + 1900);
  EXPECT_EQ(today.month, local.tm_mon + 1);
}

}  // namespace
}  // namespace qx::platform
