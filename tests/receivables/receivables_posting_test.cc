#include "receivables/receivables_posting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp874.h"
#include "datafiles/data_access.h"
#include "receivables/receivables_build.h"
#include "support/csv_rows.h"
#include "support/receivables_company.h"

namespace qx::receivables {
namespace {

using qx::testing::Cells;
using qx::testing::CsvRows;
using subledger::account_record::PeriodAmount;
using subledger::account_record::PeriodField;
using testing::AddCustomer;
using qx::testing::Bytes;
using testing::CleanReceivablesRow;
using testing::Customer;
using qx::testing::FindRecord;
using qx::testing::RecordCount;

long double Amount(const Bytes& customer, int period, PeriodAmount amount) {
  return PeriodField(period, amount).Load(customer);
}

class ReceivablesPostingTest : public testing::ReceivablesCompanyTest {
 protected:
  PostingReport PostAll(const std::vector<Cells>& rows) {
    const csv::ImportGrid grid = CsvRows(rows);
    PostingReport report;
    for (int r = 1; r < grid.RowCount(); ++r) {
      if (!PostReceivablesRow(grid, r, report)) break;
    }
    return report;
  }

  static Bytes Document(const std::string& number) {
    return FindRecord(Receivables().Table(kTransactions), 3, number, transaction::kLength);
  }

  static Bytes ReceiptOf(const std::string& customer, const std::string& number) {
    return FindRecord(Receivables().Table(kReceipts), 4,
                      datafiles::PadText(customer, 10) + "671015" + number, receipt::kLength);
  }
};

TEST_F(ReceivablesPostingTest, EachKindWritesItsDocumentReceiptAndTotals) {
  struct Case {
    const char* kind;
    uint8_t stored_kind;
    bool paid;
    const char* receipt_class;
    long double debit;
    long double received;
  };
  const Case cases[] = {
      {"I", kInvoice, false, "", 1016.50L, 0}, {"C", kCash, true, "0", 0, 0},
      {"H", kCheque, true, "1", 0, 1016.50L},  {"T", kCreditCard, true, "1", 0, 1016.50L},
      {"X", kOther, true, "0", 0, 0},
  };
  std::vector<Cells> rows;
  for (const Case& c : cases) {
    const std::string customer = std::string("K-") + c.kind;
    AddCustomer(customer);
    Cells row = CleanReceivablesRow(c.kind, std::string("INV-") + c.kind);
    row[4] = customer;
    rows.push_back(row);
  }
  const PostingReport report = PostAll(rows);
  EXPECT_TRUE(report.skipped_rows.empty());
  EXPECT_EQ(report.failed_row, 0);
  EXPECT_EQ(RecordCount(Receivables().Table(kReceipts)), 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string customer = std::string("K-") + c.kind;
    const std::string number = std::string("INV-") + c.kind;
    const Bytes t = Document(number);
    ASSERT_EQ(t.size(), transaction::kLength);
    EXPECT_EQ(t[7], c.stored_kind);
    EXPECT_EQ(transaction::kSettledAmount.Load(t), c.paid ? 1016.50L : 0);
    int32_t reference = 0;
    datafiles::FindDataKey(Receivables().Table(kTransactions), 6, &reference,
                           std::string(c.paid ? "0" : "1") + "671015" + number);
    EXPECT_TRUE(datafiles::DataOk);
    const Bytes p = ReceiptOf(customer, number);
    ASSERT_EQ(!p.empty(), c.paid);
    if (c.paid) {
      EXPECT_EQ(receipt::kReceiptClass.Load(p), c.receipt_class);
      EXPECT_EQ(receipt::kAmountReceived.Load(p), 1016.50L);
    }
    const Bytes record = Customer(customer);
    EXPECT_EQ(Amount(record, 13, PeriodAmount::kOwed), c.debit);
    EXPECT_EQ(Amount(record, 13, PeriodAmount::kSettled), c.received);
    EXPECT_EQ(Amount(record, 13, PeriodAmount::kNet), 950.0L);
    EXPECT_EQ(Amount(record, 13, PeriodAmount::kVat), 66.50L);
    EXPECT_EQ(subledger::account_record::kLatestActivity.Load(record), "671015");
  }
}

TEST_F(ReceivablesPostingTest, LatestDateMovesOnlyForward) {
  Cells november = CleanReceivablesRow("I", "NOV");
  november[0] = "15/11/67";
  PostAll({november, CleanReceivablesRow("I", "OCT")});
  const Bytes record = Customer("C001");
  EXPECT_EQ(subledger::account_record::kLatestActivity.Load(record), "671115");
  EXPECT_EQ(Amount(record, 13, PeriodAmount::kOwed), 1016.50L);
  EXPECT_EQ(Amount(record, 14, PeriodAmount::kOwed), 1016.50L);
}

TEST_F(ReceivablesPostingTest, DocumentAlreadyOnFileIsSkippedAndNamed) {
  PostAll({CleanReceivablesRow("C", "INV-1")});
  const PostingReport report =
      PostAll({CleanReceivablesRow("I", "INV-2"), CleanReceivablesRow("C", "INV-1")});
  EXPECT_EQ(report.skipped_rows, std::vector<int>{2});
  EXPECT_EQ(report.failed_row, 0);
  EXPECT_EQ(RecordCount(Receivables().Table(kTransactions)), 2);
  EXPECT_EQ(RecordCount(Receivables().Table(kReceipts)), 1);
  EXPECT_EQ(Amount(Customer("C001"), 13, PeriodAmount::kNet), 1900.0L);
}

TEST_F(ReceivablesPostingTest, DocumentThatCannotBeAddedGetsNoReceiptNorTotalsAndStops) {
  // A stored document of another number whose key 1 (date and number) is that of INV-5: the add
  // of INV-5 fails on key 1 and leaves no trace.
  qx::testing::AddWithKeys(Receivables().Table(kTransactions), Bytes(transaction::kLength, 0),
                       {"671015INV-5", "k2", "OTHER", "", "k5", "k6"});
  const PostingReport report =
      PostAll({CleanReceivablesRow("H", "INV-4"), CleanReceivablesRow("H", "INV-5"),
               CleanReceivablesRow("H", "INV-6")});
  EXPECT_EQ(report.failed_row, 2);
  EXPECT_EQ(RecordCount(Receivables().Table(kTransactions)), 2);
  EXPECT_EQ(RecordCount(Receivables().Table(kReceipts)), 1);
  const Bytes record = Customer("C001");
  EXPECT_EQ(Amount(record, 13, PeriodAmount::kNet), 950.0L);
  EXPECT_EQ(Amount(record, 13, PeriodAmount::kSettled), 1016.50L);
  EXPECT_TRUE(Document("INV-6").empty());
}

}  // namespace
}  // namespace qx::receivables
