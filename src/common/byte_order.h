// Little-endian loads and stores of on-disk integers. Every multi-byte integer in the system's
// files (tables, index and dialog files, flat files) is little-endian; these helpers are the only
// place that knows it, so no unit shifts bytes by hand.
#ifndef QX_COMMON_BYTE_ORDER_H_
#define QX_COMMON_BYTE_ORDER_H_

#include <cstdint>

namespace qx::common {

// Reads a signed 32-bit little-endian integer from p[0..3].
inline int32_t LoadLe32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}

// Writes `value` to p[0..3], little-endian.
inline void StoreLe32(uint8_t* p, int32_t value) {
  auto bits = static_cast<uint32_t>(value);
  p[0] = static_cast<uint8_t>(bits);
  p[1] = static_cast<uint8_t>(bits >> 8);
  p[2] = static_cast<uint8_t>(bits >> 16);
  p[3] = static_cast<uint8_t>(bits >> 24);
}

// Reads an unsigned 16-bit little-endian integer from p[0..1].
inline uint16_t LoadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Writes `value` to p[0..1], little-endian.
inline void StoreLe16(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace qx::common

#endif  // QX_COMMON_BYTE_ORDER_H_
