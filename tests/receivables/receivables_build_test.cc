/*
 * Tests how one imported CSV row becomes a fixed-layout receivables transaction record, and how
 * that record yields a receipt record. CleanReceivablesRow supplies a valid row for a given kind
 * and document number, CsvRows wraps rows into an import grid, and typed accessors read fields
 * back at fixed offsets. The cases cover the header bytes, the payment fields per kind, cutting
 * over-long text to field width, credit days stored in one byte, discount chains, and conversion
 * errors for malformed numbers.
 */
#include "receivables/receivables_build.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp874.h"
#include "common/dates.h"
#include "common/numbers.h"
#include "support/csv_rows.h"
#include "support/receivables_company.h"

namespace qx::receivables {
namespace {

using qx::testing::Cells;
using qx::testing::CsvRows;
using testing::CleanReceivablesRow;

TEST(CardExpiryKeyTest, GregorianYearsBecomeBuddhistKeys) {
  // This is the key expected for input without a usable month and four-digit year, such as a
  // two-digit year, 1999 or a bare month.
  const std::string this_month = common::TodayText().substr(3, 5);
  struct Case {
    const char* text;
    std::string key;
  };
  // 12/2026 gives 2026 + 543 = 2569, whose last two digits 69 come before the month 12 to make
  // 6912. 01/2000 gives 2543 and so 4301. Empty input gives an empty key.
  const Case cases[] = {
      {"12/2026", "6912"},   {"01/2000", "4301"},     {"", ""},
      {"12/26", this_month}, {"12/1999", this_month}, {"12", this_month},
  };
  for (const Case& c : cases) EXPECT_EQ(CardExpiryKey(c.text), c.key) << c.text;
}

TEST(BuildReceivablesTransactionTest, InvoiceBytesAtTheirOffsets) {
  Cells cells = CleanReceivablesRow("I", "INV-1");
  cells[10] = "CODE-10";
  cells[11] = "remark";
  cells[21] = "12.5";
  const ReceivablesTransaction t = BuildReceivablesTransaction(CsvRows({cells}), 1);
  // The first four bytes are zero, and byte 7 holds the kind.
  EXPECT_EQ(t[0] | t[1] | t[2] | t[3], 0);
  EXPECT_EQ(t[4], 1);
  EXPECT_EQ(t[5], '1');
  EXPECT_EQ(t[6], 4);
  EXPECT_EQ(t[7], kInvoice);
  // Bytes 8 to 14 are a length byte of 6 followed by the six characters 671015.
  EXPECT_EQ(std::string(t.begin() + 8, t.begin() + 15),
            "\x06"
            "671015");
  EXPECT_EQ(transaction::kDocumentNumber.Load(t), "INV-1");
  EXPECT_EQ(transaction::kCustomerCode.Load(t), "C001");
  EXPECT_EQ(transaction::kAccountCode.Load(t), "4100");
  EXPECT_EQ(transaction::kGrossAmount.Load(t), 1000.0L);
  EXPECT_EQ(transaction::kNetAmount.Load(t), 950.0L);
  EXPECT_EQ(transaction::kColumn10Code.Load(t), "CODE-10");
  // The due date 671114 is the row's date 671015 moved on by the 30 credit days stored at byte
  // 418.
  EXPECT_EQ(transaction::kDueDate.Load(t), "671114");
  EXPECT_EQ(transaction::kRemark.Load(t), "remark");
  EXPECT_EQ(t[418], 30);
  EXPECT_EQ(transaction::kColumn21Amount.Load(t), 12.5L);
  EXPECT_EQ(transaction::kSettledAmount.Load(t), 0.0L);
  EXPECT_EQ(transaction::kPaymentDetail.Load(t), "");
  EXPECT_EQ(transaction::kPaymentDate.Load(t), "");
}

TEST(BuildReceivablesTransactionTest, KindsFillTheirPaymentFieldsAndReceipts) {
  const csv::ImportGrid grid =
      CsvRows({CleanReceivablesRow("C", "R-C"), CleanReceivablesRow("H", "R-H"),
               CleanReceivablesRow("T", "R-T"), CleanReceivablesRow("X", "R-X")});
  struct Case {
    int row;
    uint8_t kind;
    const char* detail;
    const char* number;
    const char* payment_date;
    const char* expiry;
    const char* other_account;
    const char* receipt_class;
    std::string receipt_detail;
  };
  // Rows 1 to 4 are the four rows in order. Cheques and cards are receipt class 1, cash and other
  // are class 0. A cash receipt takes the document date as its payment date, and as its detail a
  // fixed Thai text converted by common::Tis instead of the row's detail.
  const Case cases[] = {
      {1, kCash, "", "", "", "", "", "0", common::Tis("เงินสด")},
      {2, kCheque, "BANK", "123", "671020", "", "", "1", "BANK"},
      {3, kCreditCard, "VISA", "4111", "671015", "6912", "", "1", "VISA"},
      {4, kOther, "transfer", "", "671015", "", "1110", "0", "transfer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const ReceivablesTransaction t = BuildReceivablesTransaction(grid, c.row);
    EXPECT_EQ(t[7], c.kind);
    EXPECT_EQ(transaction::kCreditFlag.Load(t), "0");
    // Payments carry no credit, so their due date is the document date.
    EXPECT_EQ(transaction::kDueDate.Load(t), "671015");
    EXPECT_EQ(transaction::kPaymentDetail.Load(t), c.detail);
    EXPECT_EQ(transaction::kNumber.Load(t), c.number);
    EXPECT_EQ(transaction::kPaymentDate.Load(t), c.payment_date);
    EXPECT_EQ(transaction::kCardExpiryKey.Load(t), c.expiry);
    EXPECT_EQ(transaction::kOtherPaymentAccount.Load(t), c.other_account);
    EXPECT_EQ(transaction::kSettledAmount.Load(t), 1016.50L);
    const ReceivablesReceipt p = BuildReceiptRecord(t);
    EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0);
    EXPECT_EQ(receipt::kReceiptClass.Load(p), c.receipt_class);
    EXPECT_EQ(p[6], c.kind);
    EXPECT_EQ(receipt::kPaymentDate.Load(p), c.kind == kCash ? "671015" : c.payment_date);
    EXPECT_EQ(receipt::kDocumentNumber.Load(p), transaction::kDocumentNumber.Load(t));
    EXPECT_EQ(receipt::kDocumentDateKey.Load(p), "671015");
    EXPECT_EQ(receipt::kCustomerCode.Load(p), "C001");
    EXPECT_EQ(receipt::kNumber.Load(p), c.number);
    EXPECT_EQ(receipt::kOtherPaymentAccount.Load(p), c.other_account);
    EXPECT_EQ(receipt::kAmountReceived.Load(p), 1016.50L);
    EXPECT_EQ(receipt::kPaymentDetail.Load(p), c.receipt_detail);
    EXPECT_EQ(receipt::kDocumentDate.Load(p), "671015");
    EXPECT_EQ(receipt::kAlternativeDate.Load(p), "");
    EXPECT_EQ(receipt::kCardExpiryKey.Load(p), c.expiry);
  }
}

TEST(BuildReceivablesTransactionTest, CutsChainsCreditDaysAndBadNumbers) {
  Cells cells = CleanReceivablesRow("I", std::string(35, 'N'));
  cells[7] = "10+5%";
  cells[8] = "7%" + std::string(10, ' ');
  cells[4] = "CUSTOMER-LONG";
  const ReceivablesTransaction t = BuildReceivablesTransaction(CsvRows({cells}), 1);
  // A 35-character document number is cut to 30 characters and the customer code to 10. The row
  // key uses the same cut value.
  EXPECT_EQ(transaction::kDocumentNumber.Load(t), std::string(30, 'N'));
  EXPECT_EQ(transaction::kCustomerCode.Load(t), "CUSTOMER-L");
  // The chain 10+5% applies each discount in turn: 1000 less 10% is 900, and 900 less 5% is 855.
  EXPECT_EQ(transaction::kNetAmount.Load(t), 855.0L);
  // The VAT text is kept to its 10-character width: 7% followed by eight of its ten spaces.
  EXPECT_EQ(transaction::kVatText.Load(t), "7%        ");
  EXPECT_EQ(ReceivablesRowKey(CsvRows({cells}), 1), std::string(30, 'N'));
  const struct {
    const char* cell;
    uint8_t stored;
  } days[] = {{"-5", 1}, {"300", 44}, {"-1", 255}, {"", 0}};
  // Credit days are stored in one byte: 300 wraps to 300 - 256 = 44, -1 becomes 255, and an empty
  // cell stores 0.
  for (const auto& d : days) {
    Cells row = CleanReceivablesRow("I", "INV-1");
    row[3] = d.cell;
    EXPECT_EQ(BuildReceivablesTransaction(CsvRows({row}), 1)[418], d.stored) << d.cell;
  }
  // Credit days, gross amount, further amount.
  for (int column : {3, 6, 21}) {
    Cells row = CleanReceivablesRow("I", "INV-1");
    row[column] = column == 3 ? "3 0" : "1.2.3";
    // Text with a space inside or a second decimal point is not a number, so the build throws
    // common::ConversionError instead of storing a value.
    EXPECT_THROW(BuildReceivablesTransaction(CsvRows({row}), 1), common::ConversionError) << column;
  }
}

}  // namespace
}  // namespace qx::receivables
