#include "receivables/receivables_posting.h"

#include <string>

#include "common/numbers.h"
#include "datafiles/data_access.h"
#include "receivables/receivables_build.h"
#include "receivables/receivables_files.h"
#include "subledger/posting_record.h"

namespace qx::receivables {

namespace {

using subledger::account_record::PeriodAmount;

void AddDocumentTotals(const ReceivablesTransaction& t, long double vat) {
  namespace f = transaction;
  const long double net = f::kNetAmount.Load(t);
  const uint8_t kind = f::kKind.Load(t);
  const std::string code = f::kCustomerCode.Load(t);
  const std::string date = f::kDocumentDate.Load(t);
  if (kind == kCash || kind == kOther) {
    const PeriodChange changes[] = {{PeriodAmount::kNet, net}, {PeriodAmount::kVat, vat}};
    AddToCustomerTotals(code, date, changes);
  } else {
    const PeriodChange changes[] = {
        {PeriodAmount::kOwed, net + vat}, {PeriodAmount::kNet, net}, {PeriodAmount::kVat, vat}};
    AddToCustomerTotals(code, date, changes);
  }
}

}  // namespace

PostOutcome PostReceivablesTransaction(const ReceivablesTransaction& t) {
  const long double vat = common::AmountOrPercentDifference(TransactionVatText(t), true,
                                                            transaction::kNetAmount.Load(t));
  const PostOutcome added = subledger::AddNewDocument(
      Receivables().Table(kTransactions), ReceivablesTransactionKey, Arfile02().KeyCount(), t);
  if (added != PostOutcome::kPosted) return added;
  // A row's changes are made in order and a failed one stops the row, so that what is on file
  // is always the first steps of the row: the pass that finishes this one does the rest.
  if (transaction::kKind.Load(t) != kInvoice && !AddReceiptRecord(BuildReceiptRecord(t))) {
    return PostOutcome::kIncomplete;
  }
  AddDocumentTotals(t, vat);
  datafiles::DataOk = true;
  return PostOutcome::kPosted;
}

bool AddReceiptRecord(const ReceivablesReceipt& p) {
  int32_t reference = 0;
  const isam::DataFileHandle receipts = Receivables().Table(kReceipts);
  const auto on_file = [&] {
    datafiles::FindDataKey(receipts, 2, &reference, ReceivablesReceiptKey(p, 2));
    return datafiles::DataOk;
  };
  if (subledger::BeginPostingStep({}, on_file)) {
    datafiles::AddDataRecord(receipts, ReceivablesReceiptKey, Arfile04().KeyCount(), &reference,
                             p);
    if (!datafiles::DataOk) return false;
  }
  const uint8_t kind = receipt::kKind.Load(p);
  if (kind != kCheque && kind != kCreditCard) return true;
  const long double received = receipt::kAmountReceived.Load(p);
  const PeriodChange changes[] = {{PeriodAmount::kOwed, -received},
                                  {PeriodAmount::kSettled, received}};
  AddToCustomerTotals(receipt::kCustomerCode.Load(p), receipt::kDocumentDate.Load(p), changes);
  return true;
}

void AddToCustomerTotals(std::string_view code, std::string_view date_key,
                         std::span<const PeriodChange> changes) {
  const std::string year_start = Receivables().YearStart();
  subledger::AddToAccountTotals({Receivables().Table(kCustomers), kCustomerRecordLength, year_start}, code,
                                date_key, changes, true);
}

bool PostReceivablesRow(const csv::ImportGrid& grid, int r, PostingReport& report) {
  return report.Note(r, PostReceivablesTransaction(BuildReceivablesTransaction(grid, r)));
}

}  // namespace qx::receivables
