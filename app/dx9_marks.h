// How the window shows what the DX9 makes of each entry: a mark on the entries it refuses and
// on those Fit to DX9 changed, a tooltip on every entry, and the question asked before a send
// that holds refused voices.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "convert/fit.h"
#include "library/patch_library.h"
#include "voice/voice.h"

namespace korvane {

struct EntryMark {
    bool refused = false;
    std::string tooltip;  // UTF-8, lines separated by "\n"
    bool fitted = false;  // Fit to DX9 changed it; the tooltip is the fit's report

    bool operator==(const EntryMark&) const = default;
};

EntryMark Dx9MarkOf(const PackedVoice& voice);

// The fitted mark's tooltip: the fit's report, one item a line.
std::string FittedTooltip(const FitReport& report);

// The mark of one entry: the fitted mark while it holds what a fit left, else the DX9's verdict.
EntryMark MarkOf(const Entry& entry);

// One mark for each entry of the store, in list order.
std::vector<EntryMark> Dx9Marks(const PatchStore& store);

// The marks of one store kept per entry: an entry's mark is made again only when its record
// or its fit changed since, and forgotten with the entry.
class Dx9MarkCache {
  public:
    std::vector<EntryMark> Marks(const PatchStore& store);

  private:
    struct Held {
        PackedVoice record;
        bool fitted = false;
        EntryMark mark;
    };
    std::unordered_map<EntryId, Held> held_;
};

inline constexpr std::string_view kDx9RefusalTitle = "DX9 Cannot Load";
inline constexpr int kMaxNamedRefusals = 10;
inline constexpr std::string_view kFitAnswer = "Fit";
inline constexpr std::string_view kSendAsIsAnswer = "Send As Is";

// The entries among `positions` (ascending, as given) whose voice the DX9 refuses; positions
// without a record are left out.
std::vector<int> Dx9RefusedPositions(const PatchStore& store, const std::vector<int>& positions);

// The text of the question before sending the entries at `positions` (answered "Fit", "Send As
// Is" or "Cancel"): the refused ones by label (at most 10, then "and N more"). Nothing when the
// DX9 loads them all.
std::optional<std::string> Dx9RefusalQuestion(const PatchStore& store,
                                              const std::vector<int>& positions);

}  // namespace korvane
