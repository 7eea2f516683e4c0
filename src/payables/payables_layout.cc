#include "payables/payables_layout.h"

#include "datafiles/data_access.h"

namespace qx::payables {

namespace {

using Span = std::span<const uint8_t>;

std::string CreditorPart(Span record, const common::ShortStringField& field) {
  return datafiles::PadText(field.Load(record), 10);
}

std::string UncutTransactionKey(Span t, int key_number) {
  namespace f = transaction;
  const std::string date = f::kDocumentDate.Load(t);
  const std::string number = f::kDocumentNumber.Load(t);
  const std::string creditor = CreditorPart(t, f::kCreditorCode);
  switch (key_number) {
    case 1:
      return date + creditor + datafiles::PadText(number, 30);
    case 2:
      return f::kCreditFlag.Load(t) + creditor + date + number;
    case 3:
      return creditor + number;
    case 4:
      return f::kApfile03Link.Load(t);
    case 5:
      return creditor + date + number;
    case 6:
      return subledger::OpenFlag(kDocument.fields, t) + date + creditor + number;
    case 7: {
      const std::string tax_date = f::kTaxDate.Load(t);
      return (tax_date.empty() ? date : tax_date) + date + creditor + number;
    }
    default:
      return "";
  }
}

std::string UncutPaymentKey(Span q, int key_number) {
  namespace f = payment;
  const std::string paid_on = f::kPaymentDate.Load(q);
  const std::string number = f::kDocumentNumber.Load(q);
  const std::string creditor = CreditorPart(q, f::kCreditorCode);
  switch (key_number) {
    case 6: {
      const std::string date287 = f::kDate287.Load(q);
      return (date287.empty() ? paid_on : date287) + datafiles::PadText(f::kText294.Load(q), 30) +
             creditor + number;
    }
    case 7:
      return datafiles::PadText(f::kText294.Load(q), 30) + creditor + number;
    default:
      return subledger::UncutSettlementKey(kPaymentFields, q, key_number);
  }
}

}  // namespace

const datafiles::TableDefinition& Apfile01() {
  static const datafiles::TableDefinition kTable{
      "APFILE01", kCreditorRecordLength, {{10, false}, {30, true}}};
  return kTable;
}

const datafiles::TableDefinition& Apfile02() {
  static const datafiles::TableDefinition kTable{
      "APFILE02",
      transaction::kLength,
      {{46, false}, {47, false}, {40, true}, {30, true}, {46, true}, {47, false}, {52, false}}};
  return kTable;
}

const datafiles::TableDefinition& Apfile03() {
  static const datafiles::TableDefinition kTable{
      "APFILE03", 293, {{30, false}, {47, false}, {31, false}, {36, false}}};
  return kTable;
}

const datafiles::TableDefinition& Apfile04() {
  static const datafiles::TableDefinition kTable{
      "APFILE04",
      payment::kLength,
      {{67, true}, {46, true}, {42, true}, {46, true}, {66, true}, {76, true}, {70, true}}};
  return kTable;
}

const datafiles::TableDefinition& Apfile05() {
  static const datafiles::TableDefinition kTable{"APFILE05", 255, {{30, true}, {36, true}}};
  return kTable;
}

const datafiles::TableDefinition& Pofile01() {
  static const datafiles::TableDefinition kTable{
      "POFILE01", 566, {{40, false}, {46, false}, {47, false}}};
  return kTable;
}

std::string PayablesTransactionKey(std::span<const uint8_t> t, int key_number) {
  return Apfile02().CutKey(UncutTransactionKey(t, key_number), key_number);
}

std::string PayablesPaymentKey(std::span<const uint8_t> q, int key_number) {
  return Apfile04().CutKey(UncutPaymentKey(q, key_number), key_number);
}

}  // namespace qx::payables
