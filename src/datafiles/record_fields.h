// The field accessors of the subledger record layouts (payables and receivables): a byte, an
// amount or a short string at a fixed offset of a record. The layouts list their fields once,
// as constants of these types, so no routine does offset arithmetic of its own.
#ifndef QX_DATAFILES_RECORD_FIELDS_H_
#define QX_DATAFILES_RECORD_FIELDS_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/byte_order.h"
#include "common/short_string.h"

namespace qx::datafiles {

using common::ShortStringField;

// A one-byte field.
struct ByteField {
  size_t offset;

  // The byte in `record`.
  uint8_t Load(std::span<const uint8_t> record) const { return record[offset]; }
  // Stores `value` in `record`.
  void Store(std::span<uint8_t> record, uint8_t value) const { record[offset] = value; }
};

// A 16-bit little-endian whole number.
struct Uint16Field {
  size_t offset;

  // The number in `record`.
  uint16_t Load(std::span<const uint8_t> record) const {
    return common::LoadLe16(record.data() + offset);
  }
  // Stores `value` in `record`.
  void Store(std::span<uint8_t> record, uint16_t value) const {
    common::StoreLe16(record.data() + offset, value);
  }
};

// A 10-byte extended-precision amount.
struct AmountField {
  size_t offset;

  // The amount in `record`.
  long double Load(std::span<const uint8_t> record) const {
    return common::LoadAmount(record.data() + offset);
  }
  // Stores `value` in `record`.
  void Store(std::span<uint8_t> record, long double value) const {
    common::StoreAmount(record.data() + offset, value);
  }
};

// The first `length` bytes of `text` (all of it when shorter): a cell cut to its field width or a
// key cut to its index's key length.
inline std::string_view Cut(std::string_view text, size_t length) { return text.substr(0, length); }

// The credit-days byte of a whole number of days: -151 to -2 are stored as 1, any other value
// as its low 8 bits (256 as 0, -1 as 255).
inline uint8_t CreditDaysByte(int32_t days) {
  if (days >= -151 && days <= -2) return 1;
  return static_cast<uint8_t>(static_cast<uint32_t>(days) & 0xFF);
}

}  // namespace qx::datafiles

#endif  // QX_DATAFILES_RECORD_FIELDS_H_
