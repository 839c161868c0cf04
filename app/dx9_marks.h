// How the window shows what the DX9 makes of each entry: a mark on the entries it refuses and
// on those Fit to DX9 changed, a tooltip on every entry, and the question asked before a send
// that holds refused voices.
#pragma once

#include <optional>
#include <string>
#include <string_view>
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

// The entries of one list that Fit to DX9 changed, with the fit's report. The file formats keep
// no trace of a fit, so only the running program knows: an entry is known as fitted while its
// label and record are those the fit left, and forgotten once no entry of its list shows them
// (replaced, removed, the list cleared).
class FittedEntries {
  public:
    // A later fit of the same label and record replaces the earlier report.
    void Remember(std::string_view label, const PackedVoice& record, const FitReport& report);
    void ForgetGone(const StoreRef& store);
    void Clear() { entries_.clear(); }
    const FitReport* Find(std::string_view label, const PackedVoice& record) const;
    bool Empty() const { return entries_.empty(); }

  private:
    struct Entry {
        std::string label;
        PackedVoice record;
        FitReport report;
    };
    std::vector<Entry> entries_;
};

// The fitted mark's tooltip: the fit's report, one item a line.
std::string FittedTooltip(const FitReport& report);

// One mark for each entry of the store's list that has a record, in list order; the entries
// `fitted` knows carry the fitted mark instead of the DX9's verdict.
std::vector<EntryMark> Dx9Marks(const StoreRef& store, const FittedEntries& fitted = {});

inline constexpr std::string_view kDx9RefusalTitle = "DX9 Cannot Load";
inline constexpr int kMaxNamedRefusals = 10;
inline constexpr std::string_view kFitAnswer = "Fit";
inline constexpr std::string_view kSendAsIsAnswer = "Send As Is";

// The entries among `positions` (ascending, as given) whose voice the DX9 refuses; positions
// without a record are left out.
std::vector<int> Dx9RefusedPositions(const StoreRef& store, const std::vector<int>& positions);

// The text of the question before sending the entries at `positions` (answered "Fit", "Send As
// Is" or "Cancel"): the refused ones by label (at most 10, then "and N more"). Nothing when the
// DX9 loads them all.
std::optional<std::string> Dx9RefusalQuestion(const StoreRef& store,
                                              const std::vector<int>& positions);

}  // namespace korvane
