#include "library/dx9_selection.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "voice/dx9.h"

namespace korvane {

namespace {

// The entries that have a record: a list longer than its store has no record for the rest.
std::size_t EntriesWithRecords(const StoreRef& store) {
    return std::min(static_cast<std::size_t>(std::max(store.list.Count(), 0)),
                    store.records.size());
}

}  // namespace

std::vector<int> Dx9ReadyPositions(const StoreRef& store) {
    std::vector<int> positions;
    const std::size_t count = EntriesWithRecords(store);
    for (std::size_t i = 0; i < count; ++i) {
        if (JudgeForDx9(store.records[i]).loads)
            positions.push_back(static_cast<int>(i));
    }
    return positions;
}

std::vector<int> DuplicatePositions(const StoreRef& store) {
    std::vector<int> positions;
    const std::size_t count = EntriesWithRecords(store);
    std::unordered_set<std::uint64_t> seen;
    seen.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!seen.insert(Dx9Fingerprint(store.records[i])).second)
            positions.push_back(static_cast<int>(i));
    }
    return positions;
}

void SelectExactly(PatchLibrary& lib, PatchList& list, const std::vector<int>& positions) {
    list.SetAllSelected(false);
    // In runs of neighbours: a list widget selects a range at once far faster than its items.
    for (std::size_t first = 0; first < positions.size();) {
        std::size_t last = first;
        while (last + 1 < positions.size() && positions[last + 1] == positions[last] + 1)
            ++last;
        list.SelectRange(positions[first], positions[last]);
        first = last + 1;
    }
    lib.RefreshControlStates();
}

}  // namespace korvane
