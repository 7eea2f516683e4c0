// Code page 874 (Windows Thai), the single-byte character set of every text inside the system,
// and its conversion to and from UTF-8 at the edges (screen, console, clipboard).
//
//   0x00-0x7F  ASCII                        0xA0       U+00A0 no-break space
//   0x80       U+20AC euro sign             0xA1-0xDA  U+0E01-U+0E3A Thai
//   0x85       U+2026 ellipsis              0xDF-0xFB  U+0E3F-U+0E5B Thai
//   0x91-0x97  U+2018 U+2019 U+201C U+201D U+2022 U+2013 U+2014 (quotes, bullet, dashes)
//
// The 31 bytes the code page leaves without a character (0x81-0x84, 0x86-0x90, 0x98-0x9F,
// 0xDB-0xDE, 0xFC-0xFF) map to the private-use code points U+F700 + byte, so any byte string
// survives a round trip through UTF-8.
#ifndef QX_COMMON_CP874_H_
#define QX_COMMON_CP874_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qx::common {

// The Unicode code point of one code page 874 byte.
char32_t Cp874ToCodePoint(uint8_t byte);

// The code page 874 byte of a code point, or nullopt when the code page has no such character.
std::optional<uint8_t> CodePointToCp874(char32_t code_point);

// The UTF-8 form of a code page 874 text. Never fails.
std::string Cp874ToUtf8(std::string_view text);

// The code page 874 form of a UTF-8 text; nullopt when the UTF-8 is invalid or a character has
// no code page 874 form. A text is never converted in part.
std::optional<std::string> Utf8ToCp874(std::string_view utf8);

// A file-system path (UTF-8) as code page 874 text for a message: every character the code page
// has is kept, and each other character or invalid byte shows as "?". Messages are code page
// 874 throughout, so a path put into one as it stands would reach the screen garbled.
std::string PathForMessage(std::string_view path);

// The code page 874 form of one of the system's own texts written in UTF-8 in the source. The
// text must be convertible: a text that is not stops the program, as that is a fault in the
// program itself.
std::string Tis(std::string_view utf8);

}  // namespace qx::common

#endif  // QX_COMMON_CP874_H_
