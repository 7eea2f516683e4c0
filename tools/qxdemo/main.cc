// qxdemo: makes a demo company to try the import on.
//
//   qxdemo DIR [--rows N] [--seed S] [--random-dates]
//
// DIR (created when missing; it must not hold a company yet) gets the payables and receivables
// settings, a chart of accounts, twenty creditors, thirty customers, and in DIR/samples the
// files ap_clean.csv and ar_clean.csv, which import cleanly, and ap_failing.csv and
// ar_failing.csv, whose rows show every validation message. With --rows N the clean files hold
// N generated rows each, with unique document numbers, for measuring the import. Their dates
// climb with the numbers through the year, as in a file exported in issue order; with
// --random-dates each row takes any day of the year instead, the worst order for the date-led
// indexes.
//
// Exit status: 0 made; 2 a wrong command line or a folder that cannot be used; the data layer's
// own code when a table cannot be made.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "common/user_interface.h"
#include "company/remembered_selection.h"
#include "datafiles/data_access.h"
#include "demo/demo_company.h"

namespace {

constexpr int kExitFailed = 2;

constexpr char kUsage[] = "usage: qxdemo DIR [--rows N] [--seed S] [--random-dates]\n";

// The whole of `text` as a number from 0 to `limit`.
bool ParseCount(std::string_view text, long limit, long* value) {
  if (text.empty() || text.size() > 10) return false;
  long number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number > limit) return false;
  *value = number;
  return true;
}

bool ParseOptions(int argc, char** argv, std::string* directory,
                  qx::demo::DemoCompanyOptions* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    long value = 0;
    if (arg == "--rows" && i + 1 < argc && ParseCount(argv[i + 1], 9999999, &value)) {
      options->rows = static_cast<int>(value);
      ++i;
    } else if (arg == "--seed" && i + 1 < argc && ParseCount(argv[i + 1], 4294967295L, &value)) {
      options->seed = static_cast<uint32_t>(value);
      ++i;
    } else if (arg == "--random-dates") {
      options->random_dates = true;
    } else if (!arg.starts_with("--") && directory->empty()) {
      *directory = arg;
    } else {
      return false;
    }
  }
  return !directory->empty();
}

}  // namespace

int main(int argc, char** argv) {
  std::string directory;
  qx::demo::DemoCompanyOptions options;
  if (!ParseOptions(argc, argv, &directory, &options)) {
    std::cerr << kUsage;
    return kExitFailed;
  }
  qx::common::ConsoleUserInterface ui;
  qx::common::ScopedUserInterface scoped_ui(&ui);
  // As in an import, a table that cannot be opened switches the company's automatic choice off.
  qx::datafiles::SetOpenFailureHook(
      [] { [[maybe_unused]] const bool written = qx::company::ClearCompanyAutoSelect(); });
  try {
    qx::demo::MakeDemoCompany(directory, options);
  } catch (const qx::common::ProgramEnd& end) {
    return end.exit_code();
  } catch (const std::exception& error) {
    qx::common::ShowError(error.what());
    return kExitFailed;
  }
  std::cout << "Demo company made in " << directory << ": " << qx::demo::DemoAccounts().size()
            << " accounts, " << qx::demo::DemoCreditors().size() << " creditors, "
            << qx::demo::DemoCustomers().size() << " customers.\n"
            << "Samples in " << directory << "/" << qx::demo::kSamplesFolder << ": "
            << qx::demo::kPayablesCleanSample << ", " << qx::demo::kReceivablesCleanSample
            << " (import cleanly), " << qx::demo::kPayablesFailingSample << ", "
            << qx::demo::kReceivablesFailingSample << " (every validation message).\n";
  return EXIT_SUCCESS;
}
