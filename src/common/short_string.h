// The fixed-width fields of the record layouts: short strings, little-endian integers and
// amounts. Record layouts describe their fields with these, so no unit does offset arithmetic
// or byte shifting on its own.
//
// Short string, string[N] (N + 1 bytes):
//   OFFSET  SIZE  DESCRIPTION
//   0       1     length L of the text, 0..N (a larger value is read as N)
//   1       L     the text, code page 874
//   1 + L   N - L zero
//
// Amount (10 bytes): the 80-bit x87 extended-precision number, little-endian, as the first 10
// bytes of a long double in memory.
#ifndef QX_COMMON_SHORT_STRING_H_
#define QX_COMMON_SHORT_STRING_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "common/byte_order.h"

namespace qx::common {

static_assert(std::endian::native == std::endian::little, "the on-disk forms are little-endian");
static_assert(std::numeric_limits<long double>::digits == 64,
              "amounts need the 80-bit x87 extended format of long double");

inline constexpr size_t kAmountSize = 10;

// A short string: a code page 874 text of at most `capacity` bytes once stored.
class ShortString {
 public:
  ShortString() = default;
  explicit ShortString(std::string text) : text_(std::move(text)) {}

  // Reads the string[capacity] that starts at `offset` of `buffer`, which must hold its
  // capacity + 1 bytes. A stored length above `capacity` is read as `capacity`.
  static ShortString Read(std::span<const uint8_t> buffer, size_t offset, size_t capacity);
  // Read's text alone, without the ShortString around it.
  static std::string ReadText(std::span<const uint8_t> buffer, size_t offset, size_t capacity);
  // Read's text as a view into `buffer`, valid while the buffer is.
  static std::string_view ReadView(std::span<const uint8_t> buffer, size_t offset,
                                   size_t capacity);

  // Writes the text as string[capacity] at `offset` of `buffer`, which must hold capacity + 1
  // bytes there: cut to `capacity` bytes, the rest of the field zeroed. capacity <= 255.
  void Write(std::span<uint8_t> buffer, size_t offset, size_t capacity) const;

  // The text, as it was given or read.
  const std::string& text() const { return text_; }

  bool operator==(const ShortString&) const = default;

 private:
  std::string text_;
};

// A string[capacity] field at a fixed offset of a record: the record layouts' accessor.
struct ShortStringField {
  size_t offset;
  size_t capacity;

  // Bytes the field takes in the record: capacity + 1.
  constexpr size_t size() const { return capacity + 1; }
  // The first offset after the field.
  constexpr size_t end() const { return offset + size(); }
  // The field's text in `record`.
  std::string Load(std::span<const uint8_t> record) const {
    return ShortString::ReadText(record, offset, capacity);
  }
  // The field's text as a view into `record` (no copy: for building key texts).
  std::string_view View(std::span<const uint8_t> record) const {
    return ShortString::ReadView(record, offset, capacity);
  }
  // Stores `text` in the field of `record`, cut to the capacity.
  void Store(std::span<uint8_t> record, std::string_view text) const {
    ShortString(std::string(text)).Write(record, offset, capacity);
  }
};

// Reads the 10-byte amount at p[0..9].
long double LoadAmount(const uint8_t* p);

// Writes `value` as a 10-byte amount to p[0..9].
void StoreAmount(uint8_t* p, long double value);

}  // namespace qx::common

#endif  // QX_COMMON_SHORT_STRING_H_
