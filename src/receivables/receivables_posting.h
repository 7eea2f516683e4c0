// Posting a validated receivables row: the document goes into ARFILE02, a sale paid at once
// also gets its receipt in ARFILE04, and the customer's totals in ARFILE01 follow. Per row kind,
// the customer's period changes by:
//
//   KIND  DEBIT TOTAL                      RECEIVED TOTAL  NET TOTAL  VAT TOTAL
//   I     + net + vat                                      + net      + vat
//   C, X                                                   + net      + vat
//   H, T  - received, then + net + vat     + received      + net      + vat
//
// where received is net plus VAT rounded to 2 decimals. Every change moves the customer's
// last-activity date up to the document date. A document that cannot be added gets no receipt
// and no totals, and its row stops the posting. The steps are those of every subledger document
// (subledger/document_posting.h).
#ifndef QX_RECEIVABLES_RECEIVABLES_POSTING_H_
#define QX_RECEIVABLES_RECEIVABLES_POSTING_H_

#include "csv/import_grid.h"
#include "receivables/receivables_layout.h"
#include "subledger/document_posting.h"
#include "subledger/posting_report.h"

namespace qx::receivables {

using subledger::PostingReport;
using subledger::PostOutcome;

// Where the receivables postings go.
const subledger::PostingDescriptor& ReceivablesPosting();

// Posts transaction `t` with the receivables set open, as subledger::PostDocument says.
PostOutcome PostReceivablesTransaction(const ReceivablesTransaction& t);

// Adds receipt `p` to ARFILE04; for a cheque or card receipt that was added, the customer's
// period of its document date then moves the amount received from the debit total to the
// received total, and its last-activity date rises to that date. True when the receipt was
// added.
bool AddReceiptRecord(const ReceivablesReceipt& p);

// Builds row `r` of `grid` and posts it, noting a skipped or failed row in `report`. False when
// the posting must stop at this row. Throws common::ConversionError for a number cell that
// does not convert (which the validation has already reported).
bool PostReceivablesRow(const csv::ImportGrid& grid, int r, PostingReport& report);

}  // namespace qx::receivables

#endif  // QX_RECEIVABLES_RECEIVABLES_POSTING_H_
