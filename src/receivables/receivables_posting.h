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
// and no totals, and its row stops the posting.
#ifndef QX_RECEIVABLES_RECEIVABLES_POSTING_H_
#define QX_RECEIVABLES_RECEIVABLES_POSTING_H_

#include <span>
#include <string_view>

#include "csv/import_grid.h"
#include "receivables/receivables_layout.h"
#include "subledger/account_totals.h"
#include "subledger/posting_report.h"

namespace qx::receivables {

using subledger::PeriodChange;
using subledger::PostingReport;
using subledger::PostOutcome;

// Posts transaction `t` with the receivables set open: kSkipped (DataOk false, nothing written)
// when its key 3 is already in ARFILE02; kNotAdded (DataOk false) when the add failed, leaving
// the receipt and the totals unwritten; kIncomplete (DataOk false) when the document was written
// but its receipt could not be added, leaving the totals unwritten; else kPosted with DataOk true.
PostOutcome PostReceivablesTransaction(const ReceivablesTransaction& t);

// Adds receipt `p` to ARFILE04; for a cheque or card receipt that was added, the customer's
// period of its document date then moves the amount received from the debit total to the
// received total. True when the receipt was added.
bool AddReceiptRecord(const ReceivablesReceipt& p);

// Applies `changes` to customer `code`'s period of date key `date_key` and raises its
// last-activity date to that key (subledger/account_totals.h). Nothing happens for a customer
// that is not found; nothing is written when its record cannot be read.
void AddToCustomerTotals(std::string_view code, std::string_view date_key,
                         std::span<const PeriodChange> changes);

// Builds row `r` of `grid` and posts it, noting a skipped or failed row in `report`. False when
// the posting must stop at this row. Throws common::ConversionError for a number cell that
// does not convert (which the validation has already reported).
bool PostReceivablesRow(const csv::ImportGrid& grid, int r, PostingReport& report);

}  // namespace qx::receivables

#endif  // QX_RECEIVABLES_RECEIVABLES_POSTING_H_
