// The import run that payables and receivables share: one synchronous call that enters the
// company directory, loads the CSV file into the ImportGrid, checks its header, opens the kind's
// file set, validates every data row into the import log, and then either refuses (showing the
// log) or, when the user agrees, posts every row; last it closes the file set and goes back to
// the directory it started in.
//
// The two kinds differ only in their subledger::ImportKind: their settings (information file,
// header cells, log name, messages), their file set and the row code they plug in (the row
// check, the row posting). The run reaches them only through it; the program picks the kind.
//
// Ending. Once the data is started, every path ends it again (the file set closed, the flat
// files written back, the engine stopped) and restores the directory, except an end of the
// program (common::ProgramEnd): then nothing more is written to any data file; the engine's
// file blocks were already closed by the end's cleanup, and the run only goes back to the
// directory and tells its caller, which must end the program.
#ifndef QX_APP_IMPORT_RUN_H_
#define QX_APP_IMPORT_RUN_H_

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "isam/write_batch.h"
#include "subledger/import_kind.h"

namespace qx::app {

using subledger::ImportKind;
using subledger::RowCheck;

// How a run ended; the batch front end's exit status is the number.
enum class ImportOutcome {
  kPosted = 0,         // the user agreed and every row was posted (rows skipped as already on
                       // file are named to the user)
  kRefused = 1,        // a row failed validation; the log was written and shown; nothing posted
  kNotStarted = 2,     // no data was opened: file, company directory, information file, CSV
                       // open or header failure
  kDeclined = 3,       // the user answered no; nothing posted
  kDataError = 4,      // the program was ended by a fatal data error, a settings file could not
                       // be used, or a document could not be added (the rows before it posted)
  kStoppedAtCell = 5,  // posting stopped at a number cell that does not convert
};

// Wall-clock time of each phase of a run; zero for a phase that did not run.
struct ImportTimings {
  std::chrono::nanoseconds load{0};      // reading the CSV file into the grid
  std::chrono::nanoseconds open{0};      // starting the data: configuration, engine, file set
  std::chrono::nanoseconds validate{0};  // the validation pass
  std::chrono::nanoseconds post{0};      // the posting pass
  std::chrono::nanoseconds post_cpu{0};  // the processor time the posting pass used
  std::chrono::nanoseconds close{0};     // ending the data
  isam::WriteBatchStats batches;         // what the posting pass's write batches did
};

struct ImportResult {
  ImportOutcome outcome = ImportOutcome::kNotStarted;
  std::optional<int> program_end;  // set when the program must end now, with this exit code
  int data_rows = 0;               // RowCount - 1 of the loaded grid
  bool resumed = false;            // the pass finished one that a crash had cut short
  std::vector<int> skipped_rows;   // rows the posting skipped as already on file
  ImportTimings timings;
};

// The message shown when the file named in the main window does not exist.
inline constexpr char kFileNotFoundMessage[] = "File not found.";

// The message of a failed header check.
inline constexpr char kCannotLoadMessage[] = "Can not load file.";

// The question asked before posting (code page 874, without its "?").
std::string ImportQuestion();

// The message shown when the posting pass has run to its end (code page 874).
std::string CompletionMessage();

// The question before finishing an interrupted posting pass of the same file, which had come
// to row `rows_begun`: yes finishes it, no changes nothing.
std::string ResumeQuestion(int rows_begun);

// The information that a posting record beside the log is not trusted (`why`, in English:
// damaged, cut short, or made for another file) and the import starts from the first row.
std::string PostingRecordIgnoredMessage(const std::string& why);

// Runs one import of `kind` from `csv_path` into the company in `company_directory`, reporting
// everything through the user-interface port. `csv_path` is used as given, after the company
// directory has been entered.
ImportResult RunImport(const ImportKind& kind, const std::string& company_directory,
                       const std::string& csv_path);

// What "&Next >" starts: ShowError("File not found.") and kNotStarted when no file named
// `csv_path` exists, otherwise RunImport of `kind`.
ImportResult ImportFile(const ImportKind& kind, const std::string& company_directory,
                        const std::string& csv_path);

}  // namespace qx::app

#endif  // QX_APP_IMPORT_RUN_H_
