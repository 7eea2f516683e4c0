// The check of the payables rows before anything is written. Each failed check appends its
// message to the row's messages; a row with messages becomes one line of the import log, and a
// single such row refuses the whole run. The checks, in the order of their messages:
//
//    1 "[วันที่บันทึกไม่ถูกต้องหรือไม่อยู่ในงวดบัญชี]"   document date not in an open period
//    2 "[รหัสรายการไม่ถูกต้อง (" cell 1 ")]"            kind is not "A", "C", "H" or "X"
//    3 "[รหัสเจ้าหนี้ไม่ถูกต้อง (" cell 2 ")]"          creditor not found
//    4 "[เลขที่ใบกำกับซ้ำกัน]"                         document number used for this creditor
//    5 "[รหัสบัญชีไม่ถูกต้อง (" cell 5 ")]"             account not found
//    6 "[รูปแบบวันที่ไม่ถูกต้อง]"                        cell 0, 10, 15 or 18 is no date
//    7 "[ใส่ข้อมูลเช็คไม่ครบ]"                          cheque row missing cell 13, 14 or 15
//    8 "[เช็คลงวันที่ไม่ถูกต้อง]"                        cheque date before the earliest date
//    9 "[ใส่ข้อมูลอื่นๆ ไม่ครบ]"                        other payment missing cell 16 or 18
//   10 "[รหัสบัญชีอื่นๆ ไม่ถูกต้อง (" cell 16 ")]"       payment account not found
//   11 "[วันที่จ่ายเงินไม่ถูกต้อง]"                      payment date before the earliest date
//   12 "[วันที่จ่ายเงินเกินวันที่ใบกำกับ]"                payment date after the document date
//   then "[จำนวนวันเครดิตไม่ถูกต้อง (" cell 4 ")]" and "[จำนวนเงินไม่ถูกต้อง (" cell ")]" for
//   cells 6 and 19, when the posting could not read them as numbers.
//
// The earliest cheque or payment date is one year before the year start of PayablesInfo. The
// duplicate test compares what key 3 of the document will hold (creditor code padded to 10,
// document number cut to 30), in APFILE02, in POFILE01 and between the rows of the file, so
// that numbers that collide once cut are reported instead of being skipped at posting.
#ifndef QX_PAYABLES_PAYABLES_VALIDATION_H_
#define QX_PAYABLES_PAYABLES_VALIDATION_H_

#include <string>

#include "csv/import_grid.h"
#include "csv/import_log.h"
#include "subledger/row_keys.h"

namespace qx::payables {

// The validation pass's view of one grid, with the open payables set (payables_files.h).
class PayablesValidation {
 public:
  // Counts the rows' compared keys once and takes the periods of the loaded PayablesInfo. The
  // grid must outlive this object.
  explicit PayablesValidation(const csv::ImportGrid& grid);

  // The messages of row `r` (1..RowCount - 1), joined without separator; empty when it passes.
  std::string RowMessages(int r) const;

  // The grid being validated.
  const csv::ImportGrid& grid() const { return grid_; }

 private:
  std::string PeriodAndKindMessages(int r) const;
  std::string FileMessages(int r) const;
  std::string PaymentMessages(int r) const;

  const csv::ImportGrid& grid_;
  subledger::RowKeyCounts row_keys_;
  std::string year_start_;
  int first_open_period_;
  std::string earliest_payment_key_;
};

// Validates row `r` and, when it has messages, writes its log line to `log`.
void ValidatePayablesRow(const PayablesValidation& validation, int r, csv::ImportLog& log);

}  // namespace qx::payables

#endif  // QX_PAYABLES_PAYABLES_VALIDATION_H_
