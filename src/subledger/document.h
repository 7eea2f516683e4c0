// The document of a subledger row as both kinds build it: the purchase document
// (PayablesTransaction) and the sales document (ReceivablesTransaction) keep their common fields
// at the same offsets and fill them from their rows in the same way; the other fields, the
// columns they come from and the row kind letters are each kind's own data.
//
// A row kind is the whole kind cell, one upper-case letter. Its stored document kind is read
// from the cell's first character; an empty cell or an unknown letter gives the document on
// credit, which the validation has refused by then.
#ifndef QX_SUBLEDGER_DOCUMENT_H_
#define QX_SUBLEDGER_DOCUMENT_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "csv/import_grid.h"
#include "datafiles/record_fields.h"

namespace qx::subledger {

// The fields of a transaction record that the shared code reads and writes.
struct DocumentFields {
  common::ShortStringField credit_flag;  // "1" on credit, "0" paid at once
  datafiles::ByteField origin;
  datafiles::ByteField kind;  // the stored document kind
  common::ShortStringField document_date;
  common::ShortStringField document_number;
  common::ShortStringField party_code;  // the creditor or the customer
  common::ShortStringField account_code;
  datafiles::AmountField amount;  // before discount
  common::ShortStringField discount_text;
  datafiles::AmountField net_amount;  // the amount less the discount
  common::ShortStringField vat_text;
  common::ShortStringField due_date;  // the due date on credit, else the document date
  common::ShortStringField remark;
  datafiles::AmountField settled_amount;
  datafiles::ByteField credit_days;
  datafiles::AmountField further_amount;
  datafiles::AmountField vat_override;
};

// A row kind letter and the document kind it stores.
struct RowKind {
  char letter;
  uint8_t stored;
};

// What a kind's documents are made of.
struct DocumentDescriptor {
  DocumentFields fields;
  std::span<const RowKind> row_kinds;  // the valid kind cells
  uint8_t on_credit;                   // the stored kinds the shared code tells apart
  uint8_t cash;
  uint8_t other;
  uint8_t origin;  // the origin byte of every imported document
};

// The CSV columns of the fields every document takes from its row.
struct DocumentColumns {
  int date;
  int kind;
  int document_number;
  int party;
  int account;
  int remark;
  int due_date;
  int amount;
  int discount;
  int vat;
  int credit_days;
  int further_amount;
};

// The fields of a settlement record (PayablesPayment, ReceivablesReceipt) that its keys 1 to 5
// are made of; both kinds build those keys alike.
struct SettlementFields {
  common::ShortStringField class_flag;  // "1" cheque (and card), "0" cash and other payments
  common::ShortStringField payment_date;
  common::ShortStringField document_number;
  common::ShortStringField party_code;
  common::ShortStringField reference;  // the text at offset 65: bank, description or number
  common::ShortStringField document_date;
  common::ShortStringField second_date;  // leads key 1 instead of the payment date, when set
};

// True when `cell` is one of the row kind letters, the whole cell.
bool IsRowKind(const DocumentDescriptor& document, std::string_view cell);

// The stored document kind of a kind cell, from its first character; on_credit for an empty
// cell or an unknown letter.
uint8_t StoredKindOf(const DocumentDescriptor& document, std::string_view kind_cell);

// The VAT text of transaction `t`: its VAT amount override written with 2 decimals when that is
// not 0, else its VAT text field.
std::string DocumentVatText(const DocumentFields& fields, std::span<const uint8_t> t);

// Net plus VAT of transaction `t`, the VAT rounded to 2 decimals: what settles the document.
long double DocumentDue(const DocumentFields& fields, std::span<const uint8_t> t);

// "1" while part of document `t` is unpaid (its settled amount differs from DocumentDue), else
// "0": the lead of the open-documents key.
std::string OpenFlag(const DocumentFields& fields, std::span<const uint8_t> t);

// The text of key `key_number` of settlement record `s` before it is cut to the key length:
//   1  class flag, key date, reference padded to 30, document number
//   2  party code padded to 10, payment date, document number
//   3  document date, payment date, reference
//   4  party code padded to 10, document date, document number
//   5  payment date, reference padded to 30, document number
// The key date is the second date of a cash or other settlement ("0") that has a reference and
// a second date, else the payment date. Empty for another key number.
std::string UncutSettlementKey(const SettlementFields& fields, std::span<const uint8_t> s,
                               int key_number);

// Fills the identity of row `r`'s document: kind, credit flag, origin, document date and
// number, party code, account code and remark. Throws common::ConversionError when the date
// cell is no date.
void FillDocumentIdentity(const DocumentDescriptor& document, const DocumentColumns& columns,
                          const csv::ImportGrid& grid, int r, std::span<uint8_t> t);

// Fills the due date of row `r`'s document, whose kind is filled: the due-date cell's key on
// credit, else the document date.
void FillDueDate(const DocumentDescriptor& document, const DocumentColumns& columns,
                 const csv::ImportGrid& grid, int r, std::span<uint8_t> t);

// Fills the amounts of row `r`'s document, whose kind is filled: amount, discount text, net
// amount, VAT text, credit days, further amount and, for a document paid at once, the settled
// amount (net plus VAT). Throws common::ConversionError when the amount, credit-days or
// further-amount cell does not convert.
void FillDocumentAmounts(const DocumentDescriptor& document, const DocumentColumns& columns,
                         const csv::ImportGrid& grid, int r, std::span<uint8_t> t);

}  // namespace qx::subledger

#endif  // QX_SUBLEDGER_DOCUMENT_H_
