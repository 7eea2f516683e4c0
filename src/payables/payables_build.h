// Turning a payables CSV row into its records: the purchase document (PayablesTransaction) and,
// for a purchase paid at once, its payment (PayablesPayment). Layouts in payables_layout.h.
//
// Row kinds (column 1, the whole cell one upper-case letter): "A" on credit (1), "C" cash (4),
// "H" cheque (5), "X" other payment (6). The columns are named in payables_columns.h; the fields
// both kinds fill alike are filled by subledger/document.h.
#ifndef QX_PAYABLES_PAYABLES_BUILD_H_
#define QX_PAYABLES_PAYABLES_BUILD_H_

#include <cstdint>
#include <string>

#include "csv/import_grid.h"
#include "payables/payables_columns.h"
#include "payables/payables_layout.h"

namespace qx::payables {

// The PayablesTransaction of row `r`. Throws common::ConversionError when its amount,
// credit-days or further-amount cell does not convert.
PayablesTransaction BuildPayablesTransaction(const csv::ImportGrid& grid, int r);

// The PayablesPayment of transaction `t`, which is of kind 4, 5 or 6.
PayablesPayment BuildPaymentRecord(const PayablesTransaction& t);

// The compared key of row `r` in the duplicate tests: the creditor code padded to 10 and the
// document number cut to 30, as key 3 of its stored document will be.
std::string PayablesRowKey(const csv::ImportGrid& grid, int r);

}  // namespace qx::payables

#endif  // QX_PAYABLES_PAYABLES_BUILD_H_
