// Finding entries by name: the "Find..." command selects, in one list, every entry whose name
// contains the typed text.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace korvane {

class PatchStore;

// The positions, in ascending order, of the entries whose name contains `text`. Letters A-Z
// match either case; other characters match only themselves. Empty text finds nothing.
std::vector<int> FindEntriesByName(const PatchStore& store, std::string_view text);

// Selects exactly the entries FindEntriesByName gives and scrolls the first into view; gives
// its position. When nothing matches, the list and its selection stay as they are.
std::optional<int> SelectEntriesByName(PatchStore& store, std::string_view text);

}  // namespace korvane
