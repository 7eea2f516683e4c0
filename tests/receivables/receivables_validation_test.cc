/*
 * Checks the message text the receivables validation builds for each row of an import grid. A
 * table of cases, each a clean row of some kind letter changed in one way, fixes which messages a
 * row gets and in what order. Further tests cover duplicate document numbers against the
 * transactions file, the billing file and other rows. The last test checks the line a failing row
 * writes to the import log.
 */
#include "receivables/receivables_validation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/cp874.h"
#include "csv/import_log.h"
#include "receivables/receivables_build.h"
#include "support/csv_rows.h"
#include "support/receivables_company.h"

namespace qx::receivables {
namespace {

using qx::testing::AddWithKeys;
using qx::testing::Bytes;
using qx::testing::Cells;
using qx::testing::CsvRows;
using testing::CleanReceivablesRow;

// Expected messages are encoded with common::Tis, so comparisons are byte for byte in the stored
// encoding. Those ending in an open bracket are completed by the offending value and ")]".
const std::string kPeriod = common::Tis("[วันที่บันทึกไม่ถูกต้องหรือไม่อยู่ในงวดบัญชี]");
const std::string kKind = common::Tis("[รหัสรายการไม่ถูกต้อง (");
const std::string kDuplicate = common::Tis("[เลขที่ใบกำกับซ้ำกัน]");
const std::string kCustomer = common::Tis("[รหัสลูกค้าไม่ถูกต้อง (");
const std::string kDateFormat = common::Tis("[รูปแบบวันที่ไม่ถูกต้อง]");
const std::string kAccount = common::Tis("[รหัสบัญชีไม่ถูกต้อง (");
const std::string kChequeData = common::Tis("[ใส่ข้อมูลเช็คไม่ครบ]");
const std::string kChequeDate = common::Tis("[เช็คลงวันที่ไม่ถูกต้อง]");
const std::string kCardData = common::Tis("[ใส่ข้อมูลบัตรเครดิตไม่ครบ]");
const std::string kCardExpiry = common::Tis("วันที่หมดอายุบัตรเครดิตไม่ถูกต้อง (");
const std::string kOtherData = common::Tis("[ใส่ข้อมูลอื่นๆ ไม่ครบ]");
const std::string kOtherAccount = common::Tis("[รหัสบัญชีอื่นๆ ไม่ถูกต้อง (");
const std::string kPaymentEarly = common::Tis("[วันที่รับเงินไม่ถูกต้อง]");
const std::string kPaymentLate = common::Tis("[วันที่รับเงินเกินวันที่ใบกำกับ]");
const std::string kBadAmount = common::Tis("[จำนวนเงินไม่ถูกต้อง (");
const std::string kBadDays = common::Tis("[จำนวนวันเครดิตไม่ถูกต้อง (");

// Pairs the kind letter of a clean row with one change to its cells and the exact concatenated
// messages expected, which is empty for a valid row.
struct RowCase {
  const char* name;
  const char* kind;
  std::function<void(Cells&)> change;
  std::string expected;
};

// These cases show several rules. The kind check is exact, so lower case and a leading blank fail.
// HX is still checked as a cheque, and an empty kind skips the payment checks. A malformed cheque
// date gives both the format and the cheque date message. 01/10/66 is the earliest cheque day
// accepted, and 30/09/66 is refused.
std::vector<RowCase> RowCases() {
  return {
      {"clean invoice", "I", [](Cells&) {}, ""},
      {"clean cash sale", "C", [](Cells&) {}, ""},
      {"clean cheque sale", "H", [](Cells&) {}, ""},
      {"clean card sale", "T", [](Cells&) {}, ""},
      {"clean other payment", "X", [](Cells&) {}, ""},
      {"period 12 is closed", "I", [](Cells& c) { c[0] = "15/09/67"; }, kPeriod},
      {"lower-case kind", "i", [](Cells&) {}, kKind + "i)]"},
      {"blank before kind", " I", [](Cells&) {}, kKind + " I)]"},
      {"empty kind skips the payment checks", "", [](Cells& c) { c[13] = ""; }, kKind + ")]"},
      {"HX is tested as a cheque", "HX", [](Cells& c) { c[12] = ""; },
       kKind + "HX)]" + kChequeData},
      {"unknown customer", "I", [](Cells& c) { c[4] = "C999"; }, kCustomer + "C999)]"},
      {"due date not a date", "I", [](Cells& c) { c[9] = "31/04/67"; }, kDateFormat},
      {"unknown account", "I", [](Cells& c) { c[5] = "9999"; }, kAccount + "9999)]"},
      {"cheque without number", "H", [](Cells& c) { c[13] = ""; }, kChequeData},
      {"cheque date not a date", "H", [](Cells& c) { c[14] = "1/2/67"; },
       kDateFormat + kChequeDate},
      {"cheque before the earliest day", "H", [](Cells& c) { c[14] = "30/09/66"; }, kChequeDate},
      {"cheque on the earliest day", "H", [](Cells& c) { c[14] = "01/10/66"; }, ""},
      {"card without detail", "T", [](Cells& c) { c[16] = ""; }, kCardData},
      {"card expired last century", "T", [](Cells& c) { c[17] = "12/1999"; },
       kCardExpiry + "12/1999)]"},
      {"card with a two-digit year", "T", [](Cells& c) { c[17] = "12/26"; }, ""},
      {"card without expiry", "T", [](Cells& c) { c[17] = ""; }, kCardData},
      {"other payment without account", "X", [](Cells& c) { c[19] = ""; }, kOtherData},
      {"other payment to an unknown account", "X", [](Cells& c) { c[19] = "8888"; },
       kOtherAccount + "8888)]"},
      {"payment after the document", "X", [](Cells& c) { c[20] = "16/10/67"; }, kPaymentLate},
      {"payment too early is not also late", "X", [](Cells& c) { c[20] = "30/09/66"; },
       kPaymentEarly},
      {"bad numbers after the other messages", "T",
       [](Cells& c) {
         // Number errors come after every other message, in cell order 3, 6, 21, behind the card
         // expiry message.
         c[17] = "12/1999";
         c[3] = "x";
         c[6] = "1.2.3";
         c[21] = "1e";
       },
       kCardExpiry + "12/1999)]" + kBadDays + "x)]" + kBadAmount + "1.2.3)]" + kBadAmount + "1e)]"},
      {"every document message", "Q",
       [](Cells& c) {
         // With all four document errors the order is period, kind, customer, date format,
         // account, not the order in which the cells were changed.
         c[0] = "15/09/67";
         c[4] = "C999";
         c[9] = "bad";
         c[5] = "9999";
       },
       kPeriod + kKind + "Q)]" + kCustomer + "C999)]" + kDateFormat + kAccount + "9999)]"},
  };
}

class ReceivablesValidationTest : public testing::ReceivablesCompanyTest {};

TEST_F(ReceivablesValidationTest, MessagesOfEachRowInOrder) {
  const std::vector<RowCase> cases = RowCases();
  std::vector<Cells> rows;
  // Grid row i+1 holds case i, with its own number DOC-i so that no case duplicates another.
  for (size_t i = 0; i < cases.size(); ++i) {
    Cells cells = CleanReceivablesRow(cases[i].kind, "DOC-" + std::to_string(i));
    cases[i].change(cells);
    rows.push_back(cells);
  }
  const csv::ImportGrid grid = CsvRows(rows);
  const ReceivablesValidation validation(grid);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(validation.RowMessages(static_cast<int>(i) + 1), cases[i].expected) << cases[i].name;
  }
}

TEST_F(ReceivablesValidationTest, DuplicatesOnFileInBillingAndBetweenRows) {
  ReceivablesTransaction on_file =
      BuildReceivablesTransaction(CsvRows({CleanReceivablesRow("I", "ON-FILE")}), 1);
  // The stored document is given ON-FILE as key 3, the document number key. The zeroed billing
  // record is given BILL-1 as its first key.
  AddWithKeys(Receivables().Table(kTransactions), on_file, {"k1", "k2", "ON-FILE", "", "k5", "k6"});
  AddWithKeys(Receivables().Table(kBilling), Bytes(Bifile01().record_length, 0), {"BILL-1", "b2", "b3"});
  // Rows 5 and 6 differ only in their 31st character yet both are duplicates, so only the first 30
  // characters count. "twice" passes beside two TWICE rows, so case matters. A single empty number
  // passes.
  const std::string long_number(30, 'N');
  const csv::ImportGrid grid = CsvRows({
      CleanReceivablesRow("I", "ON-FILE"),
      CleanReceivablesRow("I", "BILL-1"),
      CleanReceivablesRow("I", "TWICE"),
      CleanReceivablesRow("C", "TWICE"),
      CleanReceivablesRow("I", long_number + "1"),
      CleanReceivablesRow("I", long_number + "2"),
      CleanReceivablesRow("I", "twice"),
      CleanReceivablesRow("I", ""),
  });
  const ReceivablesValidation validation(grid);
  const std::string expected[] = {kDuplicate, kDuplicate, kDuplicate, kDuplicate,
                                  kDuplicate, kDuplicate, "",         ""};
  for (int r = 1; r <= 8; ++r) EXPECT_EQ(validation.RowMessages(r), expected[r - 1]) << r;
}

// Two empty numbers are flagged against each other, so an empty number gets no exemption from the
// between-rows check.
TEST_F(ReceivablesValidationTest, EmptyNumbersRepeatEachOther) {
  const csv::ImportGrid grid =
      CsvRows({CleanReceivablesRow("I", ""), CleanReceivablesRow("C", "")});
  const ReceivablesValidation validation(grid);
  EXPECT_EQ(validation.RowMessages(1), kDuplicate);
  EXPECT_EQ(validation.RowMessages(2), kDuplicate);
}

TEST_F(ReceivablesValidationTest, FailingRowWritesItsLogLine) {
  std::vector<Cells> rows;
  for (int i = 1; i <= 6; ++i) rows.push_back(CleanReceivablesRow("I", "OK-" + std::to_string(i)));
  Cells cheque = CleanReceivablesRow("H", "INV-9");
  cheque[13] = "";
  rows.push_back(cheque);
  const csv::ImportGrid grid = CsvRows(rows);
  const ReceivablesValidation validation(grid);
  // The log goes into the scratch directory. Only the seventh row fails, and its line gives the
  // row number, date, kind and document number before the messages, ending in CRLF.
  csv::ImportLog log(directory_.path() + "/", csv::kReceivablesLogName);
  for (int r = 1; r < grid.RowCount(); ++r) subledger::ValidateRow(validation, r, log);
  log.Close();
  const Bytes bytes = qx::testing::ReadFileBytes(csv::kReceivablesLogName);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "#7|15/10/67|H|INV-9| -> " + kChequeData + "\r\n");
}

}  // namespace
}  // namespace qx::receivables
