// Small text helpers shared by every part: printf-style formatting into UTF-8 strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korvane {

// printf-style formatting into a std::string (all program text is UTF-8 internally).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// True for a byte that continues a multi-byte UTF-8 character.
inline bool IsUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The number of characters of UTF-8 text: every byte that does not continue a character.
std::size_t Utf8CharacterCount(std::string_view text);

// The first `count` characters of UTF-8 text (all of it when shorter); a multi-byte
// character is never split.
std::string_view Utf8Prefix(std::string_view text, std::size_t count);

// Each byte as two lowercase hexadecimal digits, in order: {0x0f, 0xa0} gives "0fa0".
std::string LowerHex(std::span<const std::uint8_t> bytes);

// UTF-8 text as a list shows it: each control character (below U+0020, as a voice name byte
// may be) becomes its control picture (U+2400 + n), which fonts draw, where the character
// itself would show as nothing or an empty box. Everything else is left as it is.
std::string WithVisibleControlCharacters(std::string_view text);

}  // namespace korvane
