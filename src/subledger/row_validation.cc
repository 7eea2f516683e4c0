/*
 * Runs a kind's row tests over one import grid and turns each row's failures into a log line. The
 * constructor caches what every row needs: the grid's key counts, the year start, the first open
 * period, the earliest payment key, and the kind's messages in code page 874. RowMessages walks
 * descriptor.order and joins what TestMessages returns. PrepareValidation wraps one RowValidation
 * per grid into the RowCheck that is called for each row.
 */
#include "subledger/row_validation.h"

#include <memory>

#include "common/cp874.h"
#include "common/dates.h"
#include "ledger/ledger_files.h"
#include "subledger/row_checks.h"

namespace qx::subledger {

namespace {

// The fixed messages, converted from UTF-8 once. Those ending in an open parenthesis are completed
// by CellMessage with the cell text and ")]".
struct Messages {
  std::string period = common::Tis("[วันที่บันทึกไม่ถูกต้องหรือไม่อยู่ในงวดบัญชี]");
  std::string kind = common::Tis("[รหัสรายการไม่ถูกต้อง (");
  std::string duplicate = common::Tis("[เลขที่ใบกำกับซ้ำกัน]");
  std::string account = common::Tis("[รหัสบัญชีไม่ถูกต้อง (");
  std::string date_format = common::Tis("[รูปแบบวันที่ไม่ถูกต้อง]");
  std::string cheque_data = common::Tis("[ใส่ข้อมูลเช็คไม่ครบ]");
  std::string cheque_date = common::Tis("[เช็คลงวันที่ไม่ถูกต้อง]");
  std::string other_data = common::Tis("[ใส่ข้อมูลอื่นๆ ไม่ครบ]");
  std::string other_account = common::Tis("[รหัสบัญชีอื่นๆ ไม่ถูกต้อง (");
};

const Messages& Text() {
  // Built on first use rather than at static initialisation, and only once.
  static const Messages kMessages;
  return kMessages;
}

}  // namespace

RowValidation::RowValidation(const ValidationDescriptor& descriptor, const csv::ImportGrid& grid)
    : descriptor_(descriptor),
      grid_(grid),
      row_keys_(grid.RowCount(), [&grid, key = descriptor.row_key](int r) { return key(grid, r); }),
      year_start_(descriptor.files->YearStart()),
      first_open_period_(descriptor.first_open_period.Load(descriptor.files->Info())),
      earliest_payment_key_(EarliestPaymentKey(year_start_)),
      party_message_(common::Tis(descriptor.party_message)),
      payment_too_early_(common::Tis(descriptor.payment_too_early)),
      payment_too_late_(common::Tis(descriptor.payment_too_late)) {}

std::string RowValidation::RowMessages(int r) const {
  std::string messages;
  // Each passing test returns an empty string, so only the failures are concatenated, in the
  // kind's order.
  for (RowTest test : descriptor_.order) messages += TestMessages(test, r);
  return messages;
}

std::string RowValidation::TestMessages(RowTest test, int r) const {
  const DocumentColumns& columns = *descriptor_.columns;
  switch (test) {
    case RowTest::kPeriod:
      return InOpenPeriod(year_start_, first_open_period_, grid_.Cell(columns.date, r))
                 ? ""
                 : Text().period;
    case RowTest::kKind: {
      const std::string_view cell = grid_.Cell(columns.kind, r);
      // The cell is quoted exactly as found, including when it is empty.
      return IsRowKind(*descriptor_.document, cell) ? "" : CellMessage(Text().kind, cell);
    }
    case RowTest::kParty: {
      const std::string_view cell = grid_.Cell(columns.party, r);
      return KeyOnFile(descriptor_.files->Table(descriptor_.parties), 1, cell)
                 ? ""
                 : CellMessage(party_message_, cell);
    }
    case RowTest::kDuplicate:
      return Duplicate(r) ? Text().duplicate : "";
    case RowTest::kAccount: {
      const std::string_view cell = grid_.Cell(columns.account, r);
      return ledger::AccountExists(cell) ? "" : CellMessage(Text().account, cell);
    }
    case RowTest::kDateFormat:
      return AnyInvalidDate(grid_, r, descriptor_.date_columns) ? Text().date_format : "";
    case RowTest::kCheque:
      return ChequeMessages(r);
    case RowTest::kOwnChecks:
      // A kind whose own_checks function is empty passes this test.
      return descriptor_.own_checks ? descriptor_.own_checks(grid_, r) : "";
    case RowTest::kOtherPayment:
      return OtherPaymentMessages(r);
    case RowTest::kNumbers:
      return NumberCellMessages(grid_, r, descriptor_.number_columns);
  }
  return "";
}

bool RowValidation::Duplicate(int r) const {
  const FileSet& files = *descriptor_.files;
  const std::string key = descriptor_.row_key(grid_, r);
  // The two stored-document lookups run first. In-file sharing needs a count of two, because the
  // row itself is one of the counted rows.
  return KeyOnFile(files.Table(descriptor_.documents), 3, key) ||
         KeyOnFile(files.Table(descriptor_.other_documents), 1, key) || row_keys_.SharedByRows(key);
}

std::string RowValidation::ChequeMessages(int r) const {
  // Rows of any other kind letter produce no cheque messages.
  if (KindLetter(grid_.Cell(descriptor_.columns->kind, r)) != descriptor_.cheque_letter) return "";
  std::string messages;
  if (AnyEmpty(grid_, r, descriptor_.cheque_columns)) messages += Text().cheque_data;
  if (DateTooEarly(grid_, r, descriptor_.cheque_date_column, earliest_payment_key_)) {
    messages += Text().cheque_date;
  }
  return messages;
}

std::string RowValidation::OtherPaymentMessages(int r) const {
  const DocumentColumns& columns = *descriptor_.columns;
  if (KindLetter(grid_.Cell(columns.kind, r)) != descriptor_.other_payment_letter) return "";
  std::string messages;
  const std::string_view account = grid_.Cell(descriptor_.payment_account_column, r);
  if (AnyEmpty(grid_, r, descriptor_.other_payment_columns)) messages += Text().other_data;
  // An empty account is reported only by the missing-data check, not also as an unknown account.
  if (!account.empty() && !ledger::AccountExists(account)) {
    messages += CellMessage(Text().other_account, account);
  }
  const std::string_view paid_on = grid_.Cell(descriptor_.payment_date_column, r);
  // At most one date message is given. The too-late case compares date keys, so a payment dated
  // after its document date is flagged.
  if (DateTooEarly(grid_, r, descriptor_.payment_date_column, earliest_payment_key_)) {
    messages += payment_too_early_;
  } else if (!paid_on.empty() &&
             common::DateKey(paid_on) > common::DateKey(grid_.Cell(columns.date, r))) {
    messages += payment_too_late_;
  }
  return messages;
}

void ValidateRow(const RowValidation& validation, int r, csv::ImportLog& log) {
  const std::string messages = validation.RowMessages(r);
  // A passing row writes nothing to the log.
  if (!messages.empty()) log.Write(csv::LogLine(validation.grid(), r, messages));
}

std::function<RowCheck(const csv::ImportGrid& grid)> PrepareValidation(
    const ValidationDescriptor& descriptor) {
  // The descriptor is captured by reference and must outlive the returned function and every
  // RowCheck it makes.
  return [&descriptor](const csv::ImportGrid& grid) -> RowCheck {
    // The RowValidation is shared by every copy of the RowCheck, so the key counts and cached
    // messages are built once per grid, not once per row.
    auto validation = std::make_shared<RowValidation>(descriptor, grid);
    return [validation](int r, csv::ImportLog& log) { ValidateRow(*validation, r, log); };
  };
}

}  // namespace qx::subledger
