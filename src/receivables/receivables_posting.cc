/*
 * Wires receivables into the shared document posting. ReceivablesPosting names the tables, key
 * builders and customer record length. PostReceivablesTransaction hands a transaction to
 * subledger::PostDocument together with a callback that builds and adds its receipt.
 * PostReceivablesRow is the row hook of the import: it builds the transaction from the grid, posts
 * it, and lets the report note the outcome and decide whether posting goes on.
 */
#include "receivables/receivables_posting.h"

#include "receivables/receivables_build.h"
#include "receivables/receivables_files.h"

namespace qx::receivables {

const subledger::PostingDescriptor& ReceivablesPosting() {
  static const subledger::PostingDescriptor kPosting{
      .files = &Receivables(),
      .document = &kDocument,
      .documents = kTransactions,
      .documents_table = &Arfile02(),
      .document_key = ReceivablesTransactionKey,
      .settlements = kReceipts,
      .settlements_table = &Arfile04(),
      .settlement_key = ReceivablesReceiptKey,
      .accounts = kCustomers,
      .account_record_length = kCustomerRecordLength,
      .settlement_moves_latest = true,
  };
  return kPosting;
}

PostOutcome PostReceivablesTransaction(const ReceivablesTransaction& t) {
  // The receipt is built only if PostDocument calls the lambda, so a document for which it is
  // never called builds no receipt at all.
  return subledger::PostDocument(ReceivablesPosting(), t,
                                 [&t] { return AddReceiptRecord(BuildReceiptRecord(t)); });
}

bool AddReceiptRecord(const ReceivablesReceipt& p) {
  // A receipt that is not added returns false before any totals move.
  if (!subledger::AddSettlementRecord(ReceivablesPosting(), p)) return false;
  const uint8_t kind = receipt::kKind.Load(p);
  // Cash and other-payment receipts end here. Only kinds H and T move the amount received from the
  // debit total to the received total.
  if (kind != kCheque && kind != kCreditCard) return true;
  subledger::AddSettlementTotals(ReceivablesPosting(), receipt::kCustomerCode.Load(p),
                                 receipt::kDocumentDate.Load(p), receipt::kAmountReceived.Load(p),
                                 true);
  return true;
}

bool PostReceivablesRow(const csv::ImportGrid& grid, int r, PostingReport& report) {
  return report.Note(r, PostReceivablesTransaction(BuildReceivablesTransaction(grid, r)));
}

}  // namespace qx::receivables
