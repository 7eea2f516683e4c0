/*
 * Defines the six ISAM tables of the receivables set and builds the key texts of ARFILE02 and
 * ARFILE04 records. UncutTransactionKey joins views of a transaction's fields into the full key
 * text, and ReceivablesTransactionKey cuts that text to the ARFILE02 key length.
 * ReceivablesReceiptKey does the same for receipts, through the shared settlement key builder over
 * kReceiptFields. Each table definition is a function-local static built on its first call.
 */
#include "receivables/receivables_layout.h"

#include "datafiles/data_access.h"

namespace qx::receivables {

namespace {

using Span = std::span<const uint8_t>;

// Key 2 is the credit flag, the customer code padded to 10, then date and number. Key 5 is the
// same without the flag, key 3 is the number alone, and key 4 is the ARFILE03 link. Any other key
// number gives an empty text.
std::string UncutTransactionKey(Span t, int key_number) {
  namespace f = transaction;
  const std::string_view date = f::kDocumentDate.View(t);
  const std::string_view number = f::kDocumentNumber.View(t);
  // Built in one string, from views of the record's fields.
  std::string key;
  key.reserve(128);
  switch (key_number) {
    case 1:
      key.append(date).append(number);
      break;
    case 2:
      key.append(f::kCreditFlag.View(t));
      // Padding the customer code to 10 characters keeps the date and number at the same place in
      // the key, whatever the code's length.
      datafiles::AppendPadded(&key, f::kCustomerCode.View(t), 10);
      key.append(date).append(number);
      break;
    case 3:
      key.append(number);
      break;
    case 4:
      key.append(f::kArfile03Link.View(t));
      break;
    case 5:
      datafiles::AppendPadded(&key, f::kCustomerCode.View(t), 10);
      key.append(date).append(number);
      break;
    case 6:
      key.append(subledger::OpenFlag(kDocument.fields, t)).append(date).append(number);
      break;
    default:
      break;
  }
  return key;
}

}  // namespace

const TableDefinition& Arfile01() {
  static const TableDefinition kTable{"ARFILE01", kCustomerRecordLength, {{10, false}, {30, true}}};
  return kTable;
}

const TableDefinition& Arfile02() {
  // Each first number equals the sum of the field sizes the builder joins for that key. Key 1 is a
  // 6-character date plus a 30-character number, 36. Key 2 adds the flag and a 10-character code,
  // 47. Key 5 is 10 + 6 + 30, 46.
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
  // The key is built in full first and cut afterwards, so only the table definition decides its
  // length.
  return Arfile02().CutKey(UncutTransactionKey(t, key_number), key_number);
}

std::string ReceivablesReceiptKey(std::span<const uint8_t> p, int key_number) {
  return Arfile04().CutKey(subledger::UncutSettlementKey(kReceiptFields, p, key_number),
                          key_number);
}

}  // namespace qx::receivables
