// Selections made by what the DX9 makes of the voices: the entries it loads, and the entries
// that are, on a DX9, the same voice as an earlier entry of the list.
#pragma once

#include <vector>

#include "library/patch_library.h"

namespace korvane {

// Positions, ascending, of the entries whose voice the DX9 loads.
std::vector<int> Dx9ReadyPositions(const PatchStore& store);

// Positions, ascending, of the entries whose DX9 fingerprint equals that of an earlier entry
// of the same list: removing them keeps the first of each voice.
std::vector<int> DuplicatePositions(const PatchStore& store);

// Selects exactly the given entries of the store's list (every other one deselected), then
// refreshes the control states.
void SelectExactly(PatchLibrary& lib, PatchList& list, const std::vector<int>& positions);

}  // namespace korvane
