/*
 * Finds where a name file's header ends and decides from that header whether its names belong to a
 * given dump. NameFileOwnerOf searches only the part that NamesBelowHeader leaves out, so a voice
 * name holding the check key cannot count as a mark, and compares what follows the key with a
 * fresh DumpFingerprint. No state is kept; the spans returned point into the caller's text.
 */
#include "library/name_file.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

namespace korvane {

namespace {

constexpr std::string_view kDashes = "-------------";
constexpr std::string_view kEquals = "=================";

bool StartsWith(std::span<const std::uint8_t> text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// The offset just after the line end that follows the first line at or after `from` that
// starts with `row`; nothing when there is no such line.
std::optional<std::size_t> EndOfLineStartingWith(std::span<const std::uint8_t> text,
                                                 std::size_t from, std::string_view row) {
    std::size_t line = from;
    while (line < text.size()) {
        const auto end = std::find(text.begin() + static_cast<std::ptrdiff_t>(line), text.end(),
                                   std::uint8_t{'\n'});
        // An unterminated last line ends at text.size(), so each pass moves forward and the loop
        // ends.
        const std::size_t next =
            end == text.end() ? text.size() : static_cast<std::size_t>(end - text.begin()) + 1;
        if (StartsWith(text.subspan(line), row))
            return next;
        line = next;
    }
    return std::nullopt;
}

std::span<const std::uint8_t> Header(std::span<const std::uint8_t> text) {
    // Relies on NamesBelowHeader giving a suffix of the text.
    return text.first(text.size() - NamesBelowHeader(text).size());
}

}  // namespace

std::string DumpFingerprint(std::span<const std::uint8_t> dump) {
    // 64-bit FNV-1a.
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const std::uint8_t byte : dump) {
        hash ^= byte;
        // The product wraps modulo 2^64; changing this arithmetic would make name files already
        // saved read as OtherDump.
        hash *= 0x100000001B3ULL;
    }
    char text[17];
    // Zero padding keeps the length at 16: a hash of 0x1F gives 000000000000001F.
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(hash));
    return text;
}

std::span<const std::uint8_t> NamesBelowHeader(std::span<const std::uint8_t> text) {
    if (const std::optional<std::size_t> end = EndOfLineStartingWith(text, 0, kEquals))
        return text.subspan(*end);
    if (!StartsWith(text, kDashes))
        return text;
    const std::size_t firstRow = EndOfLineStartingWith(text, 0, kDashes).value_or(0);
    // Searching from after the first row keeps it from matching twice; without a second row the
    // result is empty.
    return text.subspan(EndOfLineStartingWith(text, firstRow, kDashes).value_or(text.size()));
}

NameFileOwner NameFileOwnerOf(std::span<const std::uint8_t> text,
                              std::span<const std::uint8_t> dump) {
    const std::span<const std::uint8_t> header = Header(text);
    const auto key =
        std::search(header.begin(), header.end(), kDumpCheckKey.begin(), kDumpCheckKey.end(),
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    if (key == header.end())
        return NameFileOwner::Unmarked;
    const std::span<const std::uint8_t> value =
        header.subspan(static_cast<std::size_t>(key - header.begin()) + kDumpCheckKey.size());
    const std::string expected = DumpFingerprint(dump);
    // A 17th digit or lower-case hex letters give OtherDump. The size test comes before the
    // indexing because the header may end right after the digits.
    return StartsWith(value, expected) &&
                   (value.size() == expected.size() || value[expected.size()] == '\r' ||
                    value[expected.size()] == '\n')
               ? NameFileOwner::ThisDump
               : NameFileOwner::OtherDump;
}

}  // namespace korvane
