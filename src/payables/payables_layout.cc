/*
 * Defines the payables ISAM tables and builds their key texts from record bytes. Each builder
 * appends field views in the index's order into one string, and the table definition then cuts it
 * to that index's key length. Payment keys 6 and 7 are payables-specific; the other payment keys
 * come from the shared settlement keys.
 */
#include "payables/payables_layout.h"

#include "datafiles/data_access.h"

namespace qx::payables {

namespace {

using Span = std::span<const uint8_t>;

// The key texts are built in one string each, from views of the record's fields.
constexpr size_t kKeyReserve = 128;

std::string UncutTransactionKey(Span t, int key_number) {
  namespace f = transaction;
  const std::string_view date = f::kDocumentDate.View(t);
  const std::string_view number = f::kDocumentNumber.View(t);
  const std::string_view creditor = f::kCreditorCode.View(t);
  std::string key;
  key.reserve(kKeyReserve);
  switch (key_number) {
    // A six-byte date, the creditor padded to 10 and the number padded to 30 give 6 + 10 + 30 =
    // 46, the length of index 1.
    case 1:
      key.append(date);
      datafiles::AppendPadded(&key, creditor, 10);
      datafiles::AppendPadded(&key, number, 30);
      break;
    // The credit flag (1), creditor (10), date (6) and number (30) give 47, index 2's length.
    case 2:
      key.append(f::kCreditFlag.View(t));
      datafiles::AppendPadded(&key, creditor, 10);
      key.append(date).append(number);
      break;
    // The creditor (10) plus the number fits index 3's 40 bytes; this is the same text
    // PayablesRowKey compares.
    case 3:
      datafiles::AppendPadded(&key, creditor, 10);
      key.append(number);
      break;
    case 4:
      key.append(f::kApfile03Link.View(t));
      break;
    case 5:
      datafiles::AppendPadded(&key, creditor, 10);
      key.append(date).append(number);
      break;
    case 6:
      key.append(subledger::OpenFlag(kDocument.fields, t)).append(date);
      datafiles::AppendPadded(&key, creditor, 10);
      key.append(number);
      break;
    case 7: {
      const std::string_view tax_date = f::kTaxDate.View(t);
      // A record with no tax date falls back to the document date, which keeps the first six bytes
      // filled; 6 + 6 + 10 + 30 = 52.
      key.append(tax_date.empty() ? date : tax_date).append(date);
      datafiles::AppendPadded(&key, creditor, 10);
      key.append(number);
      break;
    }
    // Unknown key numbers give an empty text.
    default:
      break;
  }
  return key;
}

std::string UncutPaymentKey(Span q, int key_number) {
  namespace f = payment;
  std::string key;
  switch (key_number) {
    case 6: {
      key.reserve(kKeyReserve);
      const std::string_view date287 = f::kDate287.View(q);
      // As with transaction key 7, an empty date at 287 falls back to the payment date; 6 + 30 +
      // 10 + 30 = 76, index 6's length.
      key.append(date287.empty() ? f::kPaymentDate.View(q) : date287);
      datafiles::AppendPadded(&key, f::kText294.View(q), 30);
      datafiles::AppendPadded(&key, f::kCreditorCode.View(q), 10);
      key.append(f::kDocumentNumber.View(q));
      return key;
    }
    case 7:
      key.reserve(kKeyReserve);
      datafiles::AppendPadded(&key, f::kText294.View(q), 30);
      datafiles::AppendPadded(&key, f::kCreditorCode.View(q), 10);
      key.append(f::kDocumentNumber.View(q));
      return key;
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
  // Cutting uses APFILE02's own key lengths, so a longer uncut text, such as a long number on key
  // 1, is truncated to fit.
  return Apfile02().CutKey(UncutTransactionKey(t, key_number), key_number);
}

std::string PayablesPaymentKey(std::span<const uint8_t> q, int key_number) {
  return Apfile04().CutKey(UncutPaymentKey(q, key_number), key_number);
}

}  // namespace qx::payables
