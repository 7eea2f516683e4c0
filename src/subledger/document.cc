/*
 * Builds the common fields of a transaction record from one import row and reads derived values
 * back from such a record. FillDocumentIdentity has to run first, because FillDueDate and
 * FillDocumentAmounts read the stored kind it writes, and FillDueDate also copies its document
 * date. DocumentVatText, DocumentDue and OpenFlag read only the record, so they depend on the net
 * amount and VAT text that FillDocumentAmounts stored. UncutSettlementKey stands apart and builds
 * the key texts of a settlement record.
 */
#include "subledger/document.h"

#include "common/dates.h"
#include "common/numbers.h"
#include "csv/cell_readers.h"
#include "datafiles/data_access.h"

namespace qx::subledger {

bool IsRowKind(const DocumentDescriptor& document, std::string_view cell) {
  // Only a one-character cell passes, so "IX" is refused here even though StoredKindOf would read
  // its "I".
  if (cell.size() != 1) return false;
  for (const RowKind& kind : document.row_kinds) {
    if (kind.letter == cell.front()) return true;
  }
  return false;
}

uint8_t StoredKindOf(const DocumentDescriptor& document, std::string_view kind_cell) {
  if (kind_cell.empty()) return document.on_credit;
  for (const RowKind& kind : document.row_kinds) {
    if (kind.letter == kind_cell.front()) return kind.stored;
  }
  return document.on_credit;
}

std::string DocumentVatText(const DocumentFields& fields, std::span<const uint8_t> t) {
  const long double override_amount = fields.vat_override.Load(t);
  // An override of exactly 0 cannot be told from no override, so the VAT text is used then; an
  // override of 70.5 becomes "70.50".
  if (override_amount != 0) return common::FormatFixed(2, override_amount);
  return fields.vat_text.Load(t);
}

long double DocumentDue(const DocumentFields& fields, std::span<const uint8_t> t) {
  return common::AddAmountOrPercent(DocumentVatText(fields, t), fields.net_amount.Load(t));
}

std::string OpenFlag(const DocumentFields& fields, std::span<const uint8_t> t) {
  // The comparison is exact: a document due 107 with 0 settled gives "1", and only a settled
  // amount equal to DocumentDue to the last digit gives "0".
  return fields.settled_amount.Load(t) != DocumentDue(fields, t) ? "1" : "0";
}

std::string UncutSettlementKey(const SettlementFields& fields, std::span<const uint8_t> s,
                               int key_number) {
  const std::string_view paid_on = fields.payment_date.View(s);
  const std::string_view number = fields.document_number.View(s);
  const std::string_view reference = fields.reference.View(s);
  // Built in one string, from views of the record's fields.
  std::string key;
  key.reserve(128);
  switch (key_number) {
    case 1: {
      const std::string_view class_flag = fields.class_flag.View(s);
      const std::string_view second = fields.second_date.View(s);
      // A cheque row ("1") always keys by payment date; a "0" row falls back to the payment date
      // when its reference or second date is empty.
      const bool by_second = class_flag == "0" && !reference.empty() && !second.empty();
      key.append(class_flag).append(by_second ? second : paid_on);
      // Padding to 30 puts the document number at the same place in every key 1.
      datafiles::AppendPadded(&key, reference, 30);
      key.append(number);
      break;
    }
    case 2:
      datafiles::AppendPadded(&key, fields.party_code.View(s), 10);
      key.append(paid_on).append(number);
      break;
    case 3:
      key.append(fields.document_date.View(s)).append(paid_on).append(reference);
      break;
    case 4:
      datafiles::AppendPadded(&key, fields.party_code.View(s), 10);
      key.append(fields.document_date.View(s)).append(number);
      break;
    case 5:
      key.append(paid_on);
      datafiles::AppendPadded(&key, reference, 30);
      key.append(number);
      break;
    default:
      break;
  }
  return key;
}

void FillDocumentIdentity(const DocumentDescriptor& document, const DocumentColumns& columns,
                          const csv::ImportGrid& grid, int r, std::span<uint8_t> t) {
  const DocumentFields& f = document.fields;
  const uint8_t kind = StoredKindOf(document, grid.Cell(columns.kind, r));
  f.kind.Store(t, kind);
  // An unknown letter gives on_credit, so its document is flagged "1" like a credit one.
  f.credit_flag.Store(t, kind == document.on_credit ? "1" : "0");
  f.origin.Store(t, document.origin);
  f.document_date.Store(t, common::DateKey(grid.Cell(columns.date, r)));
  f.document_number.Store(t, grid.Cell(columns.document_number, r));
  f.party_code.Store(t, grid.Cell(columns.party, r));
  f.account_code.Store(t, grid.Cell(columns.account, r));
  f.remark.Store(t, grid.Cell(columns.remark, r));
}

void FillDueDate(const DocumentDescriptor& document, const DocumentColumns& columns,
                 const csv::ImportGrid& grid, int r, std::span<uint8_t> t) {
  const DocumentFields& f = document.fields;
  // Only a credit document reads the due-date cell; a paid one takes the document date already in
  // the record.
  f.due_date.Store(t, f.kind.Load(t) == document.on_credit
                          ? common::DateKey(grid.Cell(columns.due_date, r))
                          : f.document_date.Load(t));
}

void FillDocumentAmounts(const DocumentDescriptor& document, const DocumentColumns& columns,
                         const csv::ImportGrid& grid, int r, std::span<uint8_t> t) {
  const DocumentFields& f = document.fields;
  const long double amount = csv::CellAmount(grid, columns.amount, r);
  f.amount.Store(t, amount);
  f.discount_text.Store(t, grid.Cell(columns.discount, r));
  // The discount is read back from the record rather than the cell, so the net follows the text as
  // the field keeps it.
  const long double net = common::SubtractAmountOrPercent(f.discount_text.Load(t), amount);
  f.net_amount.Store(t, net);
  f.vat_text.Store(t, grid.Cell(columns.vat, r));
  f.credit_days.Store(t, datafiles::CreditDaysByte(csv::CellInteger(grid, columns.credit_days, r)));
  f.further_amount.Store(t, csv::CellAmount(grid, columns.further_amount, r));
  const bool paid = f.kind.Load(t) != document.on_credit;
  // Placed after the net and VAT text are stored, since DocumentDue reads them from `t`; a paid
  // document thus starts with OpenFlag "0", and a credit one with 0 settled.
  f.settled_amount.Store(t, paid ? DocumentDue(f, t) : 0);
}

}  // namespace qx::subledger
