// The columns of a receivables CSV row, counted from 0. Row 0 is the header; the file needs at
// least 21 columns, and cells (4, 0), (8, 0) and (11, 0) must be part of their headings.
// Columns 12 to 20 are read only for the row kind that uses them; 9, 14 and 20 are date-checked
// on every row.
#ifndef QX_RECEIVABLES_RECEIVABLES_COLUMNS_H_
#define QX_RECEIVABLES_RECEIVABLES_COLUMNS_H_

#include "subledger/document.h"

namespace qx::receivables::column {

inline constexpr int kDate = 0;                 // document date DD/MM/YY
inline constexpr int kKind = 1;                 // "I", "C", "H", "T" or "X"
inline constexpr int kDocumentNumber = 2;       // unused in the company and the file
inline constexpr int kCreditDays = 3;           // whole number, stored in one byte
inline constexpr int kCustomer = 4;             // customer code; heading "รหัสลูกค้า"
inline constexpr int kAccount = 5;              // ledger account code
inline constexpr int kAmount = 6;               // gross amount
inline constexpr int kDiscount = 7;             // amount or percent chain
inline constexpr int kVat = 8;                  // amount or percent chain; heading "ภาษีขาย"
inline constexpr int kDueDate = 9;              // kind I
inline constexpr int kCode = 10;                // stored unchanged
inline constexpr int kRemark = 11;              // heading "หมายเหตุ"
inline constexpr int kChequeBank = 12;          // kind H
inline constexpr int kChequeNumber = 13;        // kind H
inline constexpr int kChequeDate = 14;          // kind H
inline constexpr int kCardNumber = 15;          // kind T
inline constexpr int kCardDetail = 16;          // kind T
inline constexpr int kCardExpiry = 17;          // kind T, MM/YYYY
inline constexpr int kPaymentDescription = 18;  // kind X
inline constexpr int kPaymentAccount = 19;      // kind X
inline constexpr int kPaymentDate = 20;         // kind X
inline constexpr int kFurtherAmount = 21;       // number; may be missing

// The fewest columns a file may have: through the payment date.
inline constexpr int kMinimumCount = kPaymentDate + 1;

// The columns of the fields every document takes from its row.
inline constexpr subledger::DocumentColumns kDocumentColumns{
    .date = kDate,
    .kind = kKind,
    .document_number = kDocumentNumber,
    .party = kCustomer,
    .account = kAccount,
    .remark = kRemark,
    .due_date = kDueDate,
    .amount = kAmount,
    .discount = kDiscount,
    .vat = kVat,
    .credit_days = kCreditDays,
    .further_amount = kFurtherAmount,
};

}  // namespace qx::receivables::column

#endif  // QX_RECEIVABLES_RECEIVABLES_COLUMNS_H_
