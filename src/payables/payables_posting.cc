#include "payables/payables_posting.h"

#include <string>

#include "common/cp874.h"
#include "common/numbers.h"
#include "datafiles/data_access.h"
#include "payables/payables_build.h"
#include "payables/payables_files.h"
#include "subledger/posting_record.h"

namespace qx::payables {

namespace {

using subledger::account_record::PeriodAmount;

void AddDocumentTotals(const PayablesTransaction& t, long double vat) {
  namespace f = transaction;
  const long double net = f::kNetAmount.Load(t);
  const uint8_t kind = f::kKind.Load(t);
  const std::string code = f::kCreditorCode.Load(t);
  const std::string date = f::kDocumentDate.Load(t);
  if (kind == kCash || kind == kOther) {
    const subledger::PeriodChange changes[] = {{PeriodAmount::kNet, net},
                                               {PeriodAmount::kVat, vat}};
    AddToCreditorTotals(code, date, changes, true);
  } else {
    const subledger::PeriodChange changes[] = {
        {PeriodAmount::kOwed, net + vat}, {PeriodAmount::kNet, net}, {PeriodAmount::kVat, vat}};
    AddToCreditorTotals(code, date, changes, true);
  }
}

}  // namespace

subledger::PostOutcome PostPayablesTransaction(const PayablesTransaction& t) {
  const long double vat = common::AmountOrPercentDifference(TransactionVatText(t), true,
                                                            transaction::kNetAmount.Load(t));
  const subledger::PostOutcome added = subledger::AddNewDocument(
      Payables().Table(kTransactions), PayablesTransactionKey, Apfile02().KeyCount(), t);
  if (added != subledger::PostOutcome::kPosted) return added;
  // A row's changes are made in order and a failed one stops the row, so that what is on file
  // is always the first steps of the row: the pass that finishes this one does the rest.
  if (transaction::kKind.Load(t) != kOnCredit && !AddPaymentRecord(BuildPaymentRecord(t))) {
    return subledger::PostOutcome::kIncomplete;
  }
  AddDocumentTotals(t, vat);
  datafiles::DataOk = true;
  return subledger::PostOutcome::kPosted;
}

bool AddPaymentRecord(const PayablesPayment& q) {
  static const std::string kOtherMeans = common::Tis("อื่นๆ");
  int32_t reference = 0;
  const isam::DataFileHandle payments = Payables().Table(kPayments);
  const auto on_file = [&] {
    datafiles::FindDataKey(payments, 2, &reference, PayablesPaymentKey(q, 2));
    return datafiles::DataOk;
  };
  if (subledger::BeginPostingStep({}, on_file)) {
    datafiles::AddDataRecord(payments, PayablesPaymentKey, Apfile04().KeyCount(), &reference, q);
    if (!datafiles::DataOk) return false;
  }
  if (payment::kKind.Load(q) != kCheque) return true;
  const long double paid = payment::kPaidAmount.Load(q);
  const std::string code = payment::kCreditorCode.Load(q);
  const std::string date = payment::kDocumentDate.Load(q);
  if (payment::kPaymentMeans.Load(q) != kOtherMeans &&
      !payment::kBankOrDescription.Load(q).empty()) {
    const subledger::PeriodChange changes[] = {{PeriodAmount::kOwed, -paid},
                                               {PeriodAmount::kSettled, paid}};
    AddToCreditorTotals(code, date, changes, false);
  } else {
    const subledger::PeriodChange changes[] = {{PeriodAmount::kOwed, -paid}};
    AddToCreditorTotals(code, date, changes, false);
  }
  return true;
}

void AddToCreditorTotals(std::string_view code, std::string_view date_key,
                         std::span<const subledger::PeriodChange> changes, bool move_latest) {
  const std::string year_start = Payables().YearStart();
  subledger::AddToAccountTotals({Payables().Table(kCreditors), kCreditorRecordLength, year_start}, code,
                                date_key, changes, move_latest);
}

bool PostPayablesRow(const csv::ImportGrid& grid, int r, subledger::PostingReport& report) {
  return report.Note(r, PostPayablesTransaction(BuildPayablesTransaction(grid, r)));
}

}  // namespace qx::payables
