/*
 * Supplies the payables side of the shared row validation as a single static descriptor. It names
 * which files and tables are searched, which grid columns hold the dates, cheque fields,
 * other-payment fields and numbers, which texts are specific to payables, and the order the tests
 * run in. PayablesValidation hands this descriptor to RowValidation. No test runs in this file
 * itself; the descriptor only configures the shared code.
 */
#include "payables/payables_validation.h"

#include "payables/payables_build.h"
#include "payables/payables_columns.h"
#include "payables/payables_files.h"
#include "payables/payables_layout.h"

namespace qx::payables {

const subledger::ValidationDescriptor& PayablesValidationDescriptor() {
  using subledger::NumberCellKind;
  using subledger::RowTest;
  // Rows of kind 'H' must fill the cheque columns, and rows of kind 'X' must fill the
  // other-payment columns. Both amount columns are read with the same number kind. own_checks is
  // empty, so only the shared tests run. The order list sets the sequence in which those tests are
  // applied to a row, so reordering it reorders the messages.
  static const subledger::ValidationDescriptor kValidation{
      .files = &Payables(),
      .document = &kDocument,
      .columns = &column::kDocumentColumns,
      .first_open_period = info::kFirstOpenPeriod,
      .row_key = PayablesRowKey,
      .documents = kTransactions,
      .other_documents = kPurchaseOrders,
      .parties = kCreditors,
      .party_message = "[รหัสเจ้าหนี้ไม่ถูกต้อง (",
      .date_columns = {column::kDate, column::kDueDate, column::kChequeDate, column::kPaymentDate},
      .cheque_letter = 'H',
      .cheque_columns = {column::kChequeNumber, column::kChequeBank, column::kChequeDate},
      .cheque_date_column = column::kChequeDate,
      .other_payment_letter = 'X',
      .other_payment_columns = {column::kPaymentAccount, column::kPaymentDate},
      .payment_account_column = column::kPaymentAccount,
      .payment_date_column = column::kPaymentDate,
      .payment_too_early = "[วันที่จ่ายเงินไม่ถูกต้อง]",
      .payment_too_late = "[วันที่จ่ายเงินเกินวันที่ใบกำกับ]",
      .number_columns = {{column::kCreditDays, NumberCellKind::kCreditDays},
                         {column::kAmount, NumberCellKind::kAmount},
                         {column::kFurtherAmount, NumberCellKind::kAmount}},
      .own_checks = {},
      .order = {RowTest::kPeriod, RowTest::kKind, RowTest::kParty, RowTest::kDuplicate,
                RowTest::kAccount, RowTest::kDateFormat, RowTest::kCheque, RowTest::kOtherPayment,
                RowTest::kNumbers},
  };
  return kValidation;
}

}  // namespace qx::payables
