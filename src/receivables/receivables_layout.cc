#include "receivables/receivables_layout.h"

#include "datafiles/data_access.h"

namespace qx::receivables {

namespace {

using Span = std::span<const uint8_t>;

std::string UncutTransactionKey(Span t, int key_number) {
  namespace f = transaction;
  const std::string date = f::kDocumentDate.Load(t);
  const std::string number = f::kDocumentNumber.Load(t);
  switch (key_number) {
    case 1:
      return date + number;
    case 2:
      return f::kCreditFlag.Load(t) + datafiles::PadText(f::kCustomerCode.Load(t), 10) + date +
             number;
    case 3:
      return number;
    case 4:
      return f::kArfile03Link.Load(t);
    case 5:
      return datafiles::PadText(f::kCustomerCode.Load(t), 10) + date + number;
    case 6:
      return subledger::OpenFlag(kDocument.fields, t) + date + number;
    default:
      return "";
  }
}

}  // namespace

const TableDefinition& Arfile01() {
  static const TableDefinition kTable{"ARFILE01", kCustomerRecordLength, {{10, false}, {30, true}}};
  return kTable;
}

const TableDefinition& Arfile02() {
  static const TableDefinition kTable{
      "ARFILE02",
      transaction::kLength,
      {{36, false}, {47, false}, {30, false}, {30, true}, {46, true}, {37, false}}};
  return kTable;
}

const TableDefinition& Arfile03() {
  static const TableDefinition kTable{
      "ARFILE03", 193, {{30, false}, {47, false}, {31, false}, {36, false}}};
  return kTable;
}

const TableDefinition& Arfile04() {
  static const TableDefinition kTable{
      "ARFILE04", receipt::kLength, {{67, true}, {46, true}, {42, true}, {46, true}, {66, true}}};
  return kTable;
}

const TableDefinition& Arfile05() {
  static const TableDefinition kTable{"ARFILE05", 155, {{30, true}, {36, true}}};
  return kTable;
}

const TableDefinition& Bifile01() {
  static const TableDefinition kTable{"BIFILE01", 1071, {{30, false}, {36, false}, {37, false}}};
  return kTable;
}

std::string ReceivablesTransactionKey(std::span<const uint8_t> t, int key_number) {
  return Arfile02().CutKey(UncutTransactionKey(t, key_number), key_number);
}

std::string ReceivablesReceiptKey(std::span<const uint8_t> p, int key_number) {
  return Arfile04().CutKey(subledger::UncutSettlementKey(kReceiptFields, p, key_number),
                          key_number);
}

}  // namespace qx::receivables
