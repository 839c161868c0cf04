#include "app/dx9_marks.h"

#include <algorithm>

#include "library/fit_entries.h"
#include "report/text.h"
#include "voice/dx9.h"

namespace korvane {

namespace {

std::string_view TrimmedRight(std::string_view text) {
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

}  // namespace

EntryMark Dx9MarkOf(const PackedVoice& voice) {
    // Made for every entry after every change of a list: plain appends, no formatting.
    const Dx9Verdict verdict = JudgeForDx9(voice);
    if (!verdict.loads) {
        return {true, "Algorithm " + std::to_string(verdict.algorithm) +
                          ": the DX9 cannot load this voice"};
    }
    const std::vector<Dx9Change> changes = Dx9Changes(voice);
    std::string tooltip =
        "Loads as DX9 algorithm " + std::to_string(verdict.dx9Algorithm.value_or(0));
    if (changes.empty())
        return {false, tooltip + "; the DX9 keeps it unchanged"};
    tooltip += ". The DX9 changes it:";
    for (const Dx9Change change : changes) {
        tooltip += "\n- ";
        tooltip += Dx9ChangeText(change);
    }
    return {false, tooltip};
}

std::string FittedTooltip(const FitReport& report) {
    // The report's items as the output pane's line gives them, without the label.
    constexpr std::string_view kLead = " : fitted: ";
    const std::string line = FitLine("", report);
    std::string_view items = line;
    if (items.starts_with(kLead))
        items.remove_prefix(kLead.size());
    std::string tooltip = "Fitted to the DX9:";
    while (!items.empty()) {
        const std::size_t end = items.find("; ");
        tooltip += "\n- ";
        tooltip += items.substr(0, end);
        items = end == std::string_view::npos ? std::string_view() : items.substr(end + 2);
    }
    return tooltip;
}

EntryMark MarkOf(const Entry& entry) {
    if (entry.fit)
        return {false, FittedTooltip(*entry.fit), true};
    return Dx9MarkOf(entry.record);
}

std::vector<EntryMark> Dx9Marks(const PatchStore& store) {
    std::vector<EntryMark> marks;
    marks.reserve(static_cast<std::size_t>(store.Count()));
    for (const Entry& entry : store.Entries())
        marks.push_back(MarkOf(entry));
    return marks;
}

std::vector<EntryMark> Dx9MarkCache::Marks(const PatchStore& store) {
    std::unordered_map<EntryId, Held> kept;
    kept.reserve(static_cast<std::size_t>(store.Count()));
    std::vector<EntryMark> marks;
    marks.reserve(static_cast<std::size_t>(store.Count()));
    for (const Entry& entry : store.Entries()) {
        const bool fitted = entry.fit.has_value();
        auto found = held_.find(entry.id);
        if (found == held_.end() || found->second.record != entry.record ||
            found->second.fitted != fitted) {
            marks.push_back(MarkOf(entry));
            kept.emplace(entry.id, Held{entry.record, fitted, marks.back()});
        } else {
            marks.push_back(found->second.mark);
            kept.emplace(entry.id, std::move(found->second));
        }
    }
    held_ = std::move(kept);
    return marks;
}

std::vector<int> Dx9RefusedPositions(const PatchStore& store, const std::vector<int>& positions) {
    std::vector<int> refused;
    for (const int position : positions) {
        if (position < 0 || position >= store.Count())
            continue;
        if (!JudgeForDx9(store.Record(position)).loads)
            refused.push_back(position);
    }
    return refused;
}

std::optional<std::string> Dx9RefusalQuestion(const PatchStore& store,
                                              const std::vector<int>& positions) {
    std::vector<std::string> refused;
    for (const int position : Dx9RefusedPositions(store, positions))
        refused.emplace_back(TrimmedRight(EntryLabel(store[position])));
    if (refused.empty())
        return std::nullopt;

    std::string text =
        refused.size() == 1
            ? std::string("The DX9 cannot load this voice and will ignore it:\r\n")
            : Format("The DX9 cannot load %d of these voices and will ignore them:\r\n",
                     static_cast<int>(refused.size()));
    const std::size_t named = std::min(refused.size(), static_cast<std::size_t>(kMaxNamedRefusals));
    for (std::size_t i = 0; i < named; ++i)
        text += refused[i] + "\r\n";
    if (refused.size() > named)
        text += Format("and %d more\r\n", static_cast<int>(refused.size() - named));
    text += refused.size() == 1
                ? "\r\nFit it to the DX9 before sending, or send it as it is ?"
                : "\r\nFit them to the DX9 before sending, or send them as they are ?";
    return text;
}

}  // namespace korvane
