// Posting a validated payables row: the document goes into APFILE02, a purchase paid at once
// also gets its payment in APFILE04, and the creditor's totals in APFILE01 follow. Per row kind,
// the creditor's period changes by:
//
//   KIND  AMOUNT OWED                 CHEQUES ISSUED  NET PURCHASES  PURCHASE VAT
//   A     + net + vat                                 + net          + vat
//   C, X                                              + net          + vat
//   H     - paid, then + net + vat    + paid          + net          + vat
//
// where paid is net plus VAT rounded to 2 decimals. A document that cannot be added gets no
// payment and no totals, and its row stops the posting. The steps are those of every subledger
// document (subledger/document_posting.h).
#ifndef QX_PAYABLES_PAYABLES_POSTING_H_
#define QX_PAYABLES_PAYABLES_POSTING_H_

#include "csv/import_grid.h"
#include "payables/payables_layout.h"
#include "subledger/document_posting.h"
#include "subledger/posting_report.h"

namespace qx::payables {

// Where the payables postings go.
const subledger::PostingDescriptor& PayablesPosting();

// Posts transaction `t` with the payables set open, as subledger::PostDocument says.
subledger::PostOutcome PostPayablesTransaction(const PayablesTransaction& t);

// Adds payment `q` to APFILE04; for a cheque that was added, the creditor's period of its
// document date then loses the paid amount from the amount owed, and gains it in cheques issued
// when the payment means is not "อื่นๆ" and the bank is not empty. The latest activity date
// does not move. True when the payment was added.
bool AddPaymentRecord(const PayablesPayment& q);

// Builds row `r` of `grid` and posts it, noting a skipped or failed row in `report`. False when
// the posting must stop at this row. Throws common::ConversionError for a number cell that
// does not convert (which the validation has already reported).
bool PostPayablesRow(const csv::ImportGrid& grid, int r, subledger::PostingReport& report);

}  // namespace qx::payables

#endif  // QX_PAYABLES_PAYABLES_POSTING_H_
