// The name file's header: where it ends, and the line that ties a name file to the dump saved
// with it. Older readers and other programs take that line as one more line of the header.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korvane {

// The header line that carries the dump's fingerprint, before the 16 hex digits.
inline constexpr std::string_view kDumpCheckKey = "  Dump Check : ";

// 16 upper-case hex digits that differ, but for chance, for any two different dumps.
std::string DumpFingerprint(std::span<const std::uint8_t> dump);

// The part of a name file's text below its header, where voice names are looked up: the
// header ends with the row of '=' under "Patches". A text without that row that starts with
// the header's row of dashes ends its header after the second row of dashes (a text with only
// one is all header); any other text has no header.
std::span<const std::uint8_t> NamesBelowHeader(std::span<const std::uint8_t> text);

enum class NameFileOwner {
    Unmarked,   // no dump check in its header: an older name file, or another program's
    ThisDump,   // saved with the dump at hand
    OtherDump,  // saved with another dump: its names are not this dump's
};
NameFileOwner NameFileOwnerOf(std::span<const std::uint8_t> text,
                              std::span<const std::uint8_t> dump);

}  // namespace korvane
