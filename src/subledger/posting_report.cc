/*
 * Turns each row's posting outcome into a report and the report into the user's messages. Note
 * folds one row's PostOutcome into a PostingReport: skipped rows are listed and the pass stops at
 * a failed row. AddNewDocument produces kSkipped, kPosted or kNotAdded from a key-3 lookup
 * followed by an add. The message builders convert their fixed text to code page 874 once and add
 * the row numbers.
 */
#include "subledger/posting_report.h"

#include "common/cp874.h"
#include "common/numbers.h"

namespace qx::subledger {

bool PostingReport::Note(int r, PostOutcome outcome) {
  switch (outcome) {
    case PostOutcome::kPosted:
      return true;
    case PostOutcome::kSkipped:
      skipped_rows.push_back(r);
      return true;
    case PostOutcome::kNotAdded:
      // Each failing outcome overwrites failed_row, so the report keeps the row that stopped the
      // pass only if the caller stops at the first false return.
      failed_row = r;
      return false;
    case PostOutcome::kIncomplete:
      failed_row = r;
      incomplete = true;
      return false;
  }
  // Reached only by a value outside the enumerators; it stops the pass without setting failed_row.
  return false;
}

PostOutcome AddNewDocument(isam::DataFileHandle handle, const datafiles::KeyTextFunction& key_text,
                           int key_count, std::span<const uint8_t> t) {
  int32_t reference = 0;
  datafiles::FindDataKey(handle, 3, &reference, key_text(t, 3));
  if (datafiles::DataOk) {
    // DataOk set by the lookup means the document number is on file. Clearing it keeps a skipped
    // row from reading as a successful add.
    datafiles::DataOk = false;
    return PostOutcome::kSkipped;
  }
  datafiles::AddDataRecord(handle, key_text, key_count, &reference, t);
  return datafiles::DataOk ? PostOutcome::kPosted : PostOutcome::kNotAdded;
}

std::string SkippedRowsMessage(std::span<const int> rows) {
  if (rows.empty()) return "";
  static const std::string kOpening = common::Tis("ไม่ได้นำเข้ารายการต่อไปนี้ เนื่องจากเลขที่ใบกำกับซ้ำกัน: ");
  std::string message = kOpening;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) message += ", ";
    // Rows are listed in the order given; for example rows {4, 9} append "#4, #9".
    message += "#" + common::IntToText(rows[i]);
  }
  return message;
}

std::string RowNotAddedMessage(int r) {
  static const std::string kOpening = common::Tis("ไม่สามารถบันทึกรายการ #");
  static const std::string kClosing = common::Tis(" ได้ การนำเข้าหยุดที่รายการนี้ รายการก่อนหน้านี้บันทึกแล้ว");
  return kOpening + common::IntToText(r) + kClosing;
}

std::string RowIncompleteMessage(int r) {
  static const std::string kOpening = common::Tis("บันทึกการชำระเงินของรายการ #");
  static const std::string kClosing = common::Tis(" ไม่ได้ การนำเข้าหยุดที่รายการนี้ รายการก่อนหน้านี้บันทึกแล้ว");
  return kOpening + common::IntToText(r) + kClosing;
}

std::string FailedRowMessage(const PostingReport& report) {
  return report.incomplete ? RowIncompleteMessage(report.failed_row)
                           : RowNotAddedMessage(report.failed_row);
}

}  // namespace qx::subledger
