#include "common/short_string.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qx::common {
namespace {

// A field that does not fit its buffer is a fault in a record layout, never a fault in the data;
// going on would read or write outside the record.
void CheckFits(size_t buffer_size, size_t offset, size_t capacity) {
  if (capacity <= 255 && offset <= buffer_size && capacity < buffer_size - offset) return;
  std::fprintf(stderr, "string[%zu] at %zu does not fit a buffer of %zu bytes\n", capacity, offset,
               buffer_size);
  std::abort();
}

}  // namespace

ShortString ShortString::Read(std::span<const uint8_t> buffer, size_t offset, size_t capacity) {
  return ShortString(ReadText(buffer, offset, capacity));
}

std::string ShortString::ReadText(std::span<const uint8_t> buffer, size_t offset,
                                  size_t capacity) {
  CheckFits(buffer.size(), offset, capacity);
  size_t length = std::min<size_t>(buffer[offset], capacity);
  const auto* text = reinterpret_cast<const char*>(buffer.data() + offset + 1);
  return std::string(text, length);
}

std::string_view ShortString::ReadView(std::span<const uint8_t> buffer, size_t offset,
                                       size_t capacity) {
  CheckFits(buffer.size(), offset, capacity);
  size_t length = std::min<size_t>(buffer[offset], capacity);
  return std::string_view(reinterpret_cast<const char*>(buffer.data() + offset + 1), length);
}

void ShortString::Write(std::span<uint8_t> buffer, size_t offset, size_t capacity) const {
  CheckFits(buffer.size(), offset, capacity);
  size_t length = std::min(text_.size(), capacity);
  uint8_t* field = buffer.data() + offset;
  field[0] = static_cast<uint8_t>(length);
  std::memcpy(field + 1, text_.data(), length);
  std::memset(field + 1 + length, 0, capacity - length);
}

long double LoadAmount(const uint8_t* p) {
  // The padding after the 10 value bytes is zeroed, so no byte of the result is left
  // uninitialised.
  uint8_t bytes[sizeof(long double)] = {};
  std::memcpy(bytes, p, kAmountSize);
  long double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

void StoreAmount(uint8_t* p, long double value) { std::memcpy(p, &value, kAmountSize); }

}  // namespace qx::common
