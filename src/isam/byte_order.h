// Little-endian loads and stores of the engine's on-disk integers. Every multi-byte integer in
// the data, index and dialog files is little-endian; these helpers are the only place that
// knows it, so no unit shifts bytes by hand.
#ifndef QX_ISAM_BYTE_ORDER_H_
#define QX_ISAM_BYTE_ORDER_H_

#include <cstdint>

namespace qx::isam {

// Reads an unsigned 16-bit value from p[0..1].
inline uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Reads a signed 32-bit value from p[0..3].
inline int32_t Load32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}

// Writes v into p[0..1].
inline void Store16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Writes v into p[0..3].
inline void Store32(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}

}  // namespace qx::isam

#endif  // QX_ISAM_BYTE_ORDER_H_
