#include "app/dx9_marks.h"

#include <algorithm>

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

std::vector<EntryMark> Dx9Marks(const StoreRef& store) {
    const std::size_t count =
        std::min(static_cast<std::size_t>(std::max(store.list.Count(), 0)), store.records.size());
    std::vector<EntryMark> marks;
    marks.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        marks.push_back(Dx9MarkOf(store.records[i]));
    return marks;
}

std::optional<std::string> Dx9RefusalQuestion(const StoreRef& store,
                                              const std::vector<int>& positions) {
    std::vector<std::string> refused;
    for (const int position : positions) {
        if (position < 0 || static_cast<std::size_t>(position) >= store.records.size())
            continue;
        if (!JudgeForDx9(store.records[static_cast<std::size_t>(position)]).loads)
            refused.emplace_back(TrimmedRight(store.list.Label(position)));
    }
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
    text += "\r\nSend anyway ?";
    return text;
}

}  // namespace korvane
