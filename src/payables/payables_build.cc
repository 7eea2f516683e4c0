/*
 * Builds the payables records for one CSV row. BuildPayablesTransaction fills a zeroed
 * PayablesTransaction from the grid cells, and BuildPaymentRecord derives the matching
 * PayablesPayment from that transaction for documents paid at once. Shared identity, due-date and
 * amount fields go through subledger helpers; only the payment-specific cells are read here.
 */
#include "payables/payables_build.h"

#include "common/cp874.h"
#include "common/dates.h"
#include "datafiles/data_access.h"
#include "subledger/document.h"

namespace qx::payables {

namespace {

namespace f = transaction;

// The fields of a cheque or other-payment row that its payment record copies.
void FillPaymentFields(const csv::ImportGrid& grid, int r, PayablesTransaction& t) {
  // The kind was stored by FillDocumentIdentity, which must therefore run first. For cash and
  // on-credit rows no payment cells are read.
  const uint8_t kind = f::kKind.Load(t);
  if (kind == kCheque) {
    f::kChequeNumber.Store(t, grid.Cell(column::kChequeNumber, r));
    f::kChequeBank.Store(t, grid.Cell(column::kChequeBank, r));
    f::kChequeDate.Store(t, common::DateKey(grid.Cell(column::kChequeDate, r)));
  } else if (kind == kOther) {
    f::kPaymentAccountCode.Store(t, grid.Cell(column::kPaymentAccount, r));
    f::kPaymentDescription.Store(t, grid.Cell(column::kPaymentDescription, r));
    f::kPaymentDate.Store(t, common::DateKey(grid.Cell(column::kPaymentDate, r)));
  }
}

}  // namespace

PayablesTransaction BuildPayablesTransaction(const csv::ImportGrid& grid, int r) {
  PayablesTransaction t{};
  subledger::FillDocumentIdentity(kDocument, column::kDocumentColumns, grid, r, t);
  f::kTaxSequenceNumber.Store(t, grid.Cell(column::kTaxSequenceNumber, r));
  f::kTaxDate.Store(t, common::DateKey(grid.Cell(column::kTaxDate, r)));
  subledger::FillDueDate(kDocument, column::kDocumentColumns, grid, r, t);
  FillPaymentFields(grid, r, t);
  subledger::FillDocumentAmounts(kDocument, column::kDocumentColumns, grid, r, t);
  return t;
}

PayablesPayment BuildPaymentRecord(const PayablesTransaction& t) {
  namespace q = payment;
  static const std::string kCashMeans = common::Tis("เงินสด");
  static const std::string kOtherMeans = common::Tis("อื่นๆ");
  PayablesPayment p{};
  const uint8_t kind = f::kKind.Load(t);
  const std::string date = f::kDocumentDate.Load(t);
  q::kChequeFlag.Store(p, kind == kCheque ? "1" : "0");
  q::kKind.Store(p, kind);
  q::kDocumentNumber.Store(p, f::kDocumentNumber.Load(t));
  q::kDocumentDateKey.Store(p, date);
  q::kCreditorCode.Store(p, f::kCreditorCode.Load(t));
  // The paid amount is the document's due total as the shared subledger code computes it.
  q::kPaidAmount.Store(p, subledger::DocumentDue(kDocument.fields, t));
  q::kDocumentDate.Store(p, date);
  if (kind == kCheque) {
    q::kPaymentDate.Store(p, f::kChequeDate.Load(t));
    q::kBankOrDescription.Store(p, f::kChequeBank.Load(t));
    q::kPaymentMeans.Store(p, f::kChequeNumber.Load(t));
  } else if (kind == kOther) {
    q::kPaymentDate.Store(p, f::kPaymentDate.Load(t));
    q::kBankOrDescription.Store(p, f::kPaymentDescription.Load(t));
    q::kPaymentAccountCode.Store(p, f::kPaymentAccountCode.Load(t));
    q::kPaymentMeans.Store(p, kOtherMeans);
  } else {
    // Cash payments use the document date as the payment date and leave the bank and account
    // fields zero.
    q::kPaymentDate.Store(p, date);
    q::kPaymentMeans.Store(p, kCashMeans);
  }
  return p;
}

std::string PayablesRowKey(const csv::ImportGrid& grid, int r) {
  // Creditor "C01" and number "INV-1" give a 15-byte key: the code padded to 10, then the 5-byte
  // number. This matches key 3 of the stored document.
  std::string key = datafiles::PadText(grid.Cell(column::kCreditor, r), 10);
  key += datafiles::Cut(grid.Cell(column::kDocumentNumber, r), 30);
  return key;
}

}  // namespace qx::payables
