/*
 * Runs whole payables and receivables imports against the company of the ImportCompanyTest
 * fixture, whose scripted user interface ui_ answers the questions and records every call. Each
 * test compares that recorded sequence as well as the records on file. Input files are built from
 * the demo's own header line followed by rows made here, converted to code page 874 by Tis. The
 * tests cover clean posting with checked period totals, refusals written to the log, runs that
 * cannot start, failures part-way through posting and files of arbitrary bytes. Most runs also
 * check that the working directory is restored and the engine is left uninitialised.
 */
#include "app/import_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp874.h"
#include "common/dates.h"
#include "common/numbers.h"
#include "datafiles/data_access.h"
#include "datafiles/fatal_error.h"
#include "isam/engine.h"
#include "payables/payables_build.h"
#include "payables/payables_layout.h"
#include "payables/payables_posting.h"
#include "receivables/receivables_layout.h"
#include "subledger/account_totals.h"
#include "support/import_company.h"

namespace qx::app {
namespace {

using common::Tis;
using Kind = common::ScriptedUserInterface::Kind;
using Call = common::ScriptedUserInterface::Call;
using subledger::account_record::PeriodAmount;
using subledger::account_record::PeriodField;
using testing::OneStationPayables;
using testing::OneStationReceivables;
using testing::OpenedCompany;
using testing::RecordCount;
using testing::ReadFile;
using testing::WriteFile;
using Cells = std::vector<std::string>;

// The header line of the demo's file of a kind (code page 874, CR LF).
std::string HeaderLine(bool receivables) {
  // The header is taken from the demo generator itself, with the fixture's year, so these files
  // carry exactly the header the import expects.
  demo::DemoCompanyOptions options;
  options.year = testing::kYear;
  const std::string text =
      receivables ? demo::ReceivablesCleanCsv(options) : demo::PayablesCleanCsv(options);
  // find gives the position of the first CR, and adding 2 keeps the CR LF; for a text starting
  // "a,b\r\n" it returns the first five bytes.
  return text.substr(0, text.find("\r\n") + 2);
}

// A CSV line of `cells` written in UTF-8, as code page 874 with CR LF.
std::string Line(const Cells& cells) {
  std::string line;
  // Cells are joined with bare commas and never quoted, so a cell here must hold no comma, quote
  // or line end; the first cell gets no leading comma.
  for (size_t c = 0; c < cells.size(); ++c) line += (c ? "," : "") + cells[c];
  return Tis(line) + "\r\n";
}

// A clean payables row on credit for creditor V001, dated in period 13.
Cells PayablesRow(const std::string& number, const std::string& amount = "1000.00") {
  // Twenty cells is the column count of a payables row, and the unset ones stay empty. Cell 3 is
  // the document number, cell 4 the credit days and cell 6 the amount, which are the cells the
  // tests below vary.
  Cells cells(20);
  cells[0] = "15/01/69";
  cells[1] = "A";
  cells[2] = "V001";
  cells[3] = number;
  cells[4] = "30";
  cells[5] = "5100";
  cells[6] = amount;
  cells[8] = "7%";
  cells[10] = "15/02/69";
  return cells;
}

// A clean receivables invoice for customer C001, dated in period 13.
Cells ReceivablesRow(const std::string& number) {
  // A receivables row has twenty-two cells; cell 2 holds the document number and cell 4 the
  // customer code.
  Cells cells(22);
  cells[0] = "15/01/69";
  cells[1] = "I";
  cells[2] = number;
  cells[3] = "30";
  cells[4] = "C001";
  cells[5] = "4100";
  cells[6] = "1000.00";
  cells[8] = "7%";
  return cells;
}

// Builds the whole text of a payables file: the demo header, then one CR LF line per row.
std::string PayablesFile(const std::vector<Cells>& rows) {
  std::string text = HeaderLine(false);
  for (const Cells& row : rows) text += Line(row);
  return text;
}

// Lists the calls of a run that posts. The first busy-cursor pair spans the work before the
// question, the second lies inside the posting's wait window, and the information message closes
// the run.
std::vector<Call> PostedCalls() {
  return {{Kind::kBusyCursorOn, ""},
          {Kind::kBusyCursorOff, ""},
          {Kind::kQuestion, Tis("คุณต้องการนำเข้าข้อมูล?")},
          {Kind::kWaitWindowShown, ""},
          {Kind::kBusyCursorOn, ""},
          {Kind::kBusyCursorOff, ""},
          {Kind::kWaitWindowClosed, ""},
          {Kind::kInformation, Tis("การทำงานเสร็จเรียบร้อยแล้ว")}};
}

// Reads one period's amount of the given kind from an account record, as a long double.
long double Period(const std::vector<uint8_t>& record, int period, PeriodAmount amount) {
  return PeriodField(period, amount).Load(record);
}

class ImportRunTest : public testing::ImportCompanyTest {
 protected:
  // The company's payables documents and payments on file.
  std::pair<int32_t, int32_t> PayablesCounts() {
    // The set is opened only while this runs and is closed on return, so a later run in the same
    // test finds it closed; the pair holds documents first, then payments.
    OpenedCompany opened(company_, false);
    return {RecordCount(payables::Payables().Table(payables::kTransactions)),
            RecordCount(payables::Payables().Table(payables::kPayments))};
  }

  // The log of a run is written next to its CSV file, which is why the tests read it from
  // temp_.path().
  std::string CsvPath() const { return temp_.path() + "/import.csv"; }
};

TEST_F(ImportRunTest, CleanPayablesFilePostsEveryRowWithItsPaymentsAndTotals) {
  // The one queued answer is the yes to the import's question.
  ui_.QueueAnswer(true);

  const ImportResult result = Run(OneStationPayables(), Sample(demo::kPayablesCleanSample));

  EXPECT_EQ(result.outcome, ImportOutcome::kPosted);
  // There are eight data rows; the header line is not counted.
  EXPECT_EQ(result.data_rows, 8);
  EXPECT_EQ(ui_.calls(), PostedCalls());
  // The directory is restored and the engine shut down after a successful posting as well.
  EXPECT_EQ(platform::CurrentDirectory(), start_directory_);
  EXPECT_FALSE(isam::EngineInitialised());
  // A clean run still leaves the log in place, empty.
  EXPECT_EQ(ReadFile(Sample(csv::kPayablesLogName)), "");
  OpenedCompany opened(company_, false);
  const subledger::FileSet& files = payables::Payables();
  EXPECT_EQ(RecordCount(files.Table(payables::kTransactions)), 8);
  EXPECT_EQ(RecordCount(files.Table(payables::kPayments)), 5);  // the C, H and X rows
  const auto v001 =
      OpenedCompany::Find(files.Table(payables::kCreditors), 1, "V001", payables::kCreditorRecordLength);
  ASSERT_FALSE(v001.empty());
  // Owed is net plus VAT: 12500 net at 7% gives 875 VAT, and 12500 + 875 = 13375.
  EXPECT_NEAR(Period(v001, 13, PeriodAmount::kOwed), 13375.0L, 1e-9L);
  EXPECT_NEAR(Period(v001, 13, PeriodAmount::kNet), 12500.0L, 1e-9L);
  EXPECT_NEAR(Period(v001, 13, PeriodAmount::kVat), 875.0L, 1e-9L);
  EXPECT_NEAR(Period(v001, 15, PeriodAmount::kOwed), 8560.0L, 1e-9L);
  EXPECT_EQ(subledger::account_record::kLatestActivity.Load(v001), "690301");
  // The cheque row: paid at once, so nothing stays owed and the cheque is counted.
  const auto v004 =
      OpenedCompany::Find(files.Table(payables::kCreditors), 1, "V004", payables::kCreditorRecordLength);
  EXPECT_NEAR(Period(v004, 14, PeriodAmount::kOwed), 0.0L, 1e-9L);
  EXPECT_NEAR(Period(v004, 14, PeriodAmount::kSettled), 41168.25L, 1e-9L);
}

TEST_F(ImportRunTest, CleanReceivablesFilePostsEveryRowWithItsReceiptsAndTotals) {
  ui_.QueueAnswer(true);

  const ImportResult result = Run(OneStationReceivables(), Sample(demo::kReceivablesCleanSample));

  EXPECT_EQ(result.outcome, ImportOutcome::kPosted);
  // A receivables run produces the same call sequence as a payables one.
  EXPECT_EQ(ui_.calls(), PostedCalls());
  // Passing true opens the receivables side of the company, the one Receivables() then reads.
  OpenedCompany opened(company_, true);
  const subledger::FileSet& files = receivables::Receivables();
  EXPECT_EQ(RecordCount(files.Table(receivables::kTransactions)), 6);
  EXPECT_EQ(RecordCount(files.Table(receivables::kReceipts)), 4);  // the C, H, T and X rows
  const auto c001 =
      OpenedCompany::Find(files.Table(receivables::kCustomers), 1, "C001", receivables::kCustomerRecordLength);
  // 26750 is 25000 plus 7% of it (1750).
  EXPECT_NEAR(Period(c001, 13, PeriodAmount::kOwed), 26750.0L, 1e-9L);
  EXPECT_NEAR(Period(c001, 15, PeriodAmount::kOwed), 56624.40L, 1e-9L);
  const auto c003 =
      OpenedCompany::Find(files.Table(receivables::kCustomers), 1, "C003", receivables::kCustomerRecordLength);
  EXPECT_NEAR(Period(c003, 13, PeriodAmount::kOwed), 0.0L, 1e-9L);
  // C003's receipt settles what it owes in the same period, so nothing stays owed.
  EXPECT_NEAR(Period(c003, 13, PeriodAmount::kSettled), 19795.0L, 1e-9L);
}

TEST_F(ImportRunTest, FailingRowsAreRefusedWithTheLogOverwrittenAndNothingPosted) {
  std::string text = HeaderLine(true);
  // Seven otherwise clean invoices are built. Row 3 names a customer that is not on file, and row
  // 7 becomes an H row with only cells 12 and 14 of its cheque filled in, so two rows fail.
  for (int r = 1; r <= 7; ++r) {
    Cells row = ReceivablesRow("INV-" + std::to_string(r));
    if (r == 3) row[4] = "C999";
    if (r == 7) {
      row[1] = "H";
      row[2] = "INV-9";
      row[12] = "BANK";
      row[14] = "20/01/69";
    }
    text += Line(row);
  }
  WriteFile(CsvPath(), text);
  // A longer log from an earlier run is written first; the expected content below shows it is
  // replaced, not appended to.
  WriteFile(temp_.path() + "/" + csv::kReceivablesLogName,
            std::string(500, 'x'));  // an earlier run's log

  const ImportResult result = Run(OneStationReceivables(), CsvPath());

  EXPECT_EQ(result.outcome, ImportOutcome::kRefused);
  // Each log line is "#" and the data row's number counted from 1, then cells 0 to 2 of the row
  // separated by "|", then the message in brackets; row 7 shows its changed kind and number.
  EXPECT_EQ(ReadFile(temp_.path() + "/" + csv::kReceivablesLogName),
            Tis("#3|15/01/69|I|INV-3| -> [รหัสลูกค้าไม่ถูกต้อง (C999)]\r\n"
                "#7|15/01/69|H|INV-9| -> [ใส่ข้อมูลเช็คไม่ครบ]\r\n"));
  // A refused run asks no question: after the validation's busy cursor come the error and the
  // opening of the log.
  EXPECT_EQ(
      ui_.calls(),
      (std::vector<Call>{{Kind::kBusyCursorOn, ""},
                         {Kind::kBusyCursorOff, ""},
                         {Kind::kError, Tis("ไม่สามารถนำเข้าได้. โปรดดูรายละเอียดใน qximport_ar.log")},
                         {Kind::kImportLogOpened, temp_.path() + "/" + csv::kReceivablesLogName}}));
  OpenedCompany opened(company_, true);
  // The two failing rows keep the five clean ones from being posted too.
  EXPECT_EQ(RecordCount(receivables::Receivables().Table(receivables::kTransactions)), 0);
}

TEST_F(ImportRunTest, DemoFailingFilesLogEveryRow) {
  struct Case {
    bool receivables;
    const char* sample;
    const char* log;
    int rows;
  };
  for (const Case& c :
       {Case{false, demo::kPayablesFailingSample, csv::kPayablesLogName, 16},
        Case{true, demo::kReceivablesFailingSample, csv::kReceivablesLogName, 18}}) {
    SCOPED_TRACE(c.sample);
    const ImportResult result =
        Run(c.receivables ? OneStationReceivables() : OneStationPayables(), Sample(c.sample));

    EXPECT_EQ(result.outcome, ImportOutcome::kRefused);
    // The number of log lines must equal the case's count of rows: 16 for the payables sample and
    // 18 for the receivables one.
    const std::string log = ReadFile(Sample(c.log));
    int lines = 0;
    // Counts CR LF pairs, stepping past each pair found; text after the last pair is not counted
    // as a line.
    for (size_t at = log.find("\r\n"); at != std::string::npos; at = log.find("\r\n", at + 2)) {
      ++lines;
    }
    EXPECT_EQ(lines, c.rows);
  }
}

TEST_F(ImportRunTest, HeaderOnlyFileAsksPostsNothingAndCompletes) {
  // A file of the header alone still reaches the question, posts nothing and ends with the same
  // calls as a full run.
  WriteFile(CsvPath(), HeaderLine(false));
  ui_.QueueAnswer(true);

  const ImportResult result = Run(OneStationPayables(), CsvPath());

  EXPECT_EQ(result.outcome, ImportOutcome::kPosted);
  EXPECT_EQ(result.data_rows, 0);
  EXPECT_EQ(ui_.calls(), PostedCalls());
  EXPECT_EQ(PayablesCounts(), std::make_pair(0, 0));
}

TEST_F(ImportRunTest, DeclinedQuestionPostsNothingAndClosesTheSet) {
  // No answer is queued, and the run ends declined: the question was not answered yes.
  WriteFile(CsvPath(), PayablesFile({PayablesRow("D-1")}));
  // The buffer file is compared afterwards to show that declining leaves it byte for byte as it
  // was.
  const std::string buffer_before = ReadFile(company_ + "/APTBUF.DAT");

  const ImportResult result = Run(OneStationPayables(), CsvPath());

  EXPECT_EQ(result.outcome, ImportOutcome::kDeclined);
  EXPECT_EQ(Texts(Kind::kQuestion), std::vector<std::string>{Tis("คุณต้องการนำเข้าข้อมูล?")});
  EXPECT_TRUE(Texts(Kind::kInformation).empty());
  EXPECT_FALSE(isam::EngineInitialised());
  EXPECT_EQ(ReadFile(company_ + "/APTBUF.DAT"), buffer_before);
  EXPECT_EQ(PayablesCounts(), std::make_pair(0, 0));
}

// Runs that stop before any data is opened: the message, the directory restored, and not one
// file of the company touched.
TEST_F(ImportRunTest, RunsThatCannotStartShowTheirMessageAndTouchNothing) {
  struct Case {
    const char* name;
    bool receivables;
    std::string csv;  // the file's bytes; no file when empty and `missing_csv`
    bool missing_csv;
    bool remove_info;
    bool missing_company;
    std::string message;
  };
  // Builds a receivables header of only 20 columns (twelve named and eight "x"), where receivables
  // rows have 22.
  std::string twenty_columns = Tis("a,b,c,d,รหัสลูกค้า,f,g,h,ภาษีขาย,j,k,หมายเหตุ");
  for (int c = 12; c < 20; ++c) twenty_columns += ",x";
  // Builds the payables header with a blank after the name in cell 2; the loader refuses it rather
  // than trimming it.
  const std::string trailing_blank = Tis("a,b,รหัสเจ้าหนี้ ,d,e,f,g,h,ภาษีซื้อ,j,k,เลขที่จัดลำดับภาษี");
  const Case cases[] = {
      {"empty file", false, "", false, false, false, "Can not load file."},
      {"header cell with a trailing blank", false, trailing_blank, false, false, false,
       "Can not load file."},
      {"receivables file of 20 columns", true, twenty_columns, false, false, false,
       "Can not load file."},
      {"csv file missing", false, "", true, false, false, "Cannot open file " + CsvPath()},
      {"payables information file missing", false, HeaderLine(false), false, true, false,
       Tis("ไม่พบแฟ้มข้อมูลของโปรแกรมเจ้าหนี้และค่าใช้จ่าย")},
      {"receivables information file missing", true, HeaderLine(true), false, true, false,
       Tis("ไม่พบแฟ้มข้อมูลของโปรแกรมลูกหนี้และรายได้")},
      {"company directory missing", false, HeaderLine(false), false, false, true,
       company_ + "-gone: cannot be entered (I/O error 3)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Any file left by the previous case is removed first, so the missing_csv case really has
    // none.
    std::remove(CsvPath().c_str());
    if (!c.missing_csv) WriteFile(CsvPath(), c.csv);
    const char* info = c.receivables ? "/ARINFO.DAT" : "/APINFO.DAT";
    // The information file is saved before it may be removed and is written back at the end of the
    // case, so the next case starts from a whole company.
    const std::string info_bytes = ReadFile(company_ + info);
    if (c.remove_info) std::remove((company_ + info).c_str());
    const std::string glbook = ReadFile(company_ + "/GLBOOK.DAT");
    // Clearing the calls means only this case's calls are compared.
    ui_.ClearCalls();

    // RunImport is called directly because the company path has to vary, pointing at a directory
    // that does not exist in the last case.
    const ImportResult result =
        RunImport(c.receivables ? OneStationReceivables() : OneStationPayables(),
                  c.missing_company ? company_ + "-gone" : company_, CsvPath());

    EXPECT_EQ(result.outcome, ImportOutcome::kNotStarted);
    // Each case shows exactly one error and nothing else, not even the busy cursor.
    EXPECT_EQ(ui_.calls(), (std::vector<Call>{{Kind::kError, c.message}}));
    EXPECT_EQ(platform::CurrentDirectory(), start_directory_);
    EXPECT_FALSE(isam::EngineInitialised());
    // The ledger books are unchanged, so nothing was written before the run stopped.
    EXPECT_EQ(ReadFile(company_ + "/GLBOOK.DAT"), glbook);
    if (c.remove_info) WriteFile(company_ + info, info_bytes);
    EXPECT_EQ(ReadFile(company_ + info), info_bytes);
  }
}

TEST_F(ImportRunTest, FileNotFoundIsCheckedBeforeTheRun) {
  // ImportFile checks for the file and shows "File not found.", unlike the "Cannot open file"
  // message RunImport gives for a missing CSV.
  const ImportResult result = ImportFile(OneStationPayables(), company_, temp_.path() + "/none.csv");

  EXPECT_EQ(result.outcome, ImportOutcome::kNotStarted);
  EXPECT_EQ(ui_.calls(), (std::vector<Call>{{Kind::kError, "File not found."}}));
}

// A number cell that would stop the posting half-way is refused by the validation instead.
TEST_F(ImportRunTest, NumberCellThatDoesNotConvertRefusesTheWholeRun) {
  Cells credit_days = PayablesRow("N-3");
  // A trailing blank is enough for the credit days to be refused.
  credit_days[4] = "30 ";
  // Row 1 is clean, row 2's amount has two points and row 3 has the blank. Only rows 2 and 3 are
  // logged, yet nothing at all is posted.
  WriteFile(CsvPath(),
            PayablesFile({PayablesRow("N-1"), PayablesRow("N-2", "1.2.3"), credit_days}));
  ui_.QueueAnswer(true);

  const ImportResult result = Run(OneStationPayables(), CsvPath());

  EXPECT_EQ(result.outcome, ImportOutcome::kRefused);
  EXPECT_EQ(ReadFile(temp_.path() + "/" + csv::kPayablesLogName),
            Tis("#2|15/01/69|A|V001| -> [จำนวนเงินไม่ถูกต้อง (1.2.3)]\r\n"
                "#3|15/01/69|A|V001| -> [จำนวนวันเครดิตไม่ถูกต้อง (30 )]\r\n"));
  EXPECT_EQ(PayablesCounts(), std::make_pair(0, 0));
}

// Another station adds row 2's document between the validation and the posting.
TEST_F(ImportRunTest, RowSkippedAtPostingIsNamedAfterTheCompletionMessage) {
  WriteFile(CsvPath(), PayablesFile({PayablesRow("S-1"), PayablesRow("S-2"), PayablesRow("S-3")}));
  // The kind is copied and its post_row replaced. Just before row 1, the wrapper posts row 2's
  // document itself, as the other station would.
  ImportKind kind = OneStationPayables();
  kind.post_row = [](const csv::ImportGrid& grid, int r, subledger::PostingReport& report) {
    if (r == 1) payables::PostPayablesTransaction(payables::BuildPayablesTransaction(grid, 2));
    // Every row, row 2 included, then goes through the normal posting, which finds row 2's number
    // already on file and skips it.
    return payables::PostPayablesRow(grid, r, report);
  };
  ui_.QueueAnswer(true);

  const ImportResult result = Run(kind, CsvPath());

  EXPECT_EQ(result.outcome, ImportOutcome::kPosted);
  // Only row 2 is reported skipped, and the run still counts as posted.
  EXPECT_EQ(result.skipped_rows, std::vector<int>{2});
  std::vector<Call> expected = PostedCalls();
  // The skipped rows are named in an error after the completion message, not before it.
  expected.push_back({Kind::kError, Tis("ไม่ได้นำเข้ารายการต่อไปนี้ เนื่องจากเลขที่ใบกำกับซ้ำกัน: #2")});
  EXPECT_EQ(ui_.calls(), expected);
  // There are three documents: S-1, S-2 as the injected posting wrote it, and S-3.
  EXPECT_EQ(PayablesCounts(), std::make_pair(3, 0));
}

// Should a number cell ever pass the validation, the posting stops at it; the rows before it
// stay posted and the set is closed cleanly.
TEST_F(ImportRunTest, ConversionErrorWhilePostingStopsThereAndClosesTheSet) {
  WriteFile(CsvPath(), PayablesFile({PayablesRow("C-1"), PayablesRow("C-2", "1.2.3")}));
  ImportKind kind = OneStationPayables();
  // The validation is replaced by one that passes every row, so the amount "1.2.3" reaches the
  // posting.
  kind.prepare_validation = [](const csv::ImportGrid&) -> RowCheck {
    return [](int, csv::ImportLog&) {};
  };
  ui_.QueueAnswer(true);

  const ImportResult result = Run(kind, CsvPath());

  EXPECT_EQ(result.outcome, ImportOutcome::kStoppedAtCell);
  const std::vector<Call>& calls = ui_.calls();
  ASSERT_GE(calls.size(), 2u);
  // The wait window is closed before the conversion error is shown.
  EXPECT_EQ(calls[calls.size() - 2].kind, Kind::kWaitWindowClosed);
  EXPECT_EQ(calls.back(), (Call{Kind::kError, "Cell does not contain a float value"}));
  EXPECT_EQ(platform::CurrentDirectory(), start_directory_);
  EXPECT_FALSE(isam::EngineInitialised());
  const std::string info = ReadFile(company_ + "/APINFO.DAT");
  // The last-use date in the information file reads today, so the set was closed the normal way
  // despite the stop.
  EXPECT_EQ(payables::info::kLastUseDate.Load(
                std::span(reinterpret_cast<const uint8_t*>(info.data()), info.size())),
            common::TodayText());
  // C-1 was posted before the stop and stays on file.
  EXPECT_EQ(PayablesCounts(), std::make_pair(1, 0));
}

TEST_F(ImportRunTest, DocumentThatCannotBeAddedStopsThePostingWithItsRowNamed) {
  WriteFile(CsvPath(), PayablesFile({PayablesRow("F-1"), PayablesRow("F-2"), PayablesRow("F-3")}));
  ImportKind kind = OneStationPayables();
  kind.post_row = [](const csv::ImportGrid& grid, int r, subledger::PostingReport& report) {
    // Row 2 is reported as not added without anything being posted for it; rows 1 and 3 take the
    // normal path.
    if (r == 2) return report.Note(r, subledger::PostOutcome::kNotAdded);
    return payables::PostPayablesRow(grid, r, report);
  };
  ui_.QueueAnswer(true);

  const ImportResult result = Run(kind, CsvPath());

  EXPECT_EQ(result.outcome, ImportOutcome::kDataError);
  // Unlike a program end, this data error leaves program_end empty.
  EXPECT_FALSE(result.program_end.has_value());
  EXPECT_EQ(Texts(Kind::kError), std::vector<std::string>{subledger::RowNotAddedMessage(2)});
  EXPECT_TRUE(Texts(Kind::kInformation).empty());
  // Only F-1 is on file: the posting stopped at row 2, so row 3 was never posted.
  EXPECT_EQ(PayablesCounts(), std::make_pair(1, 0));
}

// After an end of the program nothing more is written: the flat files stay as they were.
TEST_F(ImportRunTest, ProgramEndDuringTheRunWritesNoFileAndRestoresTheDirectory) {
  WriteFile(CsvPath(), PayablesFile({PayablesRow("E-1")}));
  ImportKind kind = OneStationPayables();
  kind.prepare_validation = [](const csv::ImportGrid&) -> RowCheck {
    // The validation set-up raises the fatal data error before any row is checked.
    datafiles::FatalDataError(9999);
  };
  const std::string info = ReadFile(company_ + "/APINFO.DAT");
  const std::string glbook = ReadFile(company_ + "/GLBOOK.DAT");

  const ImportResult result = Run(kind, CsvPath());

  EXPECT_EQ(result.outcome, ImportOutcome::kDataError);
  // The exit code of the fatal data error comes back in the result while the test process goes on
  // checking.
  EXPECT_EQ(result.program_end, datafiles::kExitFatalDataError);
  EXPECT_EQ(Texts(Kind::kProgramEnd), std::vector<std::string>{"3"});
  EXPECT_FALSE(isam::EngineInitialised());
  EXPECT_EQ(platform::CurrentDirectory(), start_directory_);
  // Neither the information file nor the ledger books changed, because the end came before either
  // was written.
  EXPECT_EQ(ReadFile(company_ + "/APINFO.DAT"), info);
  EXPECT_EQ(ReadFile(company_ + "/GLBOOK.DAT"), glbook);
}

// A damaged set ends with its message, and the files are left as they were found.
TEST_F(ImportRunTest, DamagedFilesEndWithTheirMessageAndChangeNothingFurther) {
  struct Case {
    const char* name;
    const char* file;
    std::string bytes;
    ImportOutcome outcome;
  };
  // The books are replaced by 271 bytes of 0x01 and the documents table by 64 bytes of 0xFF.
  const Case cases[] = {
      {"ledger books of a broken length", "/GLBOOK.DAT", std::string(271, '\1'),
       ImportOutcome::kDataError},
      {"documents table with a garbled header", "/APFILE02.DAT", std::string(64, '\xFF'),
       ImportOutcome::kDataError},
  };
  WriteFile(CsvPath(), PayablesFile({PayablesRow("B-1")}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string original = ReadFile(company_ + c.file);
    WriteFile(company_ + c.file, c.bytes);
    const std::string info = ReadFile(company_ + "/APINFO.DAT");
    const std::string buffer = ReadFile(company_ + "/APTBUF.DAT");
    ui_.QueueAnswer(true);

    const ImportResult result = Run(OneStationPayables(), CsvPath());

    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_FALSE(Texts(Kind::kError).empty());
    // No question is asked, because the damage is found before it.
    EXPECT_TRUE(Texts(Kind::kQuestion).empty());
    EXPECT_FALSE(isam::EngineInitialised());
    EXPECT_EQ(ReadFile(company_ + "/APINFO.DAT"), info);
    EXPECT_EQ(ReadFile(company_ + "/APTBUF.DAT"), buffer);
    // The damaged file itself is left exactly as written, then restored so the next case starts
    // whole.
    EXPECT_EQ(ReadFile(company_ + c.file), c.bytes);
    WriteFile(company_ + c.file, original);
  }
}

// Whatever bytes the file holds, the run ends in the header message or in log lines (or, for
// CR-only line ends, which make the file one line, in a header without data), and nothing is
// posted.
TEST_F(ImportRunTest, AnyBytesEndInTheHeaderMessageOrTheLog) {
  std::string binary;
  // Makes 70000 bytes from a fixed formula, byte i being (i*7919 + i/3) mod 256, so every run sees
  // the same bytes.
  for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 7919 + i / 3) & 0xFF);
  const std::string header = HeaderLine(false);
  struct Case {
    const char* name;
    std::string bytes;
  };
  // 2 << 20 is 2097152, the two-megabyte line. The CR-only case drops the header's CR LF and ends
  // each part with a lone CR, so the loader sees no LF at all.
  const Case cases[] = {
      {"binary", binary},
      {"header then binary", header + binary},
      {"nul bytes", header + std::string(5000, '\0') + "\r\n" + std::string(3, '\0')},
      {"line of two megabytes", header + std::string(2 << 20, 'A') + "\r\n"},
      {"a million columns", header + std::string(1000000, ',') + "x\r\n"},
      {"unbalanced quotes", header + "\"15/01/69,A,\"V001,\"\"\",x\r\n\"\"\"\r\n\""},
      {"cr only line ends", header.substr(0, header.size() - 2) + "\r" +
                                Line(PayablesRow("R-1")).substr(0, 40) + "\r\r"},
      {"utf-8 text", std::string("\xEF\xBB\xBF") + "วันที่,ประเภท,รหัสเจ้าหนี้,x,x,x,x,x,ภาษีซื้อ\r\n"},
      {"ctrl-z at the start", std::string("\x1A") + header},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(CsvPath(), c.bytes);
    ui_.QueueAnswer(true);

    const ImportResult result = Run(OneStationPayables(), CsvPath());

    // Only three endings are accepted: the header refused with its message, a refusal with a
    // non-empty log, or a header with no data rows posting nothing. Any other outcome fails.
    switch (result.outcome) {
      case ImportOutcome::kNotStarted:
        EXPECT_EQ(Texts(Kind::kError), std::vector<std::string>{"Can not load file."});
        break;
      case ImportOutcome::kRefused:
        EXPECT_FALSE(ReadFile(temp_.path() + "/" + csv::kPayablesLogName).empty());
        break;
      case ImportOutcome::kPosted:  // a header and no data row: nothing to post
        EXPECT_EQ(result.data_rows, 0);
        break;
      default:
        ADD_FAILURE() << "outcome " << static_cast<int>(result.outcome);
    }
    EXPECT_EQ(platform::CurrentDirectory(), start_directory_);
  }
  // Across every case not one document or payment was posted.
  EXPECT_EQ(PayablesCounts(), std::make_pair(0, 0));
}

}  // namespace
}  // namespace qx::app
