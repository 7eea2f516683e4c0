// The check of a subledger kind's rows before anything is written. Each failed check appends its
// message to the row's messages; a row with messages becomes one line of the import log, and a
// single such row refuses the whole run. The checks both kinds make, with their messages:
//
//   kPeriod        "[วันที่บันทึกไม่ถูกต้องหรือไม่อยู่ในงวดบัญชี]"   document date not in an open period
//   kKind          "[รหัสรายการไม่ถูกต้อง (" cell ")]"              kind cell is no row kind
//   kParty         the kind's message, cell, ")]"                  creditor or customer not found
//   kDuplicate     "[เลขที่ใบกำกับซ้ำกัน]"                          document number already used
//   kAccount       "[รหัสบัญชีไม่ถูกต้อง (" cell ")]"               account not found
//   kDateFormat    "[รูปแบบวันที่ไม่ถูกต้อง]"                          a date-checked cell is no date
//   kCheque        "[ใส่ข้อมูลเช็คไม่ครบ]"                            a cheque row misses a cheque cell
//                  "[เช็คลงวันที่ไม่ถูกต้อง]"                          cheque date too early
//   kOwnChecks     the kind's own checks (the receivables card row)
//   kOtherPayment  "[ใส่ข้อมูลอื่นๆ ไม่ครบ]"                          an other-payment row misses a cell
//                  "[รหัสบัญชีอื่นๆ ไม่ถูกต้อง (" cell ")]"         payment account not found
//                  the kind's too-early message                    payment date too early
//                  or its too-late message                         payment date after document date
//   kNumbers       the number-cell messages (number_cells.h)
//
// Each kind lists the checks in the order of its messages; the order of the first six is not the
// same in both, and the log lines must keep each kind's order. The earliest cheque or payment
// date is one year before the year start of the kind's information record. The duplicate test
// compares what key 3 of the document will hold, in the transactions table, in a second table
// by its key 1, and between the rows of the file, so that numbers that collide once cut are
// reported instead of being skipped at posting.
#ifndef QX_SUBLEDGER_ROW_VALIDATION_H_
#define QX_SUBLEDGER_ROW_VALIDATION_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "csv/import_grid.h"
#include "csv/import_log.h"
#include "datafiles/record_fields.h"
#include "subledger/document.h"
#include "subledger/file_set.h"
#include "subledger/import_kind.h"
#include "subledger/number_cells.h"
#include "subledger/row_keys.h"

namespace qx::subledger {

enum class RowTest {
  kPeriod,
  kKind,
  kParty,
  kDuplicate,
  kAccount,
  kDateFormat,
  kCheque,
  kOwnChecks,
  kOtherPayment,
  kNumbers,
};

// What a kind's validation is made of. Messages are UTF-8 and stored in code page 874.
struct ValidationDescriptor {
  FileSet* files;
  const DocumentDescriptor* document;
  const DocumentColumns* columns;
  datafiles::ByteField first_open_period;  // of the information record

  // The compared key of row r, as key 3 of its stored document will be.
  std::string (*row_key)(const csv::ImportGrid& grid, int r);
  size_t documents;        // the transactions table, searched by key 3
  size_t other_documents;  // the second table, searched by key 1
  size_t parties;          // the creditors or customers, searched by key 1
  std::string_view party_message;

  std::vector<int> date_columns;  // the date-checked cells
  char cheque_letter;
  std::vector<int> cheque_columns;  // the cells a cheque row needs
  int cheque_date_column;
  char other_payment_letter;
  std::vector<int> other_payment_columns;  // the cells an other-payment row needs
  int payment_account_column;
  int payment_date_column;
  std::string_view payment_too_early;
  std::string_view payment_too_late;
  std::vector<NumberColumn> number_columns;

  // The kind's own checks of row r, in code page 874; may be empty.
  std::function<std::string(const csv::ImportGrid& grid, int r)> own_checks;
  std::vector<RowTest> order;  // every test once
};

// The validation pass's view of one grid, with the kind's file set open.
class RowValidation {
 public:
  // Counts the rows' compared keys once and takes the periods of the loaded information record.
  // The descriptor and the grid must outlive this object.
  RowValidation(const ValidationDescriptor& descriptor, const csv::ImportGrid& grid);

  // The messages of row `r` (1..RowCount - 1), joined without separator; empty when it passes.
  std::string RowMessages(int r) const;

  // The grid being validated.
  const csv::ImportGrid& grid() const { return grid_; }

 private:
  std::string TestMessages(RowTest test, int r) const;
  bool Duplicate(int r) const;
  std::string ChequeMessages(int r) const;
  std::string OtherPaymentMessages(int r) const;

  const ValidationDescriptor& descriptor_;
  const csv::ImportGrid& grid_;
  RowKeyCounts row_keys_;
  std::string year_start_;
  int first_open_period_;
  std::string earliest_payment_key_;
  std::string party_message_;
  std::string payment_too_early_;
  std::string payment_too_late_;
};

// Validates row `r` and, when it has messages, writes its log line to `log`.
void ValidateRow(const RowValidation& validation, int r, csv::ImportLog& log);

// The ImportKind::prepare_validation of a kind with `descriptor`.
std::function<RowCheck(const csv::ImportGrid& grid)> PrepareValidation(
    const ValidationDescriptor& descriptor);

}  // namespace qx::subledger

#endif  // QX_SUBLEDGER_ROW_VALIDATION_H_
