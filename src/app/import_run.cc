#include "app/import_run.h"

#include <cerrno>
#include <ctime>
#include <exception>
#include <memory>
#include <utility>

#include "common/cp874.h"
#include "common/numbers.h"
#include "common/user_interface.h"
#include "company/remembered_selection.h"
#include "csv/header_check.h"
#include "datafiles/data_access.h"
#include "datafiles/write_batch_scope.h"
#include "platform/directories.h"
#include "platform/file.h"
#include "subledger/posting_record.h"

namespace qx::app {

namespace {

using Clock = std::chrono::steady_clock;

// The processor time this process has used so far.
std::chrono::nanoseconds ProcessorTime() {
  return std::chrono::nanoseconds(static_cast<int64_t>(
      static_cast<double>(std::clock()) * 1e9 / CLOCKS_PER_SEC));
}

// Runs `step` and adds its wall-clock time to *total, and its processor time to *cpu when
// given, also when it throws.
template <typename Step>
void Timed(std::chrono::nanoseconds* total, Step step, std::chrono::nanoseconds* cpu = nullptr) {
  struct Stopwatch {
    std::chrono::nanoseconds* total;
    std::chrono::nanoseconds* cpu;
    Clock::time_point start = Clock::now();
    std::chrono::nanoseconds cpu_start = cpu != nullptr ? ProcessorTime() : std::chrono::nanoseconds{0};
    ~Stopwatch() {
      *total += Clock::now() - start;
      if (cpu != nullptr) *cpu += ProcessorTime() - cpu_start;
    }
  } stopwatch{total, cpu};
  step();
}

// The directory the run started in, gone back to once, at the latest when the run returns.
class DirectoryGuard {
 public:
  DirectoryGuard() : previous_(platform::CurrentDirectory()) {}
  ~DirectoryGuard() { Restore(); }
  DirectoryGuard(const DirectoryGuard&) = delete;
  DirectoryGuard& operator=(const DirectoryGuard&) = delete;

  void Restore() {
    if (restored_) return;
    restored_ = true;
    platform::SetCurrentDirectory(previous_);
  }

 private:
  std::string previous_;
  bool restored_ = false;
};

// The hourglass for the life of a scope.
class BusyCursor {
 public:
  BusyCursor() { common::Ui().SetBusyCursor(true); }
  ~BusyCursor() { common::Ui().SetBusyCursor(false); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// The wait window for the life of a scope.
class WaitWindow {
 public:
  WaitWindow() { common::Ui().ShowWaitWindow(); }
  ~WaitWindow() { common::Ui().CloseWaitWindow(); }
  WaitWindow(const WaitWindow&) = delete;
  WaitWindow& operator=(const WaitWindow&) = delete;
};

// The kind's data from its start to its end. Ending writes the flat files back; after an end of
// the program it must not happen at all (Abandon), and after a start that failed half-way only
// the tables are closed, so that a damaged set is left as it was found.
class DataSession {
 public:
  explicit DataSession(const ImportKind& kind) : kind_(kind) {}
  ~DataSession() {
    // Only reached with the data still started when something unforeseen unwinds the run.
    if (!started_) return;
    try {
      kind_.files->End();
    } catch (...) {
    }
  }
  DataSession(const DataSession&) = delete;
  DataSession& operator=(const DataSession&) = delete;

  void Start() {
    started_ = true;
    kind_.files->Start(kind_.engine_mode);
    fully_started_ = true;
  }

  void End() {
    if (!started_) return;
    started_ = false;
    if (!fully_started_) kind_.files->ForgetFlatFiles();
    kind_.files->End();
  }

  void Abandon() { started_ = false; }

 private:
  const ImportKind& kind_;
  bool started_ = false;
  bool fully_started_ = false;
};

// For the life of the run, a table that cannot be opened switches the company's automatic choice
// off before the program ends, so that a company whose data cannot be opened is not chosen again
// without asking. A failure to write the choice has been shown by then; the program ends all the
// same.
class ClearAutoSelectOnOpenFailure {
 public:
  ClearAutoSelectOnOpenFailure()
      : previous_(datafiles::SetOpenFailureHook(
            [] { [[maybe_unused]] const bool written = company::ClearCompanyAutoSelect(); })) {}
  ~ClearAutoSelectOnOpenFailure() { datafiles::SetOpenFailureHook(std::move(previous_)); }
  ClearAutoSelectOnOpenFailure(const ClearAutoSelectOnOpenFailure&) = delete;
  ClearAutoSelectOnOpenFailure& operator=(const ClearAutoSelectOnOpenFailure&) = delete;

 private:
  datafiles::OpenFailureHook previous_;
};

// The run-time's message for a company directory that cannot be entered.
std::string EnterFailureMessage(const std::string& directory, int error) {
  const int code = error == EACCES ? 5 : 3;  // access denied, else path not found
  return common::PathForMessage(directory) + ": cannot be entered (I/O error " +
         common::IntToText(code) + ").";
}

bool HeaderAccepted(const ImportKind& kind, const csv::ImportGrid& grid) {
  if (grid.ColCount() < kind.minimum_columns) return false;
  std::vector<csv::HeaderCell> cells;
  for (const subledger::ExpectedHeading& expected : kind.header) {
    cells.push_back({expected.column, expected.heading});
  }
  return csv::HeaderPasses(grid, cells);
}

// Validates the data rows from `first_row` on.
void Validate(const ImportKind& kind, const csv::ImportGrid& grid, int first_row,
              csv::ImportLog& log) {
  BusyCursor busy;
  const RowCheck check = kind.prepare_validation(grid);
  for (int r = first_row; r < grid.RowCount(); ++r) check(r, log);
  log.Close();
}

// The rows are one long run of changes: while no other station uses a table, it keeps its lock
// from row to row and writes its changes once per batch (write_batch_scope.h). The batches end
// before anything is shown, so that no table stays locked behind a message; an end of the
// program leaves them to the engine's shut-down. The posting record is written ahead of each
// step (inside the kinds' posting); finishing an interrupted pass, the steps that took effect
// are passed over.
void PostRows(const ImportKind& kind, const csv::ImportGrid& grid,
              subledger::PostingRecord& record, subledger::PostingReport& report,
              isam::WriteBatchStats* stats) {
  WaitWindow wait;
  BusyCursor busy;
  datafiles::WriteBatchScope batch(kind.files->OpenTables());
  const int rows = grid.RowCount() - 1;
  try {
    for (int r = 1; r <= rows; ++r) {
      common::Ui().ShowPostingProgress(r, rows);
      record.BeginRow(r);
      if (!kind.post_row(grid, r, report)) break;
    }
  } catch (const std::exception&) {
    batch.Close();
    *stats = batch.stats();
    throw;
  }
  batch.Close();
  *stats = batch.stats();
}

// The posting record of a kind's import of `csv_path`: beside the log, named after it.
std::string PostingRecordPath(const ImportKind& kind, const std::string& csv_path) {
  std::string name = kind.log_name;
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return csv::LogDirectoryOf(csv_path) + "/" + name + ".pst";
}

// The posting pass with its closing messages. A number cell that does not convert stops it
// with the conversion message; a document that cannot be added, or whose payment cannot be,
// stops it with the row named.
// Rows skipped as already on file are named last, so that none goes unmentioned.
ImportOutcome Post(const ImportKind& kind, const csv::ImportGrid& grid,
                   subledger::PostingRecord& record, ImportResult& result) {
  subledger::PostingReport report;
  ImportOutcome outcome = ImportOutcome::kPosted;
  try {
    Timed(
        &result.timings.post, [&] { PostRows(kind, grid, record, report, &result.timings.batches); },
        &result.timings.post_cpu);
    if (report.failed_row != 0) {
      common::ShowError(subledger::FailedRowMessage(report));
      outcome = ImportOutcome::kDataError;
    } else {
      common::ShowInformation(CompletionMessage());
    }
  } catch (const common::ConversionError& error) {
    common::ShowError(error.what());
    outcome = ImportOutcome::kStoppedAtCell;
  }
  // The pass ended by itself. Its record goes once the tables are closed (RunWithData): until
  // then their last changes and the flat files may not all be written.
  record.Close();
  result.skipped_rows = report.skipped_rows;
  if (!report.skipped_rows.empty()) {
    common::ShowError(subledger::SkippedRowsMessage(report.skipped_rows));
  }
  return outcome;
}

// Looks for the posting record of an interrupted pass of this very file. One that cannot be
// trusted is ignored with a message; one that can is offered: true when the pass is to resume.
bool OfferResume(subledger::PostingRecord& record, bool* declined) {
  *declined = false;
  std::string why;
  if (!record.Load(&why)) {
    if (!why.empty()) common::ShowInformation(PostingRecordIgnoredMessage(why));
    return false;
  }
  if (common::AskYesNo(ResumeQuestion(record.last_row_begun()))) return true;
  *declined = true;
  return false;
}

// *posted: the posting pass ran and ended by itself, leaving nothing to finish, its record
// closed.
ImportOutcome ValidateAndPost(const ImportKind& kind, const csv::ImportGrid& grid,
                              const std::string& csv_path, ImportResult& result, bool* posted) {
  uint64_t size = 0;
  uint64_t hash = 0;
  const bool hashed = subledger::HashFile(csv_path, &size, &hash);
  subledger::PostingRecord record(PostingRecordPath(kind, csv_path), size, hash);
  bool declined = false;
  const bool resuming = hashed && OfferResume(record, &declined);
  if (declined) return ImportOutcome::kDeclined;
  // The rows the interrupted pass began passed validation then; they would now fail it as on
  // file.
  const int first_row = resuming ? record.last_row_begun() + 1 : 1;
  csv::ImportLog log(csv::LogDirectoryOf(csv_path), kind.log_name);
  Timed(&result.timings.validate, [&] { Validate(kind, grid, first_row, log); });
  if (log.ErrorFlag()) {
    common::ShowError(kind.refusal_message);
    common::Ui().OpenImportLog(log.Path());
    return ImportOutcome::kRefused;
  }
  if (!resuming && !common::AskYesNo(ImportQuestion())) return ImportOutcome::kDeclined;
  result.resumed = resuming;
  record.Start(resuming);
  const ImportOutcome outcome = Post(kind, grid, record, result);
  // A pass stopped at a row that could not be posted keeps its record: the same import run
  // again finishes it where it stopped. One that stopped at a cell that does not convert has
  // nothing to finish: the file must change before it can go on.
  *posted = outcome != ImportOutcome::kDataError;
  return outcome;
}

// From starting the data to ending it: everything that happens with the kind's data started.
void RunWithData(const ImportKind& kind, csv::ImportGrid& grid, const std::string& csv_path,
                 ImportResult& result) {
  DataSession data(kind);
  bool posted = false;
  try {
    Timed(&result.timings.open, [&] { data.Start(); });
    result.outcome = ValidateAndPost(kind, grid, csv_path, result, &posted);
  } catch (const common::ProgramEnd& end) {
    data.Abandon();
    result.outcome = ImportOutcome::kDataError;
    result.program_end = end.exit_code();
    return;
  } catch (const std::exception& error) {
    common::ShowError(error.what());
    result.outcome = ImportOutcome::kDataError;
  }
  grid = csv::ImportGrid();
  try {
    Timed(&result.timings.close, [&] { data.End(); });
    // The pass and everything it changed are written: there is nothing to finish later.
    if (posted) platform::DeleteFile(PostingRecordPath(kind, csv_path));
  } catch (const common::ProgramEnd& end) {
    result.outcome = ImportOutcome::kDataError;
    result.program_end = end.exit_code();
  } catch (const std::exception& error) {
    common::ShowError(error.what());
    result.outcome = ImportOutcome::kDataError;
  }
}

}  // namespace

std::string ImportQuestion() { return common::Tis("คุณต้องการนำเข้าข้อมูล"); }

std::string CompletionMessage() { return common::Tis("การทำงานเสร็จเรียบร้อยแล้ว"); }

std::string ResumeQuestion(int rows_begun) {
  return common::Tis("พบการนำเข้าแฟ้มนี้ที่หยุดไปก่อนเสร็จ (ถึงรายการที่ ") +
         common::IntToText(rows_begun) +
         common::Tis(" รายการ) ต้องการนำเข้าต่อจากที่หยุดไว้ โดยไม่นำเข้ารายการเดิมซ้ำ");
}

std::string PostingRecordIgnoredMessage(const std::string& why) {
  return common::Tis("พบบันทึกการนำเข้าที่ค้างอยู่ แต่ใช้ไม่ได้ จึงไม่นำมาใช้ และจะนำเข้าแฟ้มนี้ตั้งแต่ต้น") +
         " (posting record " + why + ")";
}

ImportResult RunImport(const ImportKind& kind, const std::string& company_directory,
                       const std::string& csv_path) {
  ImportResult result;
  ClearAutoSelectOnOpenFailure open_failure;
  DirectoryGuard directory;
  if (!platform::SetCurrentDirectory(company_directory)) {
    common::ShowError(EnterFailureMessage(company_directory, errno));
    return result;
  }
  if (!platform::FileExists(kind.files->descriptor().info_file)) {
    directory.Restore();
    common::ShowError(kind.missing_info_message);
    return result;
  }
  csv::ImportGrid grid;
  try {
    Timed(&result.timings.load, [&] { grid.Load(csv_path); });
  } catch (const std::exception& error) {
    directory.Restore();
    common::ShowError(error.what());
    return result;
  }
  if (!HeaderAccepted(kind, grid)) {
    directory.Restore();
    grid = csv::ImportGrid();
    common::ShowError(kCannotLoadMessage);
    return result;
  }
  result.data_rows = grid.RowCount() - 1;
  RunWithData(kind, grid, csv_path, result);
  return result;
}

ImportResult ImportFile(const ImportKind& kind, const std::string& company_directory,
                        const std::string& csv_path) {
  if (!platform::FileExists(csv_path)) {
    common::ShowError(kFileNotFoundMessage);
    return ImportResult();
  }
  return RunImport(kind, company_directory, csv_path);
}

}  // namespace qx::app
