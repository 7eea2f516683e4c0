#include "common/cp874.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qx::common {
namespace {

std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

TEST(Cp874Test, EveryByteSurvivesTheRoundTrip) {
  std::string bytes = AllBytes();
  std::optional<std::string> back = Utf8ToCp874(Cp874ToUtf8(bytes));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, bytes);
}

TEST(Cp874Test, BytesMapToTheirCharacters) {
  struct Case {
    uint8_t byte;
    char32_t code_point;
  } cases[] = {
      {0x00, 0x0000}, {0x41, 0x0041}, {0x7F, 0x007F}, {0x80, 0x20AC}, {0x85, 0x2026},
      {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022},
      {0x96, 0x2013}, {0x97, 0x2014}, {0xA0, 0x00A0}, {0xA1, 0x0E01}, {0xDA, 0x0E3A},
      {0xDF, 0x0E3F}, {0xFB, 0x0E5B}, {0x81, 0xF781}, {0xDB, 0xF7DB}, {0xFF, 0xF7FF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp874ToCodePoint(c.byte), c.code_point) << int{c.byte};
    EXPECT_EQ(CodePointToCp874(c.code_point), c.byte) << int{c.byte};
  }
}

TEST(Cp874Test, ThirtyOneBytesAreUnassigned) {
  int unassigned = 0;
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    char32_t code_point = Cp874ToCodePoint(static_cast<uint8_t>(b));
    if (code_point >= 0xF700 && code_point <= 0xF7FF) ++unassigned;
    seen.insert(code_point);
  }
  EXPECT_EQ(unassigned, 31);
  EXPECT_EQ(seen.size(), 256u);
}

TEST(Cp874Test, ThaiTextConverts) {
  std::string thai = "\xE4\xC1\xE8\xBE\xBA";  // "ไม่พบ"
  EXPECT_EQ(Cp874ToUtf8(thai), "ไม่พบ");
  EXPECT_EQ(Utf8ToCp874("ไม่พบ APFILE01"), thai + " APFILE01");
  EXPECT_EQ(Tis("ไม่พบ"), thai);
  EXPECT_EQ(Utf8ToCp874(""), "");
}

TEST(Cp874Test, RefusesWhatHasNoCodePage874Form) {
  struct Case {
    const char* name;
    std::string utf8;
  } cases[] = {
      {"latin letter", "caf\u00E9"},
      {"unassigned Thai block point", "\u0E3B"},
      {"private use point of an assigned byte", "\uF780"},
      {"private use point below the stand-ins", "\uF700"},
      {"character beyond the BMP", "\U0001F600"},
      {"lone continuation byte", "a\x80"},
      {"truncated sequence", "\xE0\xB8"},
      {"overlong slash", "\xC0\xAF"},
      {"overlong three-byte", "\xE0\x80\xAF"},
      {"surrogate", "\xED\xA0\x80"},
      {"above U+10FFFF", "\xF4\x90\x80\x80"},
      {"invalid lead byte", "\xFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp874(c.utf8), std::nullopt) << c.name;
}

// A path in a message reads back as it was where the code page can hold it; any other
// character or byte becomes one "?", and the rest of the path is kept.
TEST(Cp874Test, PathsForMessagesKeepWhatTheCodePageHolds) {
  struct Case {
    std::string path;
    std::string shown;  // UTF-8, as the screen shows the message's path
  } cases[] = {
      {"/srv/acc/APINFO.DAT", "/srv/acc/APINFO.DAT"},
      {"/home/สมชาย/บริษัท 1/ข้อมูล.csv", "/home/สมชาย/บริษัท 1/ข้อมูล.csv"},
      {"/data/caf\u00E9/x", "/data/caf?/x"},
      {"/data/\U0001F600.csv", "/data/?.csv"},
      {"/bad\xFF\xE0\xB8/end", "/bad???/end"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp874ToUtf8(PathForMessage(c.path)), c.shown) << c.path;
}

TEST(Cp874DeathTest, TisStopsOnAnUnconvertibleLiteral) {
  EXPECT_DEATH(Tis("caf\u00E9"), "code page 874");
}

}  // namespace
}  // namespace qx::common
