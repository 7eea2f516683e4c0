// Turning a receivables CSV row into its records: the sales document (ReceivablesTransaction)
// and, for a sale paid at once, its receipt (ReceivablesReceipt). Layouts in
// receivables_layout.h.
//
// Row kinds (column 1, the whole cell one upper-case letter): "I" invoice on credit (1), "C" cash
// (4), "H" cheque (5), "T" credit card (6), "X" other payment (7). The columns are named in
// receivables_columns.h; the fields both kinds fill alike are filled by subledger/document.h.
#ifndef QX_RECEIVABLES_RECEIVABLES_BUILD_H_
#define QX_RECEIVABLES_RECEIVABLES_BUILD_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "csv/import_grid.h"
#include "receivables/receivables_columns.h"
#include "receivables/receivables_layout.h"

namespace qx::receivables {

// The expiry key of a card expiry text MM/YYYY: empty for an empty text; for a year (characters
// 4-7) from 2000 on, YYMM in the Buddhist era (12/2026 gives 6912); otherwise today's month and
// year as the text MM/YY.
std::string CardExpiryKey(std::string_view text);

// The ReceivablesTransaction of row `r`. Throws common::ConversionError when its gross-amount,
// credit-days or further-amount cell does not convert.
ReceivablesTransaction BuildReceivablesTransaction(const csv::ImportGrid& grid, int r);

// The ReceivablesReceipt of transaction `t`, which is of kind 4, 5, 6 or 7.
ReceivablesReceipt BuildReceiptRecord(const ReceivablesTransaction& t);

// The compared key of row `r` in the duplicate tests: the document number cut to 30, as key 3 of
// its stored document will be.
std::string ReceivablesRowKey(const csv::ImportGrid& grid, int r);

}  // namespace qx::receivables

#endif  // QX_RECEIVABLES_RECEIVABLES_BUILD_H_
