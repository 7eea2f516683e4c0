/*
 * Posts imported payables rows into the company's files and checks what each row leaves behind.
 * That is the transaction record, a payment record for the paid kinds, the open flag in key 6 and
 * the creditor's period totals. PayablesCompanyTest supplies the company, its creditors and a
 * clean row. PostAll feeds the rows to PostPayablesRow in order, and Document and PaymentOf read
 * records back by key. Further tests cover totals added across periods, a malformed number that
 * stops the run, and totals for a creditor with no readable record.
 */
#include "payables/payables_posting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp874.h"
#include "common/numbers.h"
#include "common/user_interface.h"
#include "datafiles/data_access.h"
#include "isam/file_block.h"
#include "payables/payables_build.h"
#include "support/csv_rows.h"
#include "support/payables_company.h"

namespace qx::payables {
namespace {

using qx::testing::Bytes;
using qx::testing::Cells;
using qx::testing::CsvRows;
using qx::testing::FindRecord;
using qx::testing::RecordCount;
using subledger::account_record::PeriodAmount;
using testing::AddCreditor;
using testing::CleanPayablesRow;
using testing::Creditor;
using testing::PeriodAmountOf;

class PayablesPostingTest : public testing::PayablesCompanyTest {
 protected:
  // Posts every row of `rows` in order and returns the report.
  subledger::PostingReport PostAll(const std::vector<Cells>& rows) {
    const csv::ImportGrid grid = CsvRows(rows);
    subledger::PostingReport report;
    // The first of the given rows is row 1, and a false result from PostPayablesRow ends the run,
    // so later rows are not posted.
    for (int r = 1; r < grid.RowCount(); ++r) {
      if (!PostPayablesRow(grid, r, report)) break;
    }
    return report;
  }

  // Finds a document by key 3, which is the creditor padded to 10 followed by the document number.
  static Bytes Document(const std::string& creditor, const std::string& number) {
    return FindRecord(Payables().Table(kTransactions), 3, datafiles::PadText(creditor, 10) + number,
                      transaction::kLength);
  }

  // Finds a payment by key 4, which is the padded creditor, the document date and the document
  // number.
  static Bytes PaymentOf(const std::string& creditor, const std::string& date,
                         const std::string& number) {
    return FindRecord(Payables().Table(kPayments), 4, datafiles::PadText(creditor, 10) + date + number,
                      payment::kLength);
  }
};

// Each kind gets its own creditor and the number INV-<kind>, so the records of different kinds
// never share a key.
Cells RowFor(const std::string& kind, const std::string& creditor) {
  Cells cells = CleanPayablesRow(kind, "INV-" + kind);
  cells[2] = creditor;
  return cells;
}

TEST_F(PayablesPostingTest, EachKindWritesItsDocumentPaymentAndTotals) {
  struct Case {
    const char* kind;
    const char* creditor;
    uint8_t stored_kind;
    const char* credit_flag;
    long double settled;
    bool paid;
    const char* cheque_flag;
    const char* payment_date;
    const char* text65;
    const char* account;
    std::string means;
    long double owed;
    long double cheques;
  };
  // The credit purchase owes the full 1,016.50 and writes no payment, while cash, cheque and other
  // are settled at once. Only the cheque amount goes into the settled period amount.
  const Case cases[] = {
      {"A", "K-A", kOnCredit, "1", 0, false, "", "", "", "", "", 1016.50L, 0},
      {"C", "K-C", kCash, "0", 1016.50L, true, "0", "660420", "", "", common::Tis("เงินสด"), 0, 0},
      {"H", "K-H", kCheque, "0", 1016.50L, true, "1", "660425", "BANK", "", "123", 0, 1016.50L},
      {"X", "K-X", kOther, "0", 1016.50L, true, "0", "660420", "transfer", "1110",
       common::Tis("อื่นๆ"), 0, 0},
  };
  std::vector<Cells> rows;
  for (const Case& c : cases) {
    AddCreditor(c.creditor);
    rows.push_back(RowFor(c.kind, c.creditor));
  }
  const subledger::PostingReport report = PostAll(rows);
  EXPECT_TRUE(report.skipped_rows.empty());
  EXPECT_EQ(report.failed_row, 0);
  // There are three payments for four rows, because the credit purchase writes none.
  EXPECT_EQ(RecordCount(Payables().Table(kPayments)), 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string number = std::string("INV-") + c.kind;
    const Bytes t = Document(c.creditor, number);
    ASSERT_EQ(t.size(), transaction::kLength);
    EXPECT_EQ(t[7], c.stored_kind);
    EXPECT_EQ(transaction::kCreditFlag.Load(t), c.credit_flag);
    EXPECT_EQ(transaction::kSettledAmount.Load(t), c.settled);
    // Key 6 carries the open flag: "1" while unpaid.
    int32_t reference = 0;
    // The key is the open flag, the document date 660420, the padded creditor and the number;
    // DataOk tells whether FindDataKey found it.
    datafiles::FindDataKey(
        Payables().Table(kTransactions), 6, &reference,
        std::string(c.paid ? "0" : "1") + "660420" + datafiles::PadText(c.creditor, 10) + number);
    EXPECT_TRUE(datafiles::DataOk);
    const Bytes q = PaymentOf(c.creditor, "660420", number);
    ASSERT_EQ(!q.empty(), c.paid);
    if (c.paid) {
      EXPECT_EQ(payment::kChequeFlag.Load(q), c.cheque_flag);
      EXPECT_EQ(q[6], c.stored_kind);
      EXPECT_EQ(payment::kPaymentDate.Load(q), c.payment_date);
      EXPECT_EQ(payment::kBankOrDescription.Load(q), c.text65);
      EXPECT_EQ(payment::kPaymentAccountCode.Load(q), c.account);
      EXPECT_EQ(payment::kPaidAmount.Load(q), 1016.50L);
      EXPECT_EQ(payment::kPaymentMeans.Load(q), c.means);
    }
    const Bytes creditor = Creditor(c.creditor);
    // Period 13 is the first month of the company's year and holds the row date 20/04/66.
    EXPECT_EQ(PeriodAmountOf(creditor, 13, PeriodAmount::kOwed), c.owed);
    EXPECT_EQ(PeriodAmountOf(creditor, 13, PeriodAmount::kSettled), c.cheques);
    // Net 950 and VAT 66.50 are added for every kind, whatever the means of payment.
    EXPECT_EQ(PeriodAmountOf(creditor, 13, PeriodAmount::kNet), 950.0L);
    EXPECT_EQ(PeriodAmountOf(creditor, 13, PeriodAmount::kVat), 66.50L);
    EXPECT_EQ(subledger::account_record::kLatestActivity.Load(creditor), "660420");
    // The neighbouring periods stay zero, so the amounts land in one period only.
    for (int period : {12, 14}) {
      EXPECT_EQ(PeriodAmountOf(creditor, period, PeriodAmount::kNet), 0) << period;
    }
  }
}

TEST_F(PayablesPostingTest, TotalsAddUpAndTheLatestDateOnlyMovesForward) {
  Cells may = CleanPayablesRow("A", "MAY");
  may[0] = "20/05/66";
  Cells april = CleanPayablesRow("A", "APRIL");
  Cells last_year = CleanPayablesRow("C", "MARCH");
  last_year[0] = "20/03/66";  // period 12
  // The rows are posted May, then April, then March, so each later row carries an earlier date.
  PostAll({may, april, last_year});
  const Bytes creditor = Creditor("A01");
  // The latest activity keeps May's date, because the April and March rows do not move it back.
  EXPECT_EQ(subledger::account_record::kLatestActivity.Load(creditor), "660520");
  EXPECT_EQ(PeriodAmountOf(creditor, 13, PeriodAmount::kOwed), 1016.50L);
  EXPECT_EQ(PeriodAmountOf(creditor, 14, PeriodAmount::kOwed), 1016.50L);
  // The cash row in period 12 adds its net but owes nothing.
  EXPECT_EQ(PeriodAmountOf(creditor, 12, PeriodAmount::kNet), 950.0L);
  EXPECT_EQ(PeriodAmountOf(creditor, 12, PeriodAmount::kOwed), 0);
  // Bytes outside the latest date and the period amounts stay as they were.
  EXPECT_EQ(common::ShortStringField({4, 10}).Load(creditor), "A01");
}

TEST_F(PayablesPostingTest, BadNumberCellStopsThePostingAtItsRow) {
  Cells bad = CleanPayablesRow("A", "INV-2");
  // The second row's amount is not a number. The builder throws, the exception leaves PostAll, and
  // the third row is never reached.
  bad[6] = "1.2.3";
  EXPECT_THROW(PostAll({CleanPayablesRow("A", "INV-1"), bad, CleanPayablesRow("A", "INV-3")}),
               common::ConversionError);
  // Only the first row's document was written before the throw.
  EXPECT_EQ(RecordCount(Payables().Table(kTransactions)), 1);
}

TEST_F(PayablesPostingTest, TotalsOfAnUnknownOrUnreadableCreditorAreNotWritten) {
  const subledger::PeriodChange changes[] = {{PeriodAmount::kNet, 5}};
  const std::string year_start = Payables().YearStart();
  const subledger::AccountTable table{Payables().Table(kCreditors), kCreditorRecordLength, year_start};
  // With no creditor record the call returns false and creates none, so the count stays at the two
  // creditors already on file.
  EXPECT_FALSE(subledger::AddToAccountTotals(table, "NOBODY", "660420", changes, true));
  EXPECT_EQ(RecordCount(Payables().Table(kCreditors)), 2);
  EXPECT_TRUE(subledger::AddToAccountTotals(table, "A01", "660420", changes, true));
  EXPECT_EQ(PeriodAmountOf(Creditor("A01"), 13, PeriodAmount::kNet), 5.0L);
  // A document for an unknown creditor is posted all the same, without totals.
  Cells row = CleanPayablesRow("A", "INV-9");
  row[2] = "NOBODY";
  EXPECT_EQ(PostAll({row}).failed_row, 0);
  EXPECT_FALSE(Document("NOBODY", "INV-9").empty());

  // A key that leads to no record, as a damaged index gives: the read fails with a fatal error,
  // which ends the program before anything is written in the record's place.
  isam::LockFileBlock(Payables().Table(kCreditors));
  // A key 1 entry GHOST pointing at record 999 is added while the file block is locked.
  isam::AddKey(Payables().Table(kCreditors), 1, 999, "GHOST");
  ASSERT_TRUE(isam::EngineStatus.ok);
  isam::UnlockFileBlock(Payables().Table(kCreditors));
  ASSERT_TRUE(isam::EngineStatus.ok);
  // Reading through that key ends the program with ProgramEnd instead of returning false.
  EXPECT_THROW(subledger::AddToAccountTotals(table, "GHOST", "660420", changes, true),
               common::ProgramEnd);
}

}  // namespace
}  // namespace qx::payables
