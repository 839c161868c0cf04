#include "library/find_entries.h"

#include <algorithm>
#include <string>

#include "library/patch_list.h"

namespace korvane {

namespace {

char FoldAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The name part of a label: what follows its "[nnn] " prefix, all of it (a name may hold a
// "]" of its own); the whole label when it has no prefix.
std::string_view NameOf(std::string_view label) {
    if (label.empty() || label.front() != '[')
        return label;
    const std::size_t close = label.find(']');
    if (close == std::string_view::npos)
        return label;
    std::string_view name = label.substr(close + 1);
    if (!name.empty() && name.front() == ' ')
        name.remove_prefix(1);
    return name;
}

bool ContainsFolded(std::string_view name, std::string_view text) {
    const auto same = [](char a, char b) { return FoldAscii(a) == FoldAscii(b); };
    return std::search(name.begin(), name.end(), text.begin(), text.end(), same) != name.end();
}

}  // namespace

std::vector<int> FindEntriesByName(const PatchList& list, std::string_view text) {
    std::vector<int> found;
    if (text.empty())
        return found;
    for (int position = 0; position < list.Count(); ++position) {
        if (ContainsFolded(NameOf(list.Label(position)), text))
            found.push_back(position);
    }
    return found;
}

std::optional<int> SelectEntriesByName(PatchList& list, std::string_view text) {
    const std::vector<int> found = FindEntriesByName(list, text);
    if (found.empty())
        return std::nullopt;
    list.SetAllSelected(false);
    for (const int position : found)
        list.Select(position);
    list.ShowEntry(found.front());
    return found.front();
}

}  // namespace korvane
