// qximport-batch: the import run without windows, for support staff who script imports.
//
//   qximport-batch --company DIR (--ap FILE | --ar FILE) [--yes] [--timings]
//
// Runs the start-up initialisation, then exactly what "&Next >" starts in the main window, from
// its "File not found." check on, with DIR as the company directory. Messages go to stderr in
// UTF-8, one per line, prefixed "Information: ", "Error: " or "Question: "; the question before
// posting is answered yes only with --yes. A refused run prints the import log's path.
//
// Exit status:
//   0  posted
//   1  refused: a row failed validation, the log was written
//   2  not started: no such file, company directory, information file, header or CSV open
//      failure (also a wrong command line, or another running instance)
//   3  declined: the question was not answered yes
//   4  ended by a fatal data error (or a settings file or document that could not be written)
//   5  posting stopped at a number cell that does not convert
//
// --timings prints the time of each phase and the peak memory on stderr.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "app/import_run.h"
#include "common/user_interface.h"
#include "config/startup.h"
#include "payables/payables_import.h"
#include "platform/directories.h"
#include "receivables/receivables_import.h"

namespace {

using qx::app::ImportOutcome;
using qx::app::ImportResult;

constexpr int kExitNotStarted = static_cast<int>(ImportOutcome::kNotStarted);
constexpr int kExitDataError = static_cast<int>(ImportOutcome::kDataError);

constexpr char kUsage[] =
    "usage: qximport-batch --company DIR (--ap FILE | --ar FILE) [--yes] [--timings]\n";

struct Options {
  std::string company;
  std::string file;
  bool receivables = false;
  bool kind_given = false;
  bool yes = false;
  bool timings = false;
};

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--company" && has_value) {
      options->company = argv[++i];
    } else if ((arg == "--ap" || arg == "--ar") && has_value && !options->kind_given) {
      options->kind_given = true;
      options->receivables = arg == "--ar";
      options->file = argv[++i];
    } else if (arg == "--yes") {
      options->yes = true;
    } else if (arg == "--timings") {
      options->timings = true;
    } else {
      return false;
    }
  }
  return options->kind_given && !options->company.empty() && !options->file.empty();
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
  PrintPhase("close", result.timings.close, 0);
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::fprintf(stderr, "Timing: peak memory %ld KiB\n", usage.ru_maxrss);
}

int Run(const Options& options) {
  if (qx::config::InitialiseStartup() == qx::config::StartupResult::kAnotherInstanceRunning) {
    qx::common::ShowError("Another instance of the program is running; nothing was imported.");
    return kExitNotStarted;
  }
  // The file is checked in the directory the command was given in, but the run opens it after
  // entering the company directory: a relative name is made absolute so both see one file.
  const std::string file = qx::platform::FullPath(options.file);
  const qx::subledger::ImportKind& kind =
      options.receivables ? qx::receivables::ReceivablesImport() : qx::payables::PayablesImport();
  const ImportResult result = qx::app::ImportFile(kind, options.company, file);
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
    return Run(options);
  } catch (const qx::common::ProgramEnd&) {
    return kExitDataError;
  } catch (const std::exception& error) {
    qx::common::ShowError(error.what());
    return kExitDataError;
  }
}
