/*
 * Matches typed text against entry names by a plain scan and turns the matches into the list's
 * selection. SelectEntriesByName takes its positions from FindEntriesByName, so both agree on what
 * matches.
 */
#include "library/find_entries.h"

#include <algorithm>
#include <string>

#include "library/patch_store.h"

namespace korvane {

namespace {

char FoldAscii(char c) {
    // Bytes of multi-byte UTF-8 characters lie outside a to z and pass through unchanged.
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool ContainsFolded(std::string_view name, std::string_view text) {
    const auto same = [](char a, char b) { return FoldAscii(a) == FoldAscii(b); };
    return std::search(name.begin(), name.end(), text.begin(), text.end(), same) != name.end();
}

}  // namespace

std::vector<int> FindEntriesByName(const PatchStore& store, std::string_view text) {
    std::vector<int> found;
    if (text.empty())
        return found;
    for (int position = 0; position < store.Count(); ++position) {
        if (ContainsFolded(store[position].name, text))
            found.push_back(position);
    }
    return found;
}

std::optional<int> SelectEntriesByName(PatchStore& store, std::string_view text) {
    PatchList& list = store.list;
    const std::vector<int> found = FindEntriesByName(store, text);
    // Tested before the deselection below, so a search without a match keeps the selection; it
    // also makes front() valid.
    if (found.empty())
        return std::nullopt;
    list.SetAllSelected(false);
    for (const int position : found)
        list.Select(position);
    list.ShowEntry(found.front());
    return found.front();
}

}  // namespace korvane
