// The check of the receivables rows before anything is written (subledger/row_validation.h).
// The checks, in the order of their messages:
//
//   1  "[วันที่บันทึกไม่ถูกต้องหรือไม่อยู่ในงวดบัญชี]"       document date not in an open period
//   2  "[รหัสรายการไม่ถูกต้อง (" cell 1 ")]"                kind is not "I", "C", "H", "T", "X"
//   3  "[เลขที่ใบกำกับซ้ำกัน]"                             document number already used
//   4  "[รหัสลูกค้าไม่ถูกต้อง (" cell 4 ")]"                customer not found
//   5  "[รูปแบบวันที่ไม่ถูกต้อง]"                            cell 0, 9, 14 or 20 is no date
//   6  "[รหัสบัญชีไม่ถูกต้อง (" cell 5 ")]"                 account not found
//   7a "[ใส่ข้อมูลเช็คไม่ครบ]"                              cheque row missing cell 12, 13 or 14
//   7b "[เช็คลงวันที่ไม่ถูกต้อง]"                            cheque date before the earliest date
//   8a "[ใส่ข้อมูลบัตรเครดิตไม่ครบ]"                         card row missing cell 15, 16 or 17
//   8b "วันที่หมดอายุบัตรเครดิตไม่ถูกต้อง (" cell 17 ")]"      expiry year (characters 4-5) not 20..60
//   9a "[ใส่ข้อมูลอื่นๆ ไม่ครบ]"                            other payment missing cell 18, 19, 20
//   9b "[รหัสบัญชีอื่นๆ ไม่ถูกต้อง (" cell 19 ")]"           payment account not found
//   9c "[วันที่รับเงินไม่ถูกต้อง]"                           payment date before the earliest date
//   9d "[วันที่รับเงินเกินวันที่ใบกำกับ]"                     payment date after the document date
//   then "[จำนวนวันเครดิตไม่ถูกต้อง (" cell 3 ")]" and "[จำนวนเงินไม่ถูกต้อง (" cell ")]" for
//   cells 6 and 21, when the posting could not read them as numbers.
//
// The card-expiry message has no opening bracket. The earliest cheque or payment date is one year
// before the year start of ReceivablesInfo. The duplicate test compares what key 3 of the document
// will hold (the document number cut to 30), in ARFILE02, in BIFILE01 and between the rows of the
// file, so that numbers that collide once cut are reported instead of being skipped at posting.
#ifndef QX_RECEIVABLES_RECEIVABLES_VALIDATION_H_
#define QX_RECEIVABLES_RECEIVABLES_VALIDATION_H_

#include <string>

#include "csv/import_grid.h"
#include "subledger/row_validation.h"

namespace qx::receivables {

// What the receivables validation is made of.
const subledger::ValidationDescriptor& ReceivablesValidationDescriptor();

// The validation pass's view of one grid, with the open receivables set (receivables_files.h).
class ReceivablesValidation : public subledger::RowValidation {
 public:
  // The grid must outlive this object.
  explicit ReceivablesValidation(const csv::ImportGrid& grid)
      : RowValidation(ReceivablesValidationDescriptor(), grid) {}
};

// The card checks of row `r` (messages 8a and 8b), empty for a row that is not a card row.
std::string CardMessages(const csv::ImportGrid& grid, int r);

}  // namespace qx::receivables

#endif  // QX_RECEIVABLES_RECEIVABLES_VALIDATION_H_
