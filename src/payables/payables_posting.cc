/*
 * Connects the payables files to the shared subledger posting. One static descriptor names the
 * payables set, the document and settlement tables, their key functions and the creditor records,
 * and every entry point here passes that descriptor to the subledger routines. A row flows from
 * the grid through BuildPayablesTransaction into PostDocument, which gets a callback that builds
 * the transaction's payment record and adds it with AddPaymentRecord.
 */
#include "payables/payables_posting.h"

#include <string>

#include "common/cp874.h"
#include "payables/payables_build.h"
#include "payables/payables_files.h"

namespace qx::payables {

const subledger::PostingDescriptor& PayablesPosting() {
  // Built on the first call and then shared by every posting and payment call, so each caller sees
  // the same object at the same address.
  static const subledger::PostingDescriptor kPosting{
      .files = &Payables(),
      .document = &kDocument,
      .documents = kTransactions,
      .documents_table = &Apfile02(),
      .document_key = PayablesTransactionKey,
      .settlements = kPayments,
      .settlements_table = &Apfile04(),
      .settlement_key = PayablesPaymentKey,
      .accounts = kCreditors,
      .account_record_length = kCreditorRecordLength,
      .settlement_moves_latest = false,
  };
  return kPosting;
}

subledger::PostOutcome PostPayablesTransaction(const PayablesTransaction& t) {
  // The callback captures `t` by reference, so it is only valid while PostDocument is running.
  return subledger::PostDocument(PayablesPosting(), t,
                                 [&t] { return AddPaymentRecord(BuildPaymentRecord(t)); });
}

bool AddPaymentRecord(const PayablesPayment& q) {
  // Converted once on first use, then compared against the payment means loaded from each record.
  static const std::string kOtherMeans = common::Tis("อื่นๆ");
  // A payment that could not be stored returns here, before any totals are touched.
  if (!subledger::AddSettlementRecord(PayablesPosting(), q)) return false;
  // Payments of other kinds are stored but change no creditor totals.
  if (payment::kKind.Load(q) != kCheque) return true;
  // When settles is false, the paid amount is still passed, and AddSettlementTotals gets the flag
  // to tell the two cases apart.
  const bool settles =
      payment::kPaymentMeans.Load(q) != kOtherMeans && !payment::kBankOrDescription.Load(q).empty();
  subledger::AddSettlementTotals(PayablesPosting(), payment::kCreditorCode.Load(q),
                                 payment::kDocumentDate.Load(q), payment::kPaidAmount.Load(q),
                                 settles);
  return true;
}

bool PostPayablesRow(const csv::ImportGrid& grid, int r, subledger::PostingReport& report) {
  return report.Note(r, PostPayablesTransaction(BuildPayablesTransaction(grid, r)));
}

}  // namespace qx::payables
