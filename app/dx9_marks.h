// How the window shows what the DX9 makes of each entry: a mark on the entries it refuses,
// a tooltip on every entry, and the question asked before a send that holds refused voices.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/patch_library.h"
#include "voice/voice.h"

namespace korvane {

struct EntryMark {
    bool refused = false;
    std::string tooltip;  // UTF-8, lines separated by "\n"

    bool operator==(const EntryMark&) const = default;
};

EntryMark Dx9MarkOf(const PackedVoice& voice);

// One mark for each entry of the store's list that has a record, in list order.
std::vector<EntryMark> Dx9Marks(const StoreRef& store);

inline constexpr std::string_view kDx9RefusalTitle = "DX9 Cannot Load";
inline constexpr int kMaxNamedRefusals = 10;

// The text of the Yes/No question before sending the entries at `positions`: the refused
// ones by label (at most 10, then "and N more"). Nothing when the DX9 loads them all.
std::optional<std::string> Dx9RefusalQuestion(const StoreRef& store,
                                              const std::vector<int>& positions);

}  // namespace korvane
