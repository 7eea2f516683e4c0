// The import run that payables and receivables share: one synchronous call that enters the
// company directory, loads the CSV file into the ImportGrid, checks its header, opens the kind's
// file set, validates every data row into the import log, and then either refuses (showing the
// log) or, when the user agrees, posts every row; last it closes the file set and goes back to
// the directory it started in.
//
// The two kinds differ only in an ImportKind: their settings (information file, header cells,
// log name, messages) and the row code they plug in (start and end of their data, the row
// check, the row posting).
//
// Ending. Once the data is started, every path ends it again (the file set closed, the flat
// files written back, the engine stopped) and restores the directory, except an end of the
// program (common::ProgramEnd): then nothing more is written to any data file; the engine's
// file blocks were already closed by the end's cleanup, and the run only goes back to the
// directory and tells its caller, which must end the program.
#ifndef QX_APP_IMPORT_RUN_H_
#define QX_APP_IMPORT_RUN_H_

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "csv/header_check.h"
#include "csv/import_grid.h"
#include "csv/import_log.h"
#include "subledger/posting_report.h"

namespace qx::app {

// Checks data row r (1..RowCount - 1) of the grid it was made for and writes its log line, if
// any, to the log.
using RowCheck = std::function<void(int r, csv::ImportLog& log)>;

// One header cell of a kind: its column in row 0 and its heading (code page 874).
struct ExpectedHeading {
  int column;
  std::string heading;
};

// What one import kind plugs into the run. Texts are code page 874.
struct ImportKind {
  std::string info_file;                // the information file that must exist, e.g. APINFO.DAT
  std::string missing_info_message;     // shown when it does not
  int minimum_columns = 0;              // ColCount below this fails the header check
  std::vector<ExpectedHeading> header;  // the header cells, in the order they are tested
  std::string log_name;                 // the import log's file name
  std::string refusal_message;          // shown when a row failed
  std::function<void()> start_data;     // configuration, engine and file set
  std::function<void()> end_data;       // closes the file set and stops the engine
  // Makes the next end_data write no flat file back: called when the start failed half-way.
  std::function<void()> forget_flat_files;
  // Prepares the validation pass over a loaded grid (which outlives the check).
  std::function<RowCheck(const csv::ImportGrid& grid)> prepare_validation;
  // Builds and posts row r; false when the posting must stop at this row. Throws
  // common::ConversionError for a number cell that does not convert.
  std::function<bool(const csv::ImportGrid& grid, int r, subledger::PostingReport& report)>
      post_row;
};

// The payables kind: APINFO.DAT, the payables header cells, qximport_ap.log and the payables
// row code.
const ImportKind& PayablesKind();

// The receivables kind: ARINFO.DAT, at least 21 columns, the receivables header cells,
// qximport_ar.log and the receivables row code.
const ImportKind& ReceivablesKind();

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
  std::chrono::nanoseconds close{0};     // ending the data
};

struct ImportResult {
  ImportOutcome outcome = ImportOutcome::kNotStarted;
  std::optional<int> program_end;  // set when the program must end now, with this exit code
  int data_rows = 0;               // RowCount - 1 of the loaded grid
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

// Runs one import of `kind` from `csv_path` into the company in `company_directory`, reporting
// everything through the user-interface port. `csv_path` is used as given, after the company
// directory has been entered.
ImportResult RunImport(const ImportKind& kind, const std::string& company_directory,
                       const std::string& csv_path);

// RunImport of the payables kind.
ImportResult ImportPayables(const std::string& company_directory, const std::string& csv_path);

// RunImport of the receivables kind.
ImportResult ImportReceivables(const std::string& company_directory, const std::string& csv_path);

// What "&Next >" starts: ShowError("File not found.") and kNotStarted when no file named
// `csv_path` exists, otherwise RunImport of `kind`.
ImportResult ImportFile(const ImportKind& kind, const std::string& company_directory,
                        const std::string& csv_path);

}  // namespace qx::app

#endif  // QX_APP_IMPORT_RUN_H_
