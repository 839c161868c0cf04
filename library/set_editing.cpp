#include "library/set_editing.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/entry_label.h"
#include "report/text.h"
#include "voice/voice.h"

namespace korvane {

namespace {

// A voice name has 10 characters; the rename dialog's field takes at most 10 UTF-16 units,
// and a longer name given here is cut to as many.
inline constexpr std::size_t kMaxRenamedNameUnits = 10;

// Characters outside the Basic Multilingual Plane (four UTF-8 bytes) take two UTF-16 units.
std::size_t Utf16Units(char leadByte) {
    return (static_cast<unsigned char>(leadByte) & 0xF8) == 0xF0 ? 2 : 1;
}

// The longest start of the UTF-8 `text` that takes at most `units` UTF-16 units, never
// ending inside a character.
std::string_view FirstUtf16Units(std::string_view text, std::size_t units) {
    std::size_t end = 0;
    std::size_t used = 0;
    while (end < text.size()) {
        used += Utf16Units(text[end]);
        if (used > units)
            break;
        ++end;
        while (end < text.size() && IsUtf8Continuation(text[end]))
            ++end;
    }
    return text.substr(0, end);
}

// Exchanges the set entries at `upper` and `upper + 1`, labels and records, and leaves the
// entry now at `selectAfter` the only selected one.
void ExchangeSetEntries(PatchLibrary& lib, int upper, int selectAfter) {
    PatchList& list = lib.set;
    const std::string lower = list.Label(upper + 1);
    list.Delete(upper + 1);
    if (!list.Insert(upper, lower)) {
        // The list refused the label: put it back where it was rather than lose the entry.
        list.Insert(upper + 1, lower);
        list.Select(upper + 1);
        return;
    }
    if (upper + 1 < static_cast<int>(lib.setRecords.size())) {
        std::swap(lib.setRecords[static_cast<std::size_t>(upper)],
                  lib.setRecords[static_cast<std::size_t>(upper + 1)]);
    }
    list.SetAllSelected(false);
    list.Select(selectAfter);
}

std::optional<int> OnlySelectedSetEntry(const PatchLibrary& lib) {
    const std::vector<int> selected = lib.set.SelectedPositions();
    if (selected.size() != 1)
        return std::nullopt;
    return selected.front();
}

}  // namespace

TransferOutcome TransferToSet(PatchLibrary& lib) {
    TransferOutcome outcome;
    const std::vector<int> selected = lib.available.SelectedPositions();
    if (!selected.empty()) {
        // Marked before anything is copied: a transfer into a full set counts as a change.
        lib.setModified = true;
        for (const int p : selected) {
            if (lib.set.Count() >= kSetCapacity) {
                outcome.setFull = true;
                break;
            }
            ++outcome.taken;
            if (p >= kAvailableCapacity)
                continue;
            const std::optional<int> added = lib.set.Append(lib.available.Label(p));
            if (!added || *added >= kSetCapacity)
                continue;
            lib.setRecords[static_cast<std::size_t>(*added)] =
                lib.availableRecords[static_cast<std::size_t>(p)];
        }
    }
    lib.RefreshControlStates();
    return outcome;
}

EditOutcome RemoveSelectedEntries(PatchLibrary& lib, StoreRef store, Consent consent) {
    const std::vector<int> selected = store.list.SelectedPositions();
    if (!selected.empty() && lib.settings.confirmRemove && consent != Consent::Given)
        return EditOutcome::NeedsConfirmation;
    if (!selected.empty()) {
        int count = store.list.Count();
        // From the highest position down, so the lower positions stay valid.
        for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
            const int p = *it;
            store.list.Delete(p);
            const int recordEnd = std::min(count, static_cast<int>(store.records.size()));
            if (p < recordEnd) {
                std::copy(store.records.begin() + p + 1, store.records.begin() + recordEnd,
                          store.records.begin() + p);
            }
            --count;
        }
    }
    lib.RefreshControlStates();
    return selected.empty() ? EditOutcome::NothingToDo : EditOutcome::Done;
}

EditOutcome RemoveSelectedSetEntries(PatchLibrary& lib, Consent consent) {
    const EditOutcome outcome = RemoveSelectedEntries(lib, lib.SetStore(), consent);
    if (outcome != EditOutcome::NeedsConfirmation && lib.set.Count() == 0)
        lib.setModified = false;
    return outcome;
}

void MoveSetEntryUp(PatchLibrary& lib) {
    const std::optional<int> s = OnlySelectedSetEntry(lib);
    if (s && *s > 0)
        ExchangeSetEntries(lib, *s - 1, *s - 1);
    lib.RefreshControlStates();
}

void MoveSetEntryDown(PatchLibrary& lib) {
    const std::optional<int> s = OnlySelectedSetEntry(lib);
    if (s && *s + 1 < lib.set.Count())
        ExchangeSetEntries(lib, *s, *s + 1);
    lib.RefreshControlStates();
}

RenameStart BeginRename(const PatchLibrary& lib) {
    RenameStart start;
    const std::optional<int> position = OnlySelectedSetEntry(lib);
    if (!position) {
        start.result = RenameStart::Result::NoSingleSelection;
        return start;
    }
    start.position = *position;
    const std::optional<ParsedLabel> parsed = ParseEntryLabel(lib.set, *position);
    if (!parsed) {
        start.result = RenameStart::Result::UnreadableLabel;
        return start;
    }
    start.prefix = parsed->prefix;
    start.name = parsed->name;
    return start;
}

void FinishRename(PatchLibrary& lib, const RenameStart& start, std::string_view typed) {
    if (start.result != RenameStart::Result::Ready)
        return;
    const int position = start.position;
    const std::string_view name = FirstUtf16Units(typed, kMaxRenamedNameUnits);
    std::string label = start.prefix;
    label += ' ';
    label += name;
    const std::string oldLabel = lib.set.Label(position);
    lib.set.Delete(position);
    if (!lib.set.Insert(position, label)) {
        lib.set.Insert(position, oldLabel);
        lib.set.Select(position);
        return;
    }
    lib.set.Select(position);

    if (position >= kSetCapacity)
        return;
    PackedVoice& record = lib.setRecords[static_cast<std::size_t>(position)];
    const auto field = record.begin() + packed::kName;
    std::fill(field, field + kNameLength, std::uint8_t{0});
    // A name that does not fit the field whole is not stored at all, never cut.
    if (!name.empty() && name.size() <= kNameLength)
        std::copy(name.begin(), name.end(), field);
}

EditOutcome ClearPatchSet(PatchLibrary& lib, Consent consent) {
    if (lib.set.Count() > 0) {
        if (lib.settings.confirmListClear && consent != Consent::Given)
            return EditOutcome::NeedsConfirmation;
        lib.set.RemoveAll();
        lib.RefreshControlStates();
    }
    lib.setModified = false;
    return EditOutcome::Done;
}

EditOutcome ClearAvailableList(PatchLibrary& lib, Consent consent) {
    if (lib.settings.confirmListClear && consent != Consent::Given)
        return EditOutcome::NeedsConfirmation;
    lib.available.RemoveAll();
    lib.RefreshControlStates();
    return EditOutcome::Done;
}

void SelectAllEntries(PatchLibrary& lib, PatchList& list) {
    list.SetAllSelected(true);
    lib.RefreshControlStates();
}

void SelectNoEntries(PatchLibrary& lib, PatchList& list) {
    list.SetAllSelected(false);
    lib.RefreshControlStates();
}

}  // namespace korvane
