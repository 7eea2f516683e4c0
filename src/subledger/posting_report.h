// What a posting pass did with its rows beyond the rows it posted: the rows it skipped because
// their document was already on file by then (another station added it after validation), and
// the row whose document could not be added, which stops the pass. The import run names both to
// the user, so no row is dropped while the run reports success.
#ifndef QX_SUBLEDGER_POSTING_REPORT_H_
#define QX_SUBLEDGER_POSTING_REPORT_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "datafiles/data_access.h"

namespace qx::subledger {

// The result of posting one row.
enum class PostOutcome {
  kPosted,   // the document and everything that goes with it were written
  kSkipped,  // the document's unique key was already on file; nothing was written
  kNotAdded,   // the document could not be added; nothing else was written and the pass stops
  kIncomplete  // the document was written but its payment or receipt could not be added; its
               // totals were not changed and the pass stops, so that the missing record is not
               // passed over
};

struct PostingReport {
  std::vector<int> skipped_rows;  // in posting order
  int failed_row = 0;             // 0 while every document could be added
  bool incomplete = false;        // failed_row's document is on file without its payment

  // Notes the outcome of row `r`; returns false when the pass must stop there.
  bool Note(int r, PostOutcome outcome);
};

// Adds the document `t` to the transactions table `handle` with its keys 1..key_count, unless
// its key 3, the document number, is on file already. kPosted when it was added, with DataOk
// set; kSkipped (DataOk clear) when the number was on file; kNotAdded when the add failed.
PostOutcome AddNewDocument(isam::DataFileHandle handle, const datafiles::KeyTextFunction& key_text,
                           int key_count, std::span<const uint8_t> t);

// "ไม่ได้นำเข้ารายการต่อไปนี้ เนื่องจากเลขที่ใบกำกับซ้ำกัน: " followed by "#r" for each row,
// joined by ", "; empty when there is no row.
std::string SkippedRowsMessage(std::span<const int> rows);

// The error that stops the posting at row `r`, whose document could not be added, telling that
// the rows before it are on file.
std::string RowNotAddedMessage(int r);

// The error that stops the posting at row `r`, whose document was added but whose payment or
// receipt could not be, telling that the rows before it are on file.
std::string RowIncompleteMessage(int r);

// The message of a report's failed row: RowIncompleteMessage or RowNotAddedMessage.
std::string FailedRowMessage(const PostingReport& report);

}  // namespace qx::subledger

#endif  // QX_SUBLEDGER_POSTING_REPORT_H_
