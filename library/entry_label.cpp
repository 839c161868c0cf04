#include "library/entry_label.h"

#include <algorithm>

#include "files/file_system.h"
#include "library/patch_list.h"
#include "report/text.h"

namespace korvane {

namespace {

inline constexpr std::size_t kMaxParsedNameCharacters = 63;

}  // namespace

std::string EntryLabel(int entryNumber, std::string_view name) {
    std::string label = Format("[%03d] ", entryNumber);
    label.append(name);
    return label;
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
