#include "receivables/receivables_validation.h"

#include <string_view>

#include "common/cp874.h"
#include "common/dates.h"
#include "common/numbers.h"
#include "ledger/ledger_files.h"
#include "receivables/receivables_build.h"
#include "receivables/receivables_columns.h"
#include "receivables/receivables_files.h"
#include "receivables/receivables_layout.h"
#include "subledger/number_cells.h"
#include "subledger/row_checks.h"

namespace qx::receivables {

namespace {

using subledger::AnyEmpty;
using subledger::AnyInvalidDate;
using subledger::CellMessage;
using subledger::DateTooEarly;
using subledger::KeyOnFile;

struct Messages {
  std::string period = common::Tis("[วันที่บันทึกไม่ถูกต้องหรือไม่อยู่ในงวดบัญชี]");
  std::string kind = common::Tis("[รหัสรายการไม่ถูกต้อง (");
  std::string duplicate = common::Tis("[เลขที่ใบกำกับซ้ำกัน]");
  std::string customer = common::Tis("[รหัสลูกค้าไม่ถูกต้อง (");
  std::string date_format = common::Tis("[รูปแบบวันที่ไม่ถูกต้อง]");
  std::string account = common::Tis("[รหัสบัญชีไม่ถูกต้อง (");
  std::string cheque_data = common::Tis("[ใส่ข้อมูลเช็คไม่ครบ]");
  std::string cheque_date = common::Tis("[เช็คลงวันที่ไม่ถูกต้อง]");
  std::string card_data = common::Tis("[ใส่ข้อมูลบัตรเครดิตไม่ครบ]");
  std::string card_expiry = common::Tis("วันที่หมดอายุบัตรเครดิตไม่ถูกต้อง (");
  std::string other_data = common::Tis("[ใส่ข้อมูลอื่นๆ ไม่ครบ]");
  std::string other_account = common::Tis("[รหัสบัญชีอื่นๆ ไม่ถูกต้อง (");
  std::string payment_too_early = common::Tis("[วันที่รับเงินไม่ถูกต้อง]");
  std::string payment_too_late = common::Tis("[วันที่รับเงินเกินวันที่ใบกำกับ]");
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
  return cell == "I" || cell == "C" || cell == "H" || cell == "T" || cell == "X";
}

// The card expiry's year as characters 4-5 read it: the century of MM/YYYY, or the year of
// MM/YY; only 20 to 60 pass.
bool ExpiryYearFits(std::string_view expiry) {
  const int32_t year = common::IntFromText(expiry.size() > 3 ? expiry.substr(3, 2) : "");
  return year >= 20 && year <= 60;
}

}  // namespace

ReceivablesValidation::ReceivablesValidation(const csv::ImportGrid& grid)
    : grid_(grid),
      row_keys_(grid.RowCount(), [&grid](int r) { return ReceivablesRowKey(grid, r); }),
      year_start_(Receivables().YearStart()),
      first_open_period_(info::kFirstOpenPeriod.Load(Receivables().Info())),
      earliest_payment_key_(subledger::EarliestPaymentKey(year_start_)) {}

std::string ReceivablesValidation::DocumentMessages(int r) const {
  const subledger::FileSet& files = Receivables();
  std::string messages;
  if (!subledger::InOpenPeriod(year_start_, first_open_period_, grid_.Cell(column::kDate, r))) {
    messages += Text().period;
  }
  if (!IsKind(grid_.Cell(column::kKind, r))) messages += CellMessage(Text().kind, grid_.Cell(column::kKind, r));
  const std::string key = ReceivablesRowKey(grid_, r);
  if (KeyOnFile(files.Table(kTransactions), 3, key) || KeyOnFile(files.Table(kBilling), 1, key) ||
      row_keys_.SharedByRows(key)) {
    messages += Text().duplicate;
  }
  if (!KeyOnFile(files.Table(kCustomers), 1, grid_.Cell(column::kCustomer, r))) {
    messages += CellMessage(Text().customer, grid_.Cell(column::kCustomer, r));
  }
  if (AnyInvalidDate(grid_, r, {column::kDate, column::kDueDate, column::kChequeDate, column::kPaymentDate})) messages += Text().date_format;
  if (!ledger::AccountExists(grid_.Cell(column::kAccount, r))) {
    messages += CellMessage(Text().account, grid_.Cell(column::kAccount, r));
  }
  return messages;
}

std::string ReceivablesValidation::ChequeAndCardMessages(int r) const {
  const char kind = subledger::KindLetter(grid_.Cell(column::kKind, r));
  std::string messages;
  if (kind == 'H') {
    if (AnyEmpty(grid_, r, {column::kChequeBank, column::kChequeNumber, column::kChequeDate})) messages += Text().cheque_data;
    if (DateTooEarly(grid_, r, 14, earliest_payment_key_)) messages += Text().cheque_date;
  } else if (kind == 'T') {
    if (AnyEmpty(grid_, r, {column::kCardNumber, column::kCardDetail, column::kCardExpiry})) messages += Text().card_data;
    const std::string_view expiry = grid_.Cell(column::kCardExpiry, r);
    if (!expiry.empty() && !ExpiryYearFits(expiry)) {
      messages += CellMessage(Text().card_expiry, expiry);
    }
  }
  return messages;
}

std::string ReceivablesValidation::OtherPaymentMessages(int r) const {
  if (subledger::KindLetter(grid_.Cell(column::kKind, r)) != 'X') return "";
  std::string messages;
  const std::string_view account = grid_.Cell(column::kPaymentAccount, r);
  if (AnyEmpty(grid_, r, {column::kPaymentDescription, column::kPaymentAccount, column::kPaymentDate})) messages += Text().other_data;
  if (!account.empty() && !ledger::AccountExists(account)) {
    messages += CellMessage(Text().other_account, account);
  }
  if (DateTooEarly(grid_, r, 20, earliest_payment_key_)) {
    messages += Text().payment_too_early;
  } else if (!grid_.Cell(column::kPaymentDate, r).empty() &&
             common::DateKey(grid_.Cell(column::kPaymentDate, r)) > common::DateKey(grid_.Cell(column::kDate, r))) {
    messages += Text().payment_too_late;
  }
  return messages;
}

std::string ReceivablesValidation::RowMessages(int r) const {
  return DocumentMessages(r) + ChequeAndCardMessages(r) + OtherPaymentMessages(r) +
         subledger::NumberCellMessages(grid_, r, kNumberColumns);
}

void ValidateReceivablesRow(const ReceivablesValidation& validation, int r, csv::ImportLog& log) {
  const std::string messages = validation.RowMessages(r);
  if (!messages.empty()) log.Write(csv::LogLine(validation.grid(), r, messages));
}

}  // namespace qx::receivables
