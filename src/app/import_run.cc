#include "app/import_run.h"

#include <cerrno>
#include <exception>
#include <memory>
#include <utility>

#include "common/cp874.h"
#include "common/numbers.h"
#include "common/user_interface.h"
#include "ledger/ledger_files.h"
#include "payables/payables_files.h"
#include "payables/payables_posting.h"
#include "payables/payables_validation.h"
#include "platform/directories.h"
#include "receivables/receivables_files.h"
#include "receivables/receivables_posting.h"
#include "receivables/receivables_validation.h"

namespace qx::app {

namespace {

using Clock = std::chrono::steady_clock;

// Runs `step` and adds its wall-clock time to *total, also when it throws.
template <typename Step>
void Timed(std::chrono::nanoseconds* total, Step step) {
  struct Stopwatch {
    std::chrono::nanoseconds* total;
    Clock::time_point start = Clock::now();
    ~Stopwatch() { *total += Clock::now() - start; }
  } stopwatch{total};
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
      kind_.end_data();
    } catch (...) {
    }
  }
  DataSession(const DataSession&) = delete;
  DataSession& operator=(const DataSession&) = delete;

  void Start() {
    started_ = true;
    kind_.start_data();
    fully_started_ = true;
  }

  void End() {
    if (!started_) return;
    started_ = false;
    if (!fully_started_ && kind_.forget_flat_files) kind_.forget_flat_files();
    kind_.end_data();
  }

  void Abandon() { started_ = false; }

 private:
  const ImportKind& kind_;
  bool started_ = false;
  bool fully_started_ = false;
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
  for (const ExpectedHeading& expected : kind.header) {
    cells.push_back({expected.column, expected.heading});
  }
  return csv::HeaderPasses(grid, cells);
}

void Validate(const ImportKind& kind, const csv::ImportGrid& grid, csv::ImportLog& log) {
  BusyCursor busy;
  const RowCheck check = kind.prepare_validation(grid);
  for (int r = 1; r < grid.RowCount(); ++r) check(r, log);
  log.Close();
}

void PostRows(const ImportKind& kind, const csv::ImportGrid& grid,
              subledger::PostingReport& report) {
  WaitWindow wait;
  BusyCursor busy;
  for (int r = 1; r < grid.RowCount(); ++r) {
    if (!kind.post_row(grid, r, report)) break;
  }
}

// The posting pass with its closing messages. A number cell that does not convert stops it
// with the conversion message; a document that cannot be added, or whose payment cannot be,
// stops it with the row named.
// Rows skipped as already on file are named last, so that none goes unmentioned.
ImportOutcome Post(const ImportKind& kind, const csv::ImportGrid& grid, ImportResult& result) {
  subledger::PostingReport report;
  ImportOutcome outcome = ImportOutcome::kPosted;
  try {
    Timed(&result.timings.post, [&] { PostRows(kind, grid, report); });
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
  result.skipped_rows = report.skipped_rows;
  if (!report.skipped_rows.empty()) {
    common::ShowError(subledger::SkippedRowsMessage(report.skipped_rows));
  }
  return outcome;
}

ImportOutcome ValidateAndPost(const ImportKind& kind, const csv::ImportGrid& grid,
                              const std::string& csv_path, ImportResult& result) {
  csv::ImportLog log(csv::LogDirectoryOf(csv_path), kind.log_name);
  Timed(&result.timings.validate, [&] { Validate(kind, grid, log); });
  if (log.ErrorFlag()) {
    common::ShowError(kind.refusal_message);
    common::Ui().OpenImportLog(log.Path());
    return ImportOutcome::kRefused;
  }
  if (!common::AskYesNo(ImportQuestion())) return ImportOutcome::kDeclined;
  return Post(kind, grid, result);
}

// Steps 6 to 11: everything that happens with the kind's data started.
void RunWithData(const ImportKind& kind, csv::ImportGrid& grid, const std::string& csv_path,
                 ImportResult& result) {
  DataSession data(kind);
  try {
    Timed(&result.timings.open, [&] { data.Start(); });
    result.outcome = ValidateAndPost(kind, grid, csv_path, result);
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
  } catch (const common::ProgramEnd& end) {
    result.outcome = ImportOutcome::kDataError;
    result.program_end = end.exit_code();
  } catch (const std::exception& error) {
    common::ShowError(error.what());
    result.outcome = ImportOutcome::kDataError;
  }
}

ImportKind MakePayablesKind() {
  using common::Tis;
  ImportKind kind;
  kind.info_file = payables::kPayablesInfoFile;
  kind.missing_info_message = Tis("ไม่พบแฟ้มข้อมูลของโปรแกรมเจ้าหนี้และค่าใช้จ่าย");
  kind.header = {{2, Tis("รหัสเจ้าหนี้")}, {8, Tis("ภาษีซื้อ")}, {11, Tis("เลขที่จัดลำดับภาษี")}};
  kind.log_name = csv::kPayablesLogName;
  kind.refusal_message = Tis("ไม่สามารถนำเข้าได้. โปรดดูรายละเอียดใน ") + csv::kPayablesLogName;
  kind.start_data = payables::StartPayablesData;
  kind.end_data = payables::EndPayablesData;
  kind.forget_flat_files = [] {
    payables::Payables().info_loaded = false;
    payables::Payables().buffer_loaded = false;
    ledger::Ledger().books_loaded = false;
  };
  kind.prepare_validation = [](const csv::ImportGrid& grid) -> RowCheck {
    auto validation = std::make_shared<payables::PayablesValidation>(grid);
    return [validation](int r, csv::ImportLog& log) {
      payables::ValidatePayablesRow(*validation, r, log);
    };
  };
  kind.post_row = payables::PostPayablesRow;
  return kind;
}

ImportKind MakeReceivablesKind() {
  using common::Tis;
  ImportKind kind;
  kind.info_file = receivables::kReceivablesInfoFile;
  kind.missing_info_message = Tis("ไม่พบแฟ้มข้อมูลของโปรแกรมลูกหนี้และรายได้");
  kind.minimum_columns = 21;
  kind.header = {{4, Tis("รหัสลูกค้า")}, {8, Tis("ภาษีขาย")}, {11, Tis("หมายเหตุ")}};
  kind.log_name = csv::kReceivablesLogName;
  kind.refusal_message = Tis("ไม่สามารถนำเข้าได้. โปรดดูรายละเอียดใน ") + csv::kReceivablesLogName;
  kind.start_data = receivables::StartReceivablesData;
  kind.end_data = receivables::EndReceivablesData;
  kind.forget_flat_files = [] {
    receivables::Receivables().info_loaded = false;
    receivables::Receivables().buffer_loaded = false;
    ledger::Ledger().books_loaded = false;
  };
  kind.prepare_validation = [](const csv::ImportGrid& grid) -> RowCheck {
    auto validation = std::make_shared<receivables::ReceivablesValidation>(grid);
    return [validation](int r, csv::ImportLog& log) {
      receivables::ValidateReceivablesRow(*validation, r, log);
    };
  };
  kind.post_row = receivables::PostReceivablesRow;
  return kind;
}

}  // namespace

const ImportKind& PayablesKind() {
  static const ImportKind kind = MakePayablesKind();
  return kind;
}

const ImportKind& ReceivablesKind() {
  static const ImportKind kind = MakeReceivablesKind();
  return kind;
}

std::string ImportQuestion() { return common::Tis("คุณต้องการนำเข้าข้อมูล"); }

std::string CompletionMessage() { return common::Tis("การทำงานเสร็จเรียบร้อยแล้ว"); }

ImportResult RunImport(const ImportKind& kind, const std::string& company_directory,
                       const std::string& csv_path) {
  ImportResult result;
  DirectoryGuard directory;
  if (!platform::SetCurrentDirectory(company_directory)) {
    common::ShowError(EnterFailureMessage(company_directory, errno));
    return result;
  }
  if (!platform::FileExists(kind.info_file)) {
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

ImportResult ImportPayables(const std::string& company_directory, const std::string& csv_path) {
  return RunImport(PayablesKind(), company_directory, csv_path);
}

ImportResult ImportReceivables(const std::string& company_directory, const std::string& csv_path) {
  return RunImport(ReceivablesKind(), company_directory, csv_path);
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
