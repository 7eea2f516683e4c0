// The check of the payables rows before anything is written (subledger/row_validation.h). The
// checks, in the order of their messages:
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

#include "csv/import_grid.h"
#include "subledger/row_validation.h"

namespace qx::payables {

// What the payables validation is made of.
const subledger::ValidationDescriptor& PayablesValidationDescriptor();

// The validation pass's view of one grid, with the open payables set (payables_files.h).
class PayablesValidation : public subledger::RowValidation {
 public:
  // The grid must outlive this object.
  explicit PayablesValidation(const csv::ImportGrid& grid)
      : RowValidation(PayablesValidationDescriptor(), grid) {}
};

}  // namespace qx::payables

#endif  // QX_PAYABLES_PAYABLES_VALIDATION_H_
