/*
 * Converts between code page 874 bytes and Unicode. AssignedCharacter takes each byte from ASCII,
 * the punctuation table or the Thai runs; Cp874ToCodePoint sends the remaining bytes to
 * private-use code points, and CodePointToCp874 reverses both, so the mapping is one-to-one. The
 * string functions pair these with a UTF-8 encoder and a strict decoder: Utf8ToCp874 fails as a
 * whole, PathForMessage puts "?" for each failure, and Tis aborts.
 */
#include "common/cp874.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace qx::common {
namespace {

constexpr char32_t kUnassignedBase = 0xF700;

// The characters of 0x80-0xA0; 0 marks a byte the code page leaves unassigned.
constexpr std::array<char32_t, 0x21> kHighPunctuation = {
    0x20AC, 0,      0,      0,      0,      0x2026, 0,      0, 0, 0, 0, 0, 0, 0, 0, 0,      0,
    0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0, 0, 0, 0, 0, 0, 0, 0, 0x00A0,
};

// Thai bytes form two runs with 0xDB-0xDE between them, and within each run byte and code point
// are a fixed distance apart: 0xA1 gives U+0E01 and 0xDF gives U+0E3F.
bool IsThaiByte(uint8_t byte) {
  return (byte >= 0xA1 && byte <= 0xDA) || (byte >= 0xDF && byte <= 0xFB);
}

// The assigned character of a byte, or 0 when the byte has none.
char32_t AssignedCharacter(uint8_t byte) {
  if (byte < 0x80) return byte;
  if (byte <= 0xA0) return kHighPunctuation[byte - 0x80];
  if (IsThaiByte(byte)) return 0x0E01 + (byte - 0xA1);
  return 0;
}

// Writes one to three UTF-8 bytes; for example U+0E01 becomes E0 B8 81.
void AppendUtf8(char32_t code_point, std::string* out) {
  if (code_point < 0x80) {
    out->push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    // Every character of the code page, and every private-use stand-in, lies in the BMP.
    out->push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// Decodes the UTF-8 sequence at text[*pos], advancing *pos; nullopt for a malformed, overlong
// or surrogate sequence.
std::optional<char32_t> DecodeUtf8(std::string_view text, size_t* pos) {
  auto lead = static_cast<uint8_t>(text[*pos]);
  // The lead byte's high bits give the length; a continuation byte or 0xF8 and above as lead
  // yields 0, which is refused.
  size_t length = lead < 0x80           ? 1
                  : (lead >> 5) == 0x6  ? 2
                  : (lead >> 4) == 0xE  ? 3
                  : (lead >> 3) == 0x1E ? 4
                                        : 0;
  // *pos moves only on success, so a caller must step over a refused byte itself.
  if (length == 0 || *pos + length > text.size()) return std::nullopt;
  if (length == 1) return text[(*pos)++];
  // 0x7F >> length keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four.
  char32_t code_point = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    auto next = static_cast<uint8_t>(text[*pos + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code_point = (code_point << 6) | (next & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms such as C0 80, which decodes to 0, below the two-byte minimum 0x80.
  if (code_point < kSmallest[length] || code_point > 0x10FFFF) return std::nullopt;
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return std::nullopt;
  *pos += length;
  return code_point;
}

}  // namespace

char32_t Cp874ToCodePoint(uint8_t byte) {
  char32_t assigned = AssignedCharacter(byte);
  // Byte 0 is returned as itself because 0 is also AssignedCharacter's "none"; unassigned 0x81
  // gives U+F781.
  return assigned != 0 || byte == 0 ? assigned : kUnassignedBase + byte;
}

std::optional<uint8_t> CodePointToCp874(char32_t code_point) {
  if (code_point < 0x80) return static_cast<uint8_t>(code_point);
  if (code_point >= 0x0E01 && code_point <= 0x0E5B) {
    auto byte = static_cast<uint8_t>(code_point - 0x0E01 + 0xA1);
    // U+0E3B to U+0E3E land on 0xDB-0xDE, which have no character, and are refused.
    if (IsThaiByte(byte)) return byte;
    return std::nullopt;
  }
  // Only U+F780 to U+F7FF, and only for bytes without a character, so U+F7A1 cannot alias 0xA1.
  if (code_point > kUnassignedBase + 0x7F && code_point <= kUnassignedBase + 0xFF) {
    auto byte = static_cast<uint8_t>(code_point - kUnassignedBase);
    if (AssignedCharacter(byte) == 0) return byte;
    return std::nullopt;
  }
  // Linear search; the table's zero entries cannot match, as code point 0 has already returned
  // above.
  for (size_t i = 0; i < kHighPunctuation.size(); ++i) {
    if (kHighPunctuation[i] == code_point) return static_cast<uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

std::string Cp874ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) AppendUtf8(Cp874ToCodePoint(static_cast<uint8_t>(c)), &out);
  return out;
}

std::optional<std::string> Utf8ToCp874(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    std::optional<char32_t> code_point = DecodeUtf8(utf8, &pos);
    if (!code_point) return std::nullopt;
    std::optional<uint8_t> byte = CodePointToCp874(*code_point);
    if (!byte) return std::nullopt;
    out.push_back(static_cast<char>(*byte));
  }
  return out;
}

std::string PathForMessage(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  size_t pos = 0;
  while (pos < path.size()) {
    const std::optional<char32_t> code_point = DecodeUtf8(path, &pos);
    // A refused byte is skipped alone, so each byte of a broken sequence shows its own "?", while
    // a valid character without a code page 874 form shows one.
    if (!code_point) ++pos;
    const std::optional<uint8_t> byte = code_point ? CodePointToCp874(*code_point) : std::nullopt;
    out.push_back(byte ? static_cast<char>(*byte) : '?');
  }
  return out;
}

std::string Tis(std::string_view utf8) {
  std::optional<std::string> text = Utf8ToCp874(utf8);
  if (!text) {
    std::fprintf(stderr, "text without a code page 874 form: %.*s\n", static_cast<int>(utf8.size()),
                 utf8.data());
    std::abort();
  }
  return *std::move(text);
}

}  // namespace qx::common
