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

std::size_t RecordCount(const StoreRef& store) {
    return std::min(static_cast<std::size_t>(std::max(store.list.Count(), 0)),
                    store.records.size());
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

void FittedEntries::Remember(std::string_view label, const PackedVoice& record,
                             const FitReport& report) {
    for (Entry& entry : entries_) {
        if (entry.label == label && entry.record == record) {
            entry.report = report;
            return;
        }
    }
    entries_.push_back({std::string(label), record, report});
}

void FittedEntries::ForgetGone(const StoreRef& store) {
    if (entries_.empty())
        return;
    const std::size_t count = RecordCount(store);
    std::erase_if(entries_, [&](const Entry& entry) {
        for (std::size_t i = 0; i < count; ++i) {
            if (store.records[i] == entry.record &&
                store.list.Label(static_cast<int>(i)) == entry.label)
                return false;
        }
        return true;
    });
}

const FitReport* FittedEntries::Find(std::string_view label, const PackedVoice& record) const {
    for (const Entry& entry : entries_) {
        if (entry.record == record && entry.label == label)
            return &entry.report;
    }
    return nullptr;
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

std::vector<EntryMark> Dx9Marks(const StoreRef& store, const FittedEntries& fitted) {
    const std::size_t count = RecordCount(store);
    std::vector<EntryMark> marks;
    marks.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const FitReport* report =
            fitted.Empty() ? nullptr
                           : fitted.Find(store.list.Label(static_cast<int>(i)), store.records[i]);
        marks.push_back(report != nullptr ? EntryMark{false, FittedTooltip(*report), true}
                                          : Dx9MarkOf(store.records[i]));
    }
    return marks;
}

std::vector<int> Dx9RefusedPositions(const StoreRef& store, const std::vector<int>& positions) {
    std::vector<int> refused;
    for (const int position : positions) {
        if (position < 0 || static_cast<std::size_t>(position) >= store.records.size())
            continue;
        if (!JudgeForDx9(store.records[static_cast<std::size_t>(position)]).loads)
            refused.push_back(position);
    }
    return refused;
}

std::optional<std::string> Dx9RefusalQuestion(const StoreRef& store,
                                              const std::vector<int>& positions) {
    std::vector<std::string> refused;
    for (const int position : Dx9RefusedPositions(store, positions))
        refused.emplace_back(TrimmedRight(store.list.Label(position)));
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
