/*
 * Checks how one row of imported payables cells becomes a fixed-length transaction record and, for
 * the paid kinds, a payment record. Row builds a twenty-cell row whose amount, 5% discount and 7%
 * VAT give a net of 950 and a full amount of 1,016.50. Each test changes a few cells, builds the
 * grid with CsvRows, turns one grid row into records with BuildPayablesTransaction and
 * BuildPaymentRecord, and reads fields back through the transaction and payment field descriptors.
 * The last test ties PayablesRowKey on a grid row to key 3 of the record built from that row.
 */
#include "payables/payables_build.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp874.h"
#include "common/numbers.h"
#include "support/csv_rows.h"

namespace qx::payables {
namespace {

using qx::testing::CsvRows;

// A payables row of 20 cells: date 05/03/67, creditor A01, number INV-9, amount 1,000.00,
// discount 5%, VAT 7%, with the kind and any cells given.
std::vector<std::string> Row(const std::string& kind) {
  // Cells 13 to 15 feed the cheque fields and 16 to 18 the other-payment fields; the builder
  // copies them only for the matching kind, as the kinds test shows.
  std::vector<std::string> cells(20);
  cells[0] = "05/03/67";
  cells[1] = kind;
  cells[2] = "A01";
  cells[3] = "INV-9";
  cells[4] = "30";
  cells[5] = "5100";
  // The amount is quoted and has a thousands separator, as a CSV cell would hold it; the builder
  // reads it as 1000.
  cells[6] = "\"1,000.00\"";
  cells[7] = "5%";
  cells[8] = "7%";
  cells[9] = "remark";
  cells[10] = "04/04/67";
  cells[11] = "TAX-1";
  cells[12] = "06/03/67";
  cells[13] = "123";
  cells[14] = "BANK";
  cells[15] = "20/03/67";
  cells[16] = "1110";
  cells[17] = "transfer";
  cells[18] = "21/03/67";
  // Cell 19 is the further amount, read as 12.5; a malformed number here throws just as a
  // malformed amount does.
  cells[19] = "12.5";
  return cells;
}

TEST(BuildPayablesTransactionTest, CreditPurchaseBytesAtTheirOffsets) {
  const csv::ImportGrid grid = CsvRows({Row("A")});
  const PayablesTransaction t = BuildPayablesTransaction(grid, 1);
  // Bytes 0 to 7 are a fixed header: four zeros, then 1, '1' and 3, then the kind byte, which is 1
  // for a credit purchase.
  EXPECT_EQ(t[0] | t[1] | t[2] | t[3], 0);
  EXPECT_EQ(t[4], 1);
  EXPECT_EQ(t[5], '1');
  EXPECT_EQ(t[6], 3);
  EXPECT_EQ(t[7], 1);
  // The document date is stored as a length byte of 6 followed by the date turned from DD/MM/YY
  // into YYMMDD, so 05/03/67 becomes 670305.
  EXPECT_EQ(std::string(t.begin() + 8, t.begin() + 15),
            "\x06"
            "670305");
  EXPECT_EQ(transaction::kDocumentNumber.Load(t), "INV-9");
  EXPECT_EQ(transaction::kCreditorCode.Load(t), "A01");
  EXPECT_EQ(transaction::kAccountCode.Load(t), "5100");
  EXPECT_EQ(transaction::kAmount.Load(t), 1000.0L);
  EXPECT_EQ(transaction::kDiscountText.Load(t), "5%");
  // Net is the amount less the discount text: 1,000 less 5% is 950.
  EXPECT_EQ(transaction::kNetAmount.Load(t), 950.0L);
  EXPECT_EQ(transaction::kVatText.Load(t), "7%");
  // A credit purchase takes its due date from cell 10, so 04/04/67 is stored as 670404.
  EXPECT_EQ(transaction::kDueDate.Load(t), "670404");
  EXPECT_EQ(transaction::kRemark.Load(t), "remark");
  EXPECT_EQ(transaction::kTaxSequenceNumber.Load(t), "TAX-1");
  EXPECT_EQ(transaction::kTaxDate.Load(t), "670306");
  // Byte 367 holds the credit days from cell 4 as a single byte.
  EXPECT_EQ(t[367], 30);
  EXPECT_EQ(transaction::kFurtherAmount.Load(t), 12.5L);
  EXPECT_EQ(transaction::kSettledAmount.Load(t), 0.0L);
  // No cheque or payment fields for a credit purchase.
  EXPECT_EQ(transaction::kChequeNumber.Load(t), "");
  EXPECT_EQ(transaction::kChequeBank.Load(t), "");
  EXPECT_EQ(transaction::kChequeDate.Load(t), "");
  EXPECT_EQ(transaction::kPaymentAccountCode.Load(t), "");
  // Key 6 starts with the open flag, which is '1' while nothing is settled.
  EXPECT_EQ(PayablesTransactionKey(t, 6).front(), '1');
}

TEST(BuildPayablesTransactionTest, KindsSetFlagsDueDateAndPaymentFields) {
  // Q and the empty kind are not known kinds, so they are built as credit purchases, as rows 4 and
  // 5 expect.
  const csv::ImportGrid grid = CsvRows({Row("C"), Row("H"), Row("X"), Row("Q"), Row("")});
  struct Case {
    int row;
    uint8_t kind;
    const char* due_date;
    const char* cheque_number;
    const char* bank_or_description;
    const char* payment_date;
    const char* payment_account;
  };
  // Only credit purchases take the due date from cell 10, and the paid kinds use the document date
  // 670305. The cheque row fills number, bank and date from cells 13 to 15. The other-payment row
  // puts its description from cell 17 in the bank field, its date from cell 18 and its account
  // from cell 16.
  const Case cases[] = {
      {1, kCash, "670305", "", "", "", ""},
      {2, kCheque, "670305", "123", "BANK", "670320", ""},
      {3, kOther, "670305", "", "transfer", "670321", "1110"},
      {4, kOnCredit, "670404", "", "", "", ""},
      {5, kOnCredit, "670404", "", "", "", ""},
  };
  for (const Case& c : cases) {
    const PayablesTransaction t = BuildPayablesTransaction(grid, c.row);
    SCOPED_TRACE(c.row);
    EXPECT_EQ(t[7], c.kind);
    EXPECT_EQ(transaction::kCreditFlag.Load(t), c.kind == kOnCredit ? "1" : "0");
    EXPECT_EQ(transaction::kDueDate.Load(t), c.due_date);
    EXPECT_EQ(transaction::kChequeNumber.Load(t), c.cheque_number);
    EXPECT_EQ(transaction::kChequeBank.Load(t), c.bank_or_description);
    EXPECT_EQ(transaction::kChequeDate.Load(t), c.payment_date);
    EXPECT_EQ(transaction::kPaymentAccountCode.Load(t), c.payment_account);
    // The paid kinds are settled in full at once: net 950 plus 7% VAT of 66.50 is 1,016.50.
    EXPECT_EQ(transaction::kSettledAmount.Load(t), c.kind == kOnCredit ? 0 : 1016.50L);
  }
}

TEST(BuildPayablesTransactionTest, TextsAreCutToTheirFields) {
  std::vector<std::string> cells = Row("H");
  cells[2] = "CREDITOR-LONG";
  cells[3] = std::string(35, 'N');
  cells[7] = "10+5%";  // a discount chain: 1,000 less 10% less 5% = 855
  cells[8] = "7%" + std::string(10, ' ');
  cells[13] = "CHEQUE-NUMBER-1";
  const PayablesTransaction t = BuildPayablesTransaction(CsvRows({cells}), 1);
  // Each text is cut to its field: the creditor code to 10 characters, the document number to 30
  // and the cheque number to 10.
  EXPECT_EQ(transaction::kCreditorCode.Load(t), "CREDITOR-L");
  EXPECT_EQ(transaction::kDocumentNumber.Load(t), std::string(30, 'N'));
  EXPECT_EQ(transaction::kNetAmount.Load(t), 855.0L);
  // Trailing blanks are kept rather than trimmed, up to the ten places of the VAT text.
  EXPECT_EQ(transaction::kVatText.Load(t), "7%        ");
  EXPECT_EQ(transaction::kChequeNumber.Load(t), "CHEQUE-NUM");
}

TEST(BuildPayablesTransactionTest, CreditDaysByteAndBadNumbers) {
  const struct {
    const char* cell;
    uint8_t stored;
  } days[] = {{"-5", 1},   {"-151", 1}, {"-152", 104}, {"-1", 255},
              {"300", 44}, {"256", 0},  {"", 0},       {"-", 0}};
  for (const auto& d : days) {
    std::vector<std::string> cells = Row("A");
    cells[4] = d.cell;
    EXPECT_EQ(BuildPayablesTransaction(CsvRows({cells}), 1)[367], d.stored) << d.cell;
  }
  // Credit days, amount, further amount.
  for (int column : {4, 6, 19}) {
    std::vector<std::string> cells = Row("A");
    // Column 4 gets a number with a trailing letter, and columns 6 and 19 get a number with two
    // points; each makes the builder throw ConversionError.
    cells[column] = column == 4 ? "12x" : "1.2.3";
    EXPECT_THROW(BuildPayablesTransaction(CsvRows({cells}), 1), common::ConversionError) << column;
  }
}

TEST(BuildPaymentRecordTest, CashChequeAndOtherPayments) {
  const csv::ImportGrid grid = CsvRows({Row("C"), Row("H"), Row("X")});
  struct Case {
    int row;
    const char* cheque_flag;
    const char* payment_date;
    const char* text65;
    const char* account;
    std::string means;
  };
  // The cheque flag is "1" only for the cheque row. Cash pays on the document date, with a means
  // text and no bank. The cheque row records its bank and uses its cheque number as the means. The
  // other-payment row keeps its description and its account.
  const Case cases[] = {
      {1, "0", "670305", "", "", common::Tis("เงินสด")},
      {2, "1", "670320", "BANK", "", "123"},
      {3, "0", "670321", "transfer", "1110", common::Tis("อื่นๆ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const PayablesTransaction t = BuildPayablesTransaction(grid, c.row);
    const PayablesPayment q = BuildPaymentRecord(t);
    EXPECT_EQ(q[0] | q[1] | q[2] | q[3], 0);
    EXPECT_EQ(payment::kChequeFlag.Load(q), c.cheque_flag);
    // The kind byte is copied from byte 7 of the transaction to byte 6 of the payment.
    EXPECT_EQ(q[6], t[7]);
    EXPECT_EQ(payment::kPaymentDate.Load(q), c.payment_date);
    EXPECT_EQ(payment::kDocumentNumber.Load(q), "INV-9");
    EXPECT_EQ(payment::kDocumentDateKey.Load(q), "670305");
    EXPECT_EQ(payment::kCreditorCode.Load(q), "A01");
    EXPECT_EQ(payment::kBankOrDescription.Load(q), c.text65);
    EXPECT_EQ(payment::kPaymentAccountCode.Load(q), c.account);
    EXPECT_EQ(payment::kPaidAmount.Load(q), 1016.50L);
    EXPECT_EQ(payment::kPaymentMeans.Load(q), c.means);
    EXPECT_EQ(payment::kDocumentDate.Load(q), "670305");
    // Building a payment never sets the second date.
    EXPECT_EQ(payment::kSecondDate.Load(q), "");
  }
}

TEST(PayablesRowKeyTest, ComparesWhatKeyThreeStores) {
  std::vector<std::string> cells = Row("A");
  cells[2] = "A01";
  // A 31-character number shows the cut to 30, and the short creditor code shows the padding to
  // 10.
  cells[3] = std::string(31, 'N');
  const csv::ImportGrid grid = CsvRows({cells});
  // Both keys come out equal, so a grid row can be matched against stored key 3 values without
  // building its record.
  EXPECT_EQ(PayablesRowKey(grid, 1), PayablesTransactionKey(BuildPayablesTransaction(grid, 1), 3));
  EXPECT_EQ(PayablesRowKey(grid, 1), "A01       " + std::string(30, 'N'));
}

}  // namespace
}  // namespace qx::payables
