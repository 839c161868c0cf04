/*
 * Finds entries by what the DX9 makes of their voices and turns positions into a list selection.
 * The two finders read the store and change nothing; the ascending order they give lets
 * SelectExactly join neighbours into ranges.
 */
#include "library/dx9_selection.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "voice/dx9.h"

namespace korvane {

std::vector<int> Dx9ReadyPositions(const PatchStore& store) {
    std::vector<int> positions;
    const std::size_t count = static_cast<std::size_t>(store.Count());
    for (std::size_t i = 0; i < count; ++i) {
        if (JudgeForDx9(store.Record(static_cast<int>(i))).loads)
            positions.push_back(static_cast<int>(i));
    }
    return positions;
}

std::vector<int> DuplicatePositions(const PatchStore& store) {
    std::vector<int> positions;
    const std::size_t count = static_cast<std::size_t>(store.Count());
    std::unordered_set<std::uint64_t> seen;
    seen.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The insert fails when an earlier entry gave the same fingerprint: A, B, A, A yields
        // positions 2 and 3.
        if (!seen.insert(Dx9Fingerprint(store.Record(static_cast<int>(i)))).second)
            positions.push_back(static_cast<int>(i));
    }
    return positions;
}

void SelectExactly(PatchLibrary& lib, PatchList& list, const std::vector<int>& positions) {
    list.SetAllSelected(false);
    // In runs of neighbours: a list widget selects a range at once far faster than its items.
    for (std::size_t first = 0; first < positions.size();) {
        // Positions 2, 3, 4, 7 become the ranges 2 to 4 and 7 to 7.
        std::size_t last = first;
        while (last + 1 < positions.size() && positions[last + 1] == positions[last] + 1)
            ++last;
        list.SelectRange(positions[first], positions[last]);
        first = last + 1;
    }
    lib.RefreshControlStates();
}

}  // namespace korvane
