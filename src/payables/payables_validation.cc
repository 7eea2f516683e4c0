#include "payables/payables_validation.h"

#include <string_view>

#include "common/cp874.h"
#include "common/dates.h"
#include "common/numbers.h"
#include "datafiles/data_access.h"
#include "ledger/ledger_files.h"
#include "payables/payables_build.h"
#include "payables/payables_columns.h"
#include "payables/payables_files.h"
#include "payables/payables_layout.h"
#include "subledger/number_cells.h"
#include "subledger/row_checks.h"

namespace qx::payables {

namespace {

struct Messages {
  std::string period = common::Tis("[วันที่บันทึกไม่ถูกต้องหรือไม่อยู่ในงวดบัญชี]");
  std::string kind = common::Tis("[รหัสรายการไม่ถูกต้อง (");
  std::string creditor = common::Tis("[รหัสเจ้าหนี้ไม่ถูกต้อง (");
  std::string duplicate = common::Tis("[เลขที่ใบกำกับซ้ำกัน]");
  std::string account = common::Tis("[รหัสบัญชีไม่ถูกต้อง (");
  std::string date_format = common::Tis("[รูปแบบวันที่ไม่ถูกต้อง]");
  std::string cheque_data = common::Tis("[ใส่ข้อมูลเช็คไม่ครบ]");
  std::string cheque_date = common::Tis("[เช็คลงวันที่ไม่ถูกต้อง]");
  std::string other_data = common::Tis("[ใส่ข้อมูลอื่นๆ ไม่ครบ]");
  std::string other_account = common::Tis("[รหัสบัญชีอื่นๆ ไม่ถูกต้อง (");
  std::string payment_too_early = common::Tis("[วันที่จ่ายเงินไม่ถูกต้อง]");
  std::string payment_too_late = common::Tis("[วันที่จ่ายเงินเกินวันที่ใบกำกับ]");
};

const Messages& Text() {
  static const Messages kMessages;
  return kMessages;
}

constexpr subledger::NumberColumn kNumberColumns[] = {
    {column::kCreditDays, subledger::NumberCellKind::kCreditDays},
    {column::kAmount, subledger::NumberCellKind::kAmount},
    {column::kFurtherAmount, subledger::NumberCellKind::kAmount},
};

bool IsKind(std::string_view cell) {
  return cell == "A" || cell == "C" || cell == "H" || cell == "X";
}

}  // namespace

PayablesValidation::PayablesValidation(const csv::ImportGrid& grid)
    : grid_(grid),
      row_keys_(grid.RowCount(), [&grid](int r) { return PayablesRowKey(grid, r); }),
      year_start_(Payables().YearStart()),
      first_open_period_(info::kFirstOpenPeriod.Load(Payables().Info())),
      earliest_payment_key_(subledger::EarliestPaymentKey(year_start_)) {}

std::string PayablesValidation::PeriodAndKindMessages(int r) const {
  std::string messages;
  if (!subledger::InOpenPeriod(year_start_, first_open_period_, grid_.Cell(column::kDate, r)))
    messages += Text().period;
  if (!IsKind(grid_.Cell(column::kKind, r))) messages += subledger::CellMessage(Text().kind, grid_.Cell(column::kKind, r));
  return messages;
}

std::string PayablesValidation::FileMessages(int r) const {
  const subledger::FileSet& files = Payables();
  std::string messages;
  if (!subledger::KeyOnFile(files.Table(kCreditors), 1, grid_.Cell(column::kCreditor, r))) {
    messages += subledger::CellMessage(Text().creditor, grid_.Cell(column::kCreditor, r));
  }
  const std::string key = PayablesRowKey(grid_, r);
  if (subledger::KeyOnFile(files.Table(kTransactions), 3, key) ||
      subledger::KeyOnFile(files.Table(kPurchaseOrders), 1, key) || row_keys_.SharedByRows(key)) {
    messages += Text().duplicate;
  }
  if (!ledger::AccountExists(grid_.Cell(column::kAccount, r))) {
    messages += subledger::CellMessage(Text().account, grid_.Cell(column::kAccount, r));
  }
  if (subledger::AnyInvalidDate(grid_, r, {column::kDate, column::kDueDate, column::kChequeDate, column::kPaymentDate})) messages += Text().date_format;
  return messages;
}

std::string PayablesValidation::PaymentMessages(int r) const {
  const char kind = subledger::KindLetter(grid_.Cell(column::kKind, r));
  std::string messages;
  if (kind == 'H') {
    if (subledger::AnyEmpty(grid_, r, {column::kChequeNumber, column::kChequeBank, column::kChequeDate})) messages += Text().cheque_data;
    if (subledger::DateTooEarly(grid_, r, 15, earliest_payment_key_))
      messages += Text().cheque_date;
  } else if (kind == 'X') {
    const std::string_view account = grid_.Cell(column::kPaymentAccount, r);
    if (subledger::AnyEmpty(grid_, r, {column::kPaymentAccount, column::kPaymentDate})) messages += Text().other_data;
    if (!account.empty() && !ledger::AccountExists(account)) {
      messages += subledger::CellMessage(Text().other_account, account);
    }
    if (subledger::DateTooEarly(grid_, r, 18, earliest_payment_key_)) {
      messages += Text().payment_too_early;
    } else if (!grid_.Cell(column::kPaymentDate, r).empty() &&
               common::DateKey(grid_.Cell(column::kPaymentDate, r)) > common::DateKey(grid_.Cell(column::kDate, r))) {
      messages += Text().payment_too_late;
    }
  }
  return messages;
}

std::string PayablesValidation::RowMessages(int r) const {
  return PeriodAndKindMessages(r) + FileMessages(r) + PaymentMessages(r) +
         subledger::NumberCellMessages(grid_, r, kNumberColumns);
}

void ValidatePayablesRow(const PayablesValidation& validation, int r, csv::ImportLog& log) {
  const std::string messages = validation.RowMessages(r);
  if (!messages.empty()) log.Write(csv::LogLine(validation.grid(), r, messages));
}

}  // namespace qx::payables
