// The columns of a payables CSV row, counted from 0. Row 0 is the header; cells (2, 0), (8, 0)
// and (11, 0) must be part of their headings. Columns 13 to 18 are read only for the row kind
// that uses them; 10, 15 and 18 are date-checked on every row.
#ifndef QX_PAYABLES_PAYABLES_COLUMNS_H_
#define QX_PAYABLES_PAYABLES_COLUMNS_H_

#include "subledger/document.h"

namespace qx::payables::column {

inline constexpr int kDate = 0;                 // document date DD/MM/YY
inline constexpr int kKind = 1;                 // "A" on credit, "C" cash, "H" cheque, "X" other
inline constexpr int kCreditor = 2;             // creditor code; heading "รหัสเจ้าหนี้"
inline constexpr int kDocumentNumber = 3;       // unique for its creditor
inline constexpr int kCreditDays = 4;           // whole number, stored in one byte
inline constexpr int kAccount = 5;              // ledger account code
inline constexpr int kAmount = 6;               // before discount and VAT
inline constexpr int kDiscount = 7;             // amount or percent chain
inline constexpr int kVat = 8;                  // amount or percent chain; heading "ภาษีซื้อ"
inline constexpr int kRemark = 9;
inline constexpr int kDueDate = 10;             // kind A
inline constexpr int kTaxSequenceNumber = 11;   // heading "เลขที่จัดลำดับภาษี"
inline constexpr int kTaxDate = 12;             // not checked
inline constexpr int kChequeNumber = 13;        // kind H
inline constexpr int kChequeBank = 14;          // kind H
inline constexpr int kChequeDate = 15;          // kind H
inline constexpr int kPaymentAccount = 16;      // kind X
inline constexpr int kPaymentDescription = 17;  // kind X
inline constexpr int kPaymentDate = 18;         // kind X
inline constexpr int kFurtherAmount = 19;       // number

// The columns of the fields every document takes from its row.
inline constexpr subledger::DocumentColumns kDocumentColumns{
    .date = kDate,
    .kind = kKind,
    .document_number = kDocumentNumber,
    .party = kCreditor,
    .account = kAccount,
    .remark = kRemark,
    .due_date = kDueDate,
    .amount = kAmount,
    .discount = kDiscount,
    .vat = kVat,
    .credit_days = kCreditDays,
    .further_amount = kFurtherAmount,
};

}  // namespace qx::payables::column

#endif  // QX_PAYABLES_PAYABLES_COLUMNS_H_
