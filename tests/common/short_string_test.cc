/*
 * Checks the length-prefixed string fields and the byte helpers used for fixed-layout records.
 * ShortString writes a length byte, the text cut to the capacity and zero padding into a byte
 * buffer at an offset. Read clamps the stored length to the capacity. ShortStringField holds an
 * offset and a capacity as a constexpr description with Store and Load. The byte-order and amount
 * tests check little-endian integers and ten-byte extended values.
 */
#include "common/short_string.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace qx::common {
namespace {

TEST(ShortStringTest, WritesLengthTextAndZeroes) {
  std::vector<uint8_t> record(12, 0xEE);
  ShortString("ABC").Write(record, 2, 6);
  // The field takes capacity + 1 bytes from the offset: length 3, then ABC, then three zeros. The
  // bytes outside it keep 0xEE.
  std::vector<uint8_t> expected = {0xEE, 0xEE, 3, 'A', 'B', 'C', 0, 0, 0, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(record, expected);
}

TEST(ShortStringTest, CutsLongTextToCapacity) {
  std::vector<uint8_t> record(5, 0xEE);
  ShortString("ABCDEF").Write(record, 0, 3);
  std::vector<uint8_t> expected = {3, 'A', 'B', 'C', 0xEE};
  EXPECT_EQ(record, expected);
  EXPECT_EQ(ShortString::Read(record, 0, 3).text(), "ABC");
}

TEST(ShortStringTest, ReadClampsStoredLengthToCapacity) {
  std::vector<uint8_t> record = {0xFF, 'x', 'y', 'z', 'q'};
  // A stored length of 0xFF is read as the capacity, 3. Length 0 reads as empty even though bytes
  // follow.
  EXPECT_EQ(ShortString::Read(record, 0, 3).text(), "xyz");
  record[0] = 0;
  EXPECT_EQ(ShortString::Read(record, 0, 3).text(), "");
}

TEST(ShortStringTest, KeepsEveryByteValue) {
  std::string text = {'\0', '\xA1', '\xFF'};
  std::vector<uint8_t> record(8);
  ShortString(text).Write(record, 1, 5);
  // NUL and high bytes count as text, so the length byte is 3 and all three come back.
  EXPECT_EQ(ShortString::Read(record, 1, 5).text(), text);
}

TEST(ShortStringTest, FieldDescribesItsPlace) {
  constexpr common::ShortStringField kCode{4, 10};
  // size() counts the length byte, so capacity 10 gives 11, and end() is offset + size = 15.
  static_assert(kCode.size() == 11 && kCode.end() == 15);
  std::vector<uint8_t> record(kCode.end(), 0);
  kCode.Store(record, "V0001");
  EXPECT_EQ(record[4], 5);
  EXPECT_EQ(kCode.Load(record), "V0001");
  kCode.Store(record, "");
  // Storing empty text zeroes the whole field, including any old bytes left after the length.
  EXPECT_EQ(record, std::vector<uint8_t>(kCode.end(), 0));
}

TEST(ShortStringDeathTest, FieldOutsideItsBufferStops) {
  std::vector<uint8_t> record(10);
  // Offset 5 plus size 6 runs past the 10-byte buffer. Offset 11 starts beyond it even with
  // capacity 0.
  EXPECT_DEATH(ShortString("A").Write(record, 5, 5), "does not fit");
  EXPECT_DEATH(ShortString::Read(record, 11, 0), "does not fit");
}

TEST(ByteOrderTest, IntegersAreLittleEndian) {
  uint8_t bytes[4];
  StoreLe32(bytes, 0x12345678);
  EXPECT_EQ(bytes[0], 0x78);
  EXPECT_EQ(bytes[3], 0x12);
  EXPECT_EQ(LoadLe32(bytes), 0x12345678);
  // -2 is stored in two's complement, so its top byte is 0xFF and it loads back signed.
  StoreLe32(bytes, -2);
  EXPECT_EQ(bytes[3], 0xFF);
  EXPECT_EQ(LoadLe32(bytes), -2);
  StoreLe16(bytes, 0xABCD);
  EXPECT_EQ(bytes[0], 0xCD);
  EXPECT_EQ(bytes[1], 0xAB);
  EXPECT_EQ(LoadLe16(bytes), 0xABCD);
}

TEST(AmountTest, TenBytesHoldTheExtendedValue) {
  // 1.0 in the x87 format: exponent 0x3FFF, explicit integer bit set.
  std::array<uint8_t, 12> bytes;
  bytes.fill(0xEE);
  StoreAmount(bytes.data(), 1.0L);
  // Bytes 10 and 11 keep 0xEE, so only kAmountSize bytes are written.
  std::array<uint8_t, 12> expected = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F, 0xEE, 0xEE};
  EXPECT_EQ(bytes, expected);
  for (long double value : {0.0L, -0.0L, 1234567.89L, -0.01L, 1e-4000L, 1e4000L}) {
    StoreAmount(bytes.data(), value);
    long double back = LoadAmount(bytes.data());
    // Comparing the bytes, not the values, tells -0.0 from 0.0 and checks the extremes of the
    // exponent range.
    EXPECT_EQ(std::memcmp(&back, &value, kAmountSize), 0) << value;
  }
  long double third = 1.0L / 3;
  StoreAmount(bytes.data(), third);
  EXPECT_EQ(LoadAmount(bytes.data()), third);  // all 64 bits of the mantissa kept
  // 1/3 cannot be held exactly in a double, so the round trip above proves more than double
  // precision.
  EXPECT_NE(static_cast<double>(third), third);
}

}  // namespace
}  // namespace qx::common
