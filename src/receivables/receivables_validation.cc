/*
 * Supplies the receivables settings of the shared row validation, plus the one check specific to
 * card rows. ReceivablesValidationDescriptor gathers the columns, tables, messages and test order
 * into a static descriptor. CardMessages is plugged in as own_checks and runs at the kOwnChecks
 * step of that order. Its text joins the row's other messages in the log line.
 */
#include "receivables/receivables_validation.h"

#include <cstdint>
#include <string_view>

#include "common/cp874.h"
#include "common/numbers.h"
#include "receivables/receivables_build.h"
#include "receivables/receivables_columns.h"
#include "receivables/receivables_files.h"
#include "receivables/receivables_layout.h"
#include "subledger/row_checks.h"

namespace qx::receivables {

namespace {

// The card expiry's year as characters 4-5 read it: the century of MM/YYYY, or the year of
// MM/YY; only 20 to 60 pass.
bool ExpiryYearFits(std::string_view expiry) {
  // For 12/2026, characters 4-5 are "20", which passes; for 12/1999 they are "19", which fails.
  // For 12/26 they are "26", which passes.
  const int32_t year = common::IntFromText(expiry.size() > 3 ? expiry.substr(3, 2) : "");
  return year >= 20 && year <= 60;
}

}  // namespace

std::string CardMessages(const csv::ImportGrid& grid, int r) {
  static const std::string kCardData = common::Tis("[ใส่ข้อมูลบัตรเครดิตไม่ครบ]");
  static const std::string kCardExpiry = common::Tis("วันที่หมดอายุบัตรเครดิตไม่ถูกต้อง (");
  static constexpr int kCardColumns[] = {column::kCardNumber, column::kCardDetail,
                                         column::kCardExpiry};
  // Rows of any other kind get no card message, so blank card columns there are allowed.
  if (subledger::KindLetter(grid.Cell(column::kKind, r)) != 'T') return "";
  std::string messages;
  // One missing-data message covers any number of the three card columns being empty.
  if (subledger::AnyEmpty(grid, r, kCardColumns)) messages += kCardData;
  const std::string_view expiry = grid.Cell(column::kCardExpiry, r);
  // An empty expiry is reported only by the missing-data message, not a second time by the year
  // test.
  if (!expiry.empty() && !ExpiryYearFits(expiry)) {
    messages += subledger::CellMessage(kCardExpiry, expiry);
  }
  return messages;
}

const subledger::ValidationDescriptor& ReceivablesValidationDescriptor() {
  using subledger::NumberCellKind;
  using subledger::RowTest;
  // Built once, on the first call, and shared by every later validation.
  static const subledger::ValidationDescriptor kValidation{
      .files = &Receivables(),
      .document = &kDocument,
      .columns = &column::kDocumentColumns,
      .first_open_period = info::kFirstOpenPeriod,
      .row_key = ReceivablesRowKey,
      .documents = kTransactions,
      .other_documents = kBilling,
      .parties = kCustomers,
      .party_message = "[รหัสลูกค้าไม่ถูกต้อง (",
      .date_columns = {column::kDate, column::kDueDate, column::kChequeDate, column::kPaymentDate},
      .cheque_letter = 'H',
      .cheque_columns = {column::kChequeBank, column::kChequeNumber, column::kChequeDate},
      .cheque_date_column = column::kChequeDate,
      .other_payment_letter = 'X',
      .other_payment_columns = {column::kPaymentDescription, column::kPaymentAccount,
                                column::kPaymentDate},
      .payment_account_column = column::kPaymentAccount,
      .payment_date_column = column::kPaymentDate,
      .payment_too_early = "[วันที่รับเงินไม่ถูกต้อง]",
      .payment_too_late = "[วันที่รับเงินเกินวันที่ใบกำกับ]",
      .number_columns = {{column::kCreditDays, NumberCellKind::kCreditDays},
                         {column::kAmount, NumberCellKind::kAmount},
                         {column::kFurtherAmount, NumberCellKind::kAmount}},
      .own_checks = CardMessages,
      // The customer is looked up after the duplicate test and the account after the date
      // format, unlike payables: the order of the messages in a log line follows the
      // receivables program of the suite.
      .order = {RowTest::kPeriod, RowTest::kKind, RowTest::kDuplicate, RowTest::kParty,
                RowTest::kDateFormat, RowTest::kAccount, RowTest::kCheque, RowTest::kOwnChecks,
                RowTest::kOtherPayment, RowTest::kNumbers},
  };
  return kValidation;
}

}  // namespace qx::receivables
