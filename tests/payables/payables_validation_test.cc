/*
 * Checks the messages PayablesValidation gives each imported payables row before posting. The k
 * constants hold the message texts through common::Tis. Those ending in an opening bracket are
 * followed by the offending cell and a closing bracket. RowCases starts each case from the
 * fixture's clean row of a kind and changes cells, and the first test puts every case in one grid
 * so each row's messages, in their fixed order, are compared by row number. Further tests cover
 * duplicate numbers against the files and between rows, blank lines, and the log lines that
 * subledger::ValidateRow writes.
 */
#include "payables/payables_validation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/cp874.h"
#include "csv/import_log.h"
#include "payables/payables_build.h"
#include "support/csv_rows.h"
#include "support/payables_company.h"

namespace qx::payables {
namespace {

using qx::testing::AddWithKeys;
using qx::testing::Bytes;
using qx::testing::Cells;
using qx::testing::CsvRows;
using testing::CleanPayablesRow;

const std::string kPeriod = common::Tis("[วันที่บันทึกไม่ถูกต้องหรือไม่อยู่ในงวดบัญชี]");
// A message that names a cell ends in an opening bracket, and the cases append the cell followed
// by ")]".
const std::string kKind = common::Tis("[รหัสรายการไม่ถูกต้อง (");
const std::string kCreditor = common::Tis("[รหัสเจ้าหนี้ไม่ถูกต้อง (");
const std::string kDuplicate = common::Tis("[เลขที่ใบกำกับซ้ำกัน]");
const std::string kAccount = common::Tis("[รหัสบัญชีไม่ถูกต้อง (");
const std::string kDateFormat = common::Tis("[รูปแบบวันที่ไม่ถูกต้อง]");
const std::string kChequeData = common::Tis("[ใส่ข้อมูลเช็คไม่ครบ]");
const std::string kChequeDate = common::Tis("[เช็คลงวันที่ไม่ถูกต้อง]");
const std::string kOtherData = common::Tis("[ใส่ข้อมูลอื่นๆ ไม่ครบ]");
const std::string kOtherAccount = common::Tis("[รหัสบัญชีอื่นๆ ไม่ถูกต้อง (");
const std::string kPaymentEarly = common::Tis("[วันที่จ่ายเงินไม่ถูกต้อง]");
const std::string kPaymentLate = common::Tis("[วันที่จ่ายเงินเกินวันที่ใบกำกับ]");
const std::string kBadAmount = common::Tis("[จำนวนเงินไม่ถูกต้อง (");
const std::string kBadDays = common::Tis("[จำนวนวันเครดิตไม่ถูกต้อง (");

// A named case: the kind cell, a change to the clean row, and the exact text of all its messages,
// which is empty when the row passes.
struct RowCase {
  const char* name;
  const char* kind;
  std::function<void(Cells&)> change;
  std::string expected;
};

std::vector<RowCase> RowCases() {
  // The clean row of each of the four kinds passes, so every message below comes from the change a
  // case makes. The period cases place the year start in April 66: period 12 (March 66) is closed,
  // period 13 is open, and dates past period 24 fail. The kind must match exactly, so lower case,
  // a leading blank or an empty cell fails.
  return {
      {"clean credit purchase", "A", [](Cells&) {}, ""},
      {"clean cash purchase", "C", [](Cells&) {}, ""},
      {"clean cheque purchase", "H", [](Cells&) {}, ""},
      {"clean other payment", "X", [](Cells&) {}, ""},
      {"period 12 is closed", "A", [](Cells& c) { c[0] = "15/03/66"; }, kPeriod},
      {"period 13 is open", "A", [](Cells& c) { c[0] = "15/04/66"; }, ""},
      {"after period 24", "A", [](Cells& c) { c[0] = "15/04/68"; }, kPeriod},
      {"lower-case kind", "a", [](Cells&) {}, kKind + "a)]"},
      {"blank before kind", " A", [](Cells&) {}, kKind + " A)]"},
      {"empty kind", "", [](Cells&) {}, kKind + ")]"},
      {"Hx is tested as a cheque", "Hx", [](Cells& c) { c[13] = ""; },
       kKind + "Hx)]" + kChequeData},
      {"unknown creditor", "A", [](Cells& c) { c[2] = "Z99"; }, kCreditor + "Z99)]"},
      {"unknown account", "A", [](Cells& c) { c[5] = "9999"; }, kAccount + "9999)]"},
      {"due date not a date", "A", [](Cells& c) { c[10] = "1/05/66"; }, kDateFormat},
      {"two bad dates give one message", "A",
       [](Cells& c) {
         // Two malformed dates in one row still give kDateFormat only once.
         c[10] = "32/05/66";
         c[18] = "x";
       },
       kDateFormat},
      {"tax date is not checked", "A", [](Cells& c) { c[12] = "nonsense"; }, ""},
      {"cheque without bank", "H", [](Cells& c) { c[14] = ""; }, kChequeData},
      {"cheque dated before the earliest day", "H", [](Cells& c) { c[15] = "31/03/65"; },
       kChequeDate},
      {"cheque dated on the earliest day", "H", [](Cells& c) { c[15] = "01/04/65"; }, ""},
      {"cheque date not a date", "H", [](Cells& c) { c[15] = "1/04/66"; },
       kDateFormat + kChequeDate},
      {"other payment without account", "X", [](Cells& c) { c[16] = ""; }, kOtherData},
      {"other payment without description", "X", [](Cells& c) { c[17] = ""; }, ""},
      {"other payment to an unknown account", "X", [](Cells& c) { c[16] = "8888"; },
       kOtherAccount + "8888)]"},
      {"payment after the document", "X",
       [](Cells& c) {
         // A payment date after the document date is late, while the same date passes.
         c[0] = "10/05/66";
         c[18] = "11/05/66";
       },
       kPaymentLate},
      {"payment on the document date", "X",
       [](Cells& c) {
         c[0] = "10/05/66";
         c[18] = "10/05/66";
       },
       ""},
      {"payment too early is not also late", "X",
       [](Cells& c) {
         // A payment date before the earliest allowed day gives only the early message.
         c[0] = "10/05/66";
         c[18] = "31/03/65";
       },
       kPaymentEarly},
      {"bad amount after the other messages", "A",
       [](Cells& c) {
         // The amount message comes after the account message even though both cells are bad.
         c[5] = "9999";
         c[6] = "1.2.3";
       },
       kAccount + "9999)]" + kBadAmount + "1.2.3)]"},
      {"bad credit days and further amount", "C",
       [](Cells& c) {
         // A trailing blank makes the credit days cell fail, and a number ending in e fails as an
         // amount.
         c[4] = "30 ";
         c[19] = "1e";
       },
       kBadDays + "30 )]" + kBadAmount + "1e)]"},
      {"every message at once", "H",
       [](Cells& c) {
         // The kind H is valid, so every message except the kind appears, in the fixed order
         // period, creditor, account, date format, cheque data, cheque date, amount.
         c[0] = "15/03/66";
         c[2] = "Z99";
         c[5] = "9999";
         c[10] = "bad";
         c[13] = "";
         c[15] = "31/03/65";
         c[6] = "x1.2.3";
       },
       kPeriod + kCreditor + "Z99)]" + kAccount + "9999)]" + kDateFormat + kChequeData +
           kChequeDate + kBadAmount + "x1.2.3)]"},
  };
}

class PayablesValidationTest : public testing::PayablesCompanyTest {};

TEST_F(PayablesValidationTest, MessagesOfEachRowInOrder) {
  const std::vector<RowCase> cases = RowCases();
  std::vector<Cells> rows;
  for (size_t i = 0; i < cases.size(); ++i) {
    // Each row gets its own number DOC-i, so the rows never flag each other as duplicates.
    Cells cells = CleanPayablesRow(cases[i].kind, "DOC-" + std::to_string(i));
    cases[i].change(cells);
    rows.push_back(cells);
  }
  const csv::ImportGrid grid = CsvRows(rows);
  const PayablesValidation validation(grid);
  for (size_t i = 0; i < cases.size(); ++i) {
    // Case i is grid row i + 1.
    EXPECT_EQ(validation.RowMessages(static_cast<int>(i) + 1), cases[i].expected) << cases[i].name;
  }
}

TEST_F(PayablesValidationTest, DuplicatesOnFileAndBetweenRows) {
  PayablesTransaction on_file =
      BuildPayablesTransaction(CsvRows({CleanPayablesRow("A", "ON-FILE")}), 1);
  // The stored document gets key 3 exactly as the validation builds it; only that key matters
  // here.
  AddWithKeys(Payables().Table(kTransactions), on_file,
              {"k1", "k2", PayablesTransactionKey(on_file, 3), "", "k5", "k6", "k7"});
  Bytes order(Pofile01().record_length, 0);
  // A purchase order whose key 1 is the padded creditor A01 with the number ORDER-1 makes that
  // number a duplicate too.
  AddWithKeys(Payables().Table(kPurchaseOrders), order, {"A01       ORDER-1", "o2", "o3"});
  const std::string long_number(30, 'N');
  Cells other_creditor = CleanPayablesRow("A", "TWICE");
  other_creditor[2] = "A02";
  const csv::ImportGrid grid = CsvRows({
      CleanPayablesRow("A", "ON-FILE"),
      CleanPayablesRow("A", "ORDER-1"),
      CleanPayablesRow("A", "TWICE"),
      CleanPayablesRow("A", "TWICE"),
      other_creditor,
      CleanPayablesRow("A", long_number + "1"),
      CleanPayablesRow("A", long_number + "2"),
      CleanPayablesRow("A", "ONCE"),
  });
  const PayablesValidation validation(grid);
  // Rows 1 and 2 clash with the files and rows 3 and 4 clash with each other. Row 5 passes because
  // its creditor differs. Rows 6 and 7 clash once their numbers are cut to 30.
  const std::string expected[] = {kDuplicate, kDuplicate, kDuplicate, kDuplicate,
                                  "",         kDuplicate, kDuplicate, ""};
  for (int r = 1; r <= 8; ++r) EXPECT_EQ(validation.RowMessages(r), expected[r - 1]) << r;
}

TEST_F(PayablesValidationTest, NumberCutToThirtyCollidesWithTheStoredDocument) {
  PayablesTransaction on_file =
      BuildPayablesTransaction(CsvRows({CleanPayablesRow("A", std::string(30, 'N'))}), 1);
  AddWithKeys(Payables().Table(kTransactions), on_file,
              {"k1", "k2", PayablesTransactionKey(on_file, 3), "", "k5", "k6", "k7"});
  // Thirty N followed by -2 is cut to the stored thirty N, so the new row is a duplicate.
  const csv::ImportGrid grid = CsvRows({CleanPayablesRow("A", std::string(30, 'N') + "-2")});
  EXPECT_EQ(PayablesValidation(grid).RowMessages(1), kDuplicate);
}

TEST_F(PayablesValidationTest, BlankLinesFailAndRepeatEachOther) {
  // Two empty rows each fail period, kind, creditor and account, and they share one empty key, so
  // each is a duplicate of the other.
  const csv::ImportGrid grid = CsvRows({{}, {}});
  const PayablesValidation validation(grid);
  const std::string expected =
      kPeriod + kKind + ")]" + kCreditor + ")]" + kDuplicate + kAccount + ")]";
  EXPECT_EQ(validation.RowMessages(1), expected);
  EXPECT_EQ(validation.RowMessages(2), expected);
}

TEST_F(PayablesValidationTest, FailingRowsWriteTheirLogLines) {
  Cells bad = CleanPayablesRow("", "INV-7");
  bad[2] = "Z99";
  const csv::ImportGrid grid = CsvRows({CleanPayablesRow("A", "INV-1"), bad, {}});
  const PayablesValidation validation(grid);
  csv::ImportLog log(directory_.path() + "/", csv::kPayablesLogName);
  // Rows 1 to 3 are validated into the log, and the clean first row writes nothing.
  for (int r = 1; r < grid.RowCount(); ++r) subledger::ValidateRow(validation, r, log);
  log.Close();
  // The log's error flag is set once any row fails.
  EXPECT_TRUE(log.ErrorFlag());
  const qx::testing::Bytes bytes = qx::testing::ReadFileBytes(csv::kPayablesLogName);
  // Each failing row writes #row, then its date, kind and creditor cells separated by bars, then
  // its messages, ending in CR LF.
  const std::string expected = "#2|20/04/66||Z99| -> " + kKind + ")]" + kCreditor + "Z99)]\r\n" +
                               "#3|||| -> " + kPeriod + kKind + ")]" + kCreditor + ")]" + kAccount +
                               ")]\r\n";
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

}  // namespace
}  // namespace qx::payables
