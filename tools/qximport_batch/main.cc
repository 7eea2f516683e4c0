// qximport-batch: the import run without windows, for support staff who script imports.
//
//   qximport-batch --company DIR (--ap FILE | --ar FILE) [--yes] [--timings] [--no-batching]
//   qximport-batch --company-name NAME (--ap FILE | --ar FILE) [--yes] [--timings]
//                  [--no-batching]
//   qximport-batch --list-companies [--yes]
//
// Runs the start-up initialisation, then exactly what "&Next >" starts in the main window, from
// its "File not found." check on, with DIR as the company directory. Messages go to stderr in
// UTF-8, one per line, prefixed "Information: ", "Error: " or "Question: "; a question (the one
// before posting, or the offer to copy the company list) is answered yes only with --yes. A
// refused run prints the import log's path.
//
// --company-name takes the company from the company list as the company window opens it: the
// first row whose name equals NAME with ASCII letters upper-cased, its directory checked as a
// choice checks it. Unlike a choice in the window it writes nothing to the remembered selection:
// a script must not change what the window offers its user next time.
//
// --list-companies prints the company list on stdout, one line per row that is not empty, in
// UTF-8 with tab-separated fields: the row number, the name, the directory, the report-template
// directory (empty for the default) and "*" on the remembered company's row. Trailing empty
// fields are left out.
//
// Exit status:
//   0  posted (or listed)
//   1  refused: a row failed validation, the log was written
//   2  not started: no such file, company directory, information file, header or CSV open
//      failure; no company list, or no company of that name in it (also a wrong command line,
//      or another running instance)
//   3  declined: the question was not answered yes
//   4  ended by a fatal data error (or a settings file or document that could not be written)
//   5  posting stopped at a number cell that does not convert
//
// --timings prints the time of each phase and the peak memory on stderr. --no-batching posts
// with a lock and a commit per call on every table, as when another station uses the tables,
// instead of keeping each table's lock across rows while nobody else uses it (for measuring
// the one against the other).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/import_run.h"
#include "common/cp874.h"
#include "common/user_interface.h"
#include "company/company_list.h"
#include "company/directory_rules.h"
#include "config/configuration.h"
#include "config/startup.h"
#include "datafiles/write_batch_scope.h"
#include "isam/lock_registry.h"
#include "payables/payables_import.h"
#include "platform/directories.h"
#include "receivables/receivables_import.h"

namespace {

using qx::app::ImportOutcome;
using qx::app::ImportResult;

constexpr int kExitNotStarted = static_cast<int>(ImportOutcome::kNotStarted);
constexpr int kExitDataError = static_cast<int>(ImportOutcome::kDataError);

constexpr int kExitListed = 0;

constexpr char kUsage[] =
    "usage: qximport-batch --company DIR (--ap FILE | --ar FILE) [--yes] [--timings]\n"
    "                      [--no-batching]\n"
    "       qximport-batch --company-name NAME (--ap FILE | --ar FILE) [--yes] [--timings]\n"
    "                      [--no-batching]\n"
    "       qximport-batch --list-companies [--yes]\n";

struct Options {
  std::string company;
  std::string company_name;
  bool list_companies = false;
  std::string file;
  bool receivables = false;
  bool kind_given = false;
  bool yes = false;
  bool timings = false;
  bool no_batching = false;
};

bool ParseOptions(int argc, char** argv, Options* options) {
  int companies_given = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--company" && has_value) {
      options->company = argv[++i];
      ++companies_given;
    } else if (arg == "--company-name" && has_value) {
      options->company_name = argv[++i];
      ++companies_given;
    } else if (arg == "--list-companies") {
      options->list_companies = true;
    } else if ((arg == "--ap" || arg == "--ar") && has_value && !options->kind_given) {
      options->kind_given = true;
      options->receivables = arg == "--ar";
      options->file = argv[++i];
    } else if (arg == "--yes") {
      options->yes = true;
    } else if (arg == "--timings") {
      options->timings = true;
    } else if (arg == "--no-batching") {
      options->no_batching = true;
    } else {
      return false;
    }
  }
  if (options->list_companies) return companies_given == 0 && !options->kind_given;
  const bool company_given = !options->company.empty() || !options->company_name.empty();
  return companies_given == 1 && company_given && options->kind_given && !options->file.empty();
}

double Seconds(std::chrono::nanoseconds duration) {
  return std::chrono::duration<double>(duration).count();
}

void PrintPhase(const char* name, std::chrono::nanoseconds duration, int rows) {
  std::fprintf(stderr, "Timing: %-8s %9.3f s", name, Seconds(duration));
  if (rows > 0) std::fprintf(stderr, "  %9.2f us/row", Seconds(duration) * 1e6 / rows);
  std::fputc('\n', stderr);
}

void PrintTimings(const ImportResult& result) {
  const int rows = result.data_rows;
  std::fprintf(stderr, "Timing: rows     %9d\n", rows);
  PrintPhase("load", result.timings.load, rows);
  PrintPhase("open", result.timings.open, 0);
  PrintPhase("validate", result.timings.validate, rows);
  PrintPhase("post", result.timings.post, rows);
  PrintPhase("post-cpu", result.timings.post_cpu, rows);
  PrintPhase("close", result.timings.close, 0);
  const qx::isam::WriteBatchStats& batches = result.timings.batches;
  std::fprintf(stderr, "Timing: write batches %lld, unlocks kept %lld, locks per call %lld\n",
               static_cast<long long>(batches.batches),
               static_cast<long long>(batches.kept_unlocks),
               static_cast<long long>(batches.shared_locks));
  std::fprintf(stderr, "Timing: longest lock wait %.1f ms\n",
               qx::isam::LongestLockWait().count() / 1000.0);
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::fprintf(stderr, "Timing: peak memory %ld KiB\n", usage.ru_maxrss);
}

bool StartUp(const char* nothing_done) {
  if (qx::config::InitialiseStartup() == qx::config::StartupResult::kAnotherInstanceRunning) {
    qx::common::ShowError(std::string("Another instance of the program is running; ") +
                          nothing_done);
    return false;
  }
  return true;
}

// The list as the company window opens it; false when it cannot be had (the message is shown).
bool OpenList(qx::company::CompanyList* list) {
  bool new_list = false;
  return qx::company::OpenCompanyList(list, &new_list) == qx::company::ListOpenResult::kLoaded;
}

std::string ListLine(const qx::company::CompanyList& list, int row) {
  const qx::company::CompanyEntry& entry = list.rows[row - 1];
  std::string line = std::to_string(row) + "\t" + qx::common::Cp874ToUtf8(entry.name) + "\t" +
                     qx::company::DirectoryPath(entry.directory) + "\t" +
                     qx::company::DirectoryPath(entry.template_directory) + "\t" +
                     (row == list.remembered_row ? "*" : "");
  while (line.back() == '\t') line.pop_back();
  return line;
}

int ListCompanies() {
  if (!StartUp("nothing was listed.")) return kExitNotStarted;
  qx::company::CompanyList list;
  if (!OpenList(&list)) return kExitNotStarted;
  for (int row = 1; row <= static_cast<int>(list.rows.size()); ++row) {
    if (!list.rows[row - 1].IsEmpty()) std::cout << ListLine(list, row) << '\n';
  }
  std::cout.flush();
  return kExitListed;
}

// The directory of the company named `name` (UTF-8) in the list, checked as a choice checks it;
// nullopt after a message when there is none.
std::optional<std::string> CompanyDirectoryByName(const std::string& name) {
  using qx::common::ShowError;
  qx::company::CompanyList list;
  if (!OpenList(&list)) return std::nullopt;
  const std::string list_file = qx::config::Config().company_list_file_name;
  const std::optional<std::string> wanted = qx::common::Utf8ToCp874(name);
  const int row = wanted ? qx::company::FindCompanyByName(list, *wanted) : 0;
  if (row == 0) {
    // A name without a code page 874 form cannot be in the list, nor be shown in a message.
    const std::string named = wanted ? " named \"" + *wanted + "\"" : " of that name";
    ShowError("No company" + named + " in the company list " + list_file + ".");
    return std::nullopt;
  }
  const qx::company::CompanyEntry& entry = list.rows[row - 1];
  if (entry.directory.empty()) {
    ShowError("The company \"" + entry.name + "\" (row " + std::to_string(row) + " of " +
              list_file + ") has no data directory.");
    return std::nullopt;
  }
  const std::string directory = qx::company::DirectoryPath(entry.directory);
  if (!qx::company::CheckCompanyDirectory(directory)) return std::nullopt;
  return directory;
}

int Import(const Options& options) {
  // The file is checked in the directory the command was given in, but the run opens it after
  // entering the company directory (and the company list's directory before that): a relative
  // name is made absolute so all see one file.
  const std::string file = qx::platform::FullPath(options.file);
  if (!StartUp("nothing was imported.")) return kExitNotStarted;
  std::string company = options.company;
  if (!options.company_name.empty()) {
    std::optional<std::string> directory = CompanyDirectoryByName(options.company_name);
    if (!directory) return kExitNotStarted;
    company = *directory;
  }
  const qx::subledger::ImportKind& kind =
      options.receivables ? qx::receivables::ReceivablesImport() : qx::payables::PayablesImport();
  qx::datafiles::SetWriteBatching(!options.no_batching);
  const ImportResult result = qx::app::ImportFile(kind, company, file);
  if (options.timings) PrintTimings(result);
  if (result.program_end) return kExitDataError;
  return static_cast<int>(result.outcome);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::cerr << kUsage;
    return kExitNotStarted;
  }
  qx::common::ConsoleUserInterface ui(options.yes);
  qx::common::ScopedUserInterface scoped_ui(&ui);
  try {
    return options.list_companies ? ListCompanies() : Import(options);
  } catch (const qx::common::ProgramEnd&) {
    return kExitDataError;
  } catch (const std::exception& error) {
    qx::common::ShowError(error.what());
    return kExitDataError;
  }
}
