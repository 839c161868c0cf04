#include "library/entry_label.h"

#include <algorithm>
#include <array>

#include "app/output/text.h"
#include "files/file_system.h"
#include "library/patch_list.h"

namespace korvane {

namespace {

inline constexpr std::size_t kMaxParsedNameCharacters = 63;

// Windows-1252 for bytes 0x80..0x9F. The five bytes it leaves unassigned stay the C1
// control of the same value; 0xA0..0xFF coincide with Latin-1 and need no table.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

void AppendUtf8(std::string& text, char32_t c) {
    if (c < 0x80) {
        text.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (c >> 6)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        // Every character of the table lies in the Basic Multilingual Plane.
        text.push_back(static_cast<char>(0xE0 | (c >> 12)));
        text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::string EntryLabel(int entryNumber, std::string_view name) {
    std::string label = Format("[%03d] ", entryNumber);
    label.append(name);
    return label;
}

std::string NameBytesToLabelText(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        if (byte == 0)
            break;
        if (byte >= 0x80 && byte < 0xA0) {
            AppendUtf8(text, kCp1252High[byte - 0x80]);
        } else {
            AppendUtf8(text, byte);
        }
    }
    return text;
}

std::optional<ParsedLabel> ParseEntryLabel(std::string_view label) {
    const std::size_t close = label.find(']');
    if (close == std::string_view::npos || close + 1 == label.size())
        return std::nullopt;

    ParsedLabel parsed;
    parsed.prefix = std::string(label.substr(0, close + 1));
    std::string_view name = label.substr(close + 1);
    name = name.substr(0, name.find(']'));
    // The first character is the blank that the label format puts after the prefix.
    name.remove_prefix(Utf8Prefix(name, 1).size());
    parsed.name = std::string(Utf8Prefix(name, kMaxParsedNameCharacters));
    return parsed;
}

std::optional<ParsedLabel> ParseEntryLabel(const PatchList& list, int position) {
    return ParseEntryLabel(list.Label(position));
}

std::filesystem::path DeriveNameFilePath(const std::filesystem::path& dumpPath) {
    using String = std::filesystem::path::string_type;
    using Char = String::value_type;
    String text = dumpPath.native();

    const auto lastSeparator = std::find_if(text.rbegin(), text.rend(), files::IsPathSeparator);
    const std::size_t nameStart = static_cast<std::size_t>(text.rend() - lastSeparator);
    const std::size_t dot = text.find(Char('.'), nameStart);
    if (dot != String::npos)
        text.resize(dot);
    text += String{Char('.'), Char('t'), Char('x'), Char('t')};
    return std::filesystem::path(std::move(text));
}

}  // namespace korvane
