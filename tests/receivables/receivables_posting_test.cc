/*
 * Posts receivables rows with the routine an import pass uses and reads back what each row leaves
 * on file. One test posts one clean row of each kind letter, each for its own customer. It checks
 * the stored kind byte, the settlement, the receipt and the customer's period totals. Another test
 * posts a later row before an earlier one to show the latest activity date only moves forward.
 */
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

using qx::testing::Bytes;
using qx::testing::Cells;
using qx::testing::CsvRows;
using qx::testing::FindRecord;
using qx::testing::RecordCount;
using subledger::account_record::PeriodAmount;
using subledger::account_record::PeriodField;
using testing::AddCustomer;
using testing::CleanReceivablesRow;
using testing::Customer;

long double Amount(const Bytes& customer, int period, PeriodAmount amount) {
  return PeriodField(period, amount).Load(customer);
}

class ReceivablesPostingTest : public testing::ReceivablesCompanyTest {
 protected:
  // Posts from grid row 1 onward and stops at the first row whose posting returns false, keeping
  // everything posted before it.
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

  // Receipts are found by key 4: the customer code padded to 10 characters, the document date
  // 671015, then the document number.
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
  // Only an invoice stays unpaid and owes 1,016.50. Cheque and card sales add 1,016.50 to the
  // settled total. Cash and other payments leave both owed and settled at 0. Every kind adds net
  // 950.00 and VAT 66.50.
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
    // Key 6 begins with 0 for a settled document and 1 for an open one, so finding the document
    // under this key shows it was indexed with the right flag.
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
  // November is posted first, so the October row after it leaves the latest activity at 671115.
  // November's totals land in period 14 and October's in period 13.
  PostAll({november, CleanReceivablesRow("I", "OCT")});
  const Bytes record = Customer("C001");
  EXPECT_EQ(subledger::account_record::kLatestActivity.Load(record), "671115");
  EXPECT_EQ(Amount(record, 13, PeriodAmount::kOwed), 1016.50L);
  EXPECT_EQ(Amount(record, 14, PeriodAmount::kOwed), 1016.50L);
}

}  // namespace
}  // namespace qx::receivables
