#include "payables/payables_build.h"

#include "common/cp874.h"
#include "common/dates.h"
#include "common/numbers.h"
#include "csv/cell_readers.h"
#include "datafiles/data_access.h"

namespace qx::payables {

namespace {

namespace f = transaction;

void FillKindFields(const csv::ImportGrid& grid, int r, PayablesTransaction& t) {
  const uint8_t kind = f::kKind.Load(t);
  const std::string date = f::kDocumentDate.Load(t);
  f::kDueDate.Store(t, kind == kOnCredit ? common::DateKey(grid.Cell(column::kDueDate, r)) : date);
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

void FillAmounts(const csv::ImportGrid& grid, int r, PayablesTransaction& t) {
  const long double amount = csv::CellAmount(grid, column::kAmount, r);
  f::kAmount.Store(t, amount);
  f::kDiscountText.Store(t, grid.Cell(column::kDiscount, r));
  const long double net = common::SubtractAmountOrPercent(f::kDiscountText.Load(t), amount);
  f::kNetAmount.Store(t, net);
  f::kVatText.Store(t, grid.Cell(column::kVat, r));
  f::kCreditDays.Store(t, datafiles::CreditDaysByte(csv::CellInteger(grid, column::kCreditDays, r)));
  f::kFurtherAmount.Store(t, csv::CellAmount(grid, column::kFurtherAmount, r));
  const bool paid = f::kKind.Load(t) != kOnCredit;
  f::kSettledAmount.Store(t, paid ? common::AddAmountOrPercent(TransactionVatText(t), net) : 0);
}

}  // namespace

uint8_t PayablesKindOf(std::string_view kind_cell) {
  if (kind_cell.empty()) return kOnCredit;
  switch (kind_cell.front()) {
    case 'C':
      return kCash;
    case 'H':
      return kCheque;
    case 'X':
      return kOther;
    default:
      return kOnCredit;
  }
}

PayablesTransaction BuildPayablesTransaction(const csv::ImportGrid& grid, int r) {
  PayablesTransaction t{};
  const uint8_t kind = PayablesKindOf(grid.Cell(column::kKind, r));
  f::kKind.Store(t, kind);
  f::kCreditFlag.Store(t, kind == kOnCredit ? "1" : "0");
  f::kOrigin.Store(t, 3);
  f::kDocumentDate.Store(t, common::DateKey(grid.Cell(column::kDate, r)));
  f::kDocumentNumber.Store(t, grid.Cell(column::kDocumentNumber, r));
  f::kCreditorCode.Store(t, grid.Cell(column::kCreditor, r));
  f::kAccountCode.Store(t, grid.Cell(column::kAccount, r));
  f::kRemark.Store(t, grid.Cell(column::kRemark, r));
  f::kTaxSequenceNumber.Store(t, grid.Cell(column::kTaxSequenceNumber, r));
  f::kTaxDate.Store(t, common::DateKey(grid.Cell(column::kTaxDate, r)));
  FillKindFields(grid, r, t);
  FillAmounts(grid, r, t);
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
  q::kPaidAmount.Store(p, common::AddAmountOrPercent(TransactionVatText(t), f::kNetAmount.Load(t)));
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
    q::kPaymentDate.Store(p, date);
    q::kPaymentMeans.Store(p, kCashMeans);
  }
  return p;
}

std::string PayablesRowKey(const csv::ImportGrid& grid, int r) {
  std::string key = datafiles::PadText(grid.Cell(column::kCreditor, r), 10);
  key += datafiles::Cut(grid.Cell(column::kDocumentNumber, r), 30);
  return key;
}

}  // namespace qx::payables
