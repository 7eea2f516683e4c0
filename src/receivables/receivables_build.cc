/*
 * Turns one import-grid row into a receivables transaction, and a transaction into its receipt
 * record. BuildReceivablesTransaction fills the record step by step: shared document fields, the
 * code column, the due date, then the payment fields chosen by the row's kind, then the amounts.
 * BuildReceiptRecord reads only the finished transaction, never the grid. ReceivablesRowKey keys a
 * row by its document number alone.
 */
#include "receivables/receivables_build.h"

#include "common/cp874.h"
#include "common/dates.h"
#include "common/numbers.h"
#include "datafiles/data_access.h"
#include "subledger/document.h"

namespace qx::receivables {

namespace {

namespace f = transaction;

// The fields of a cheque, card or other-payment row that its receipt copies.
void FillPaymentFields(const csv::ImportGrid& grid, int r, ReceivablesTransaction& t) {
  // Only cheque, card and other rows get payment fields; any other kind leaves them as
  // zero-initialized.
  const uint8_t kind = f::kKind.Load(t);
  if (kind == kCheque) {
    f::kPaymentDetail.Store(t, grid.Cell(column::kChequeBank, r));
    f::kNumber.Store(t, grid.Cell(column::kChequeNumber, r));
    f::kPaymentDate.Store(t, common::DateKey(grid.Cell(column::kChequeDate, r)));
  } else if (kind == kCreditCard) {
    f::kPaymentDetail.Store(t, grid.Cell(column::kCardDetail, r));
    f::kNumber.Store(t, grid.Cell(column::kCardNumber, r));
    // A card has no payment-date column, so its payment date is the document's own date.
    f::kPaymentDate.Store(t, f::kDocumentDate.Load(t));
    f::kCardExpiryKey.Store(t, CardExpiryKey(grid.Cell(column::kCardExpiry, r)));
  } else if (kind == kOther) {
    f::kPaymentDetail.Store(t, grid.Cell(column::kPaymentDescription, r));
    f::kPaymentDate.Store(t, common::DateKey(grid.Cell(column::kPaymentDate, r)));
    f::kOtherPaymentAccount.Store(t, grid.Cell(column::kPaymentAccount, r));
  }
}

}  // namespace

std::string CardExpiryKey(std::string_view text) {
  if (text.empty()) return "";
  // Characters 3 to 6 hold the year; text of 3 characters or fewer yields an empty year text.
  const int32_t year = common::IntFromText(text.size() > 3 ? text.substr(3, 4) : "");
  // A year below 2000 falls back to characters 3 to 7 of today's text.
  if (year < 2000) return common::TodayText().substr(3, 5);
  // Example: "07/2025" gives 2025 + 543 = 2568, so "68" is used and DateKey gets "07/68"; the
  // 64-bit sum cannot overflow.
  const std::string buddhist_year = common::IntToText(int64_t{year} + 543);
  std::string month_and_year(text.substr(0, 3));
  month_and_year += buddhist_year.substr(2, 2);
  return common::DateKey(month_and_year);
}

ReceivablesTransaction BuildReceivablesTransaction(const csv::ImportGrid& grid, int r) {
  ReceivablesTransaction t{};
  subledger::FillDocumentIdentity(kDocument, column::kDocumentColumns, grid, r, t);
  f::kColumn10Code.Store(t, grid.Cell(column::kCode, r));
  subledger::FillDueDate(kDocument, column::kDocumentColumns, grid, r, t);
  // Runs after the identity fields, since it reads the kind and document date from t.
  FillPaymentFields(grid, r, t);
  subledger::FillDocumentAmounts(kDocument, column::kDocumentColumns, grid, r, t);
  return t;
}

ReceivablesReceipt BuildReceiptRecord(const ReceivablesTransaction& t) {
  namespace q = receipt;
  // Built once and reused by every call.
  static const std::string kCashDetail = common::Tis("เงินสด");
  ReceivablesReceipt p{};
  const uint8_t kind = f::kKind.Load(t);
  const std::string date = f::kDocumentDate.Load(t);
  const bool card_or_cheque = kind == kCheque || kind == kCreditCard;
  // Cheques and cards are class "1"; cash and other payments are "0".
  q::kReceiptClass.Store(p, card_or_cheque ? "1" : "0");
  q::kKind.Store(p, kind);
  q::kDocumentNumber.Store(p, f::kDocumentNumber.Load(t));
  q::kDocumentDateKey.Store(p, date);
  q::kCustomerCode.Store(p, f::kCustomerCode.Load(t));
  q::kAmountReceived.Store(p, subledger::DocumentDue(kDocument.fields, t));
  q::kDocumentDate.Store(p, date);
  // Cash has no number, account or expiry, so its receipt ends here.
  if (kind == kCash) {
    q::kPaymentDate.Store(p, date);
    q::kPaymentDetail.Store(p, kCashDetail);
    return p;
  }
  q::kPaymentDate.Store(p, f::kPaymentDate.Load(t));
  q::kNumber.Store(p, f::kNumber.Load(t));
  q::kPaymentDetail.Store(p, f::kPaymentDetail.Load(t));
  if (kind == kOther) q::kOtherPaymentAccount.Store(p, f::kOtherPaymentAccount.Load(t));
  if (card_or_cheque) q::kCardExpiryKey.Store(p, f::kCardExpiryKey.Load(t));
  return p;
}

std::string ReceivablesRowKey(const csv::ImportGrid& grid, int r) {
  return std::string(datafiles::Cut(grid.Cell(column::kDocumentNumber, r), 30));
}

}  // namespace qx::receivables
