#include "library/set_editing.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Exchanges the set entries at `upper` and `upper + 1` and leaves the entry now at
// `selectAfter` the only selected one; a new order is a change to save.
void ExchangeSetEntries(PatchLibrary& lib, int upper, int selectAfter) {
    PatchStore& store = lib.SetStore();
    Entry lower = store[upper + 1];
    store.Remove(upper + 1);
    if (!store.Insert(upper, lower)) {
        // The list refused the label: put it back where it was rather than lose the entry.
        store.Insert(upper + 1, std::move(lower));
        store.list.Select(upper + 1);
        return;
    }
    store.list.SetAllSelected(false);
    store.list.Select(selectAfter);
    lib.setModified = true;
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
        const PatchStore& available = lib.AvailableStore();
        PatchStore& set = lib.SetStore();
        for (const int p : selected) {
            if (set.Count() >= kSetCapacity) {
                outcome.setFull = true;
                break;
            }
            ++outcome.taken;
            if (p >= available.Count())
                continue;
            // A copy: the set's entry is an entry of its own.
            Entry copy = available[p];
            copy.id = 0;
            set.Append(std::move(copy));
        }
    }
    lib.RefreshControlStates();
    return outcome;
}

EditOutcome RemoveSelectedEntries(PatchLibrary& lib, PatchStore& store, Consent consent) {
    const std::vector<int> selected = store.list.SelectedPositions();
    if (!selected.empty() && lib.settings.confirmRemove && consent != Consent::Given)
        return EditOutcome::NeedsConfirmation;
    // From the highest position down, so the lower positions stay valid.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        store.Remove(*it);
    lib.RefreshControlStates();
    return selected.empty() ? EditOutcome::NothingToDo : EditOutcome::Done;
}

EditOutcome RemoveSelectedSetEntries(PatchLibrary& lib, Consent consent) {
    const EditOutcome outcome = RemoveSelectedEntries(lib, lib.SetStore(), consent);
    // An empty set has nothing to save; one left with fewer entries differs from its file.
    if (outcome != EditOutcome::NeedsConfirmation && lib.set.Count() == 0)
        lib.setModified = false;
    else if (outcome == EditOutcome::Done)
        lib.setModified = true;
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
    if (!position || *position >= lib.SetStore().Count()) {
        start.result = RenameStart::Result::NoSingleSelection;
        return start;
    }
    start.position = *position;
    start.id = lib.SetStore()[*position].id;
    start.name = lib.SetStore()[*position].name;
    return start;
}

std::optional<Entry> RenamedEntry(const PatchLibrary& lib, const RenameStart& start,
                                  std::string_view typed) {
    if (start.result != RenameStart::Result::Ready)
        return std::nullopt;
    const std::optional<int> position = lib.SetStore().PositionOf(start.id);
    if (!position)
        return std::nullopt;
    Entry entry = lib.SetStore()[*position];
    entry.name = std::string(FirstUtf16Units(typed, kMaxRenamedNameUnits));
    const auto field = entry.record.begin() + packed::kName;
    std::fill(field, field + kNameLength, std::uint8_t{0});
    // A name that does not fit the field whole is not stored at all, never cut.
    if (!entry.name.empty() && entry.name.size() <= kNameLength)
        std::copy(entry.name.begin(), entry.name.end(), field);
    return entry;
}

void FinishRename(PatchLibrary& lib, const RenameStart& start, std::string_view typed) {
    std::optional<Entry> renamed = RenamedEntry(lib, start, typed);
    if (!renamed)
        return;
    PatchStore& set = lib.SetStore();
    const int position = *set.PositionOf(start.id);
    // The same name typed again changes nothing there is to save.
    if (renamed->name != set[position].name || renamed->record != set[position].record)
        lib.setModified = true;
    set.Replace(position, std::move(*renamed));
    set.list.Select(position);
}

EditOutcome ClearPatchSet(PatchLibrary& lib, Consent consent) {
    if (lib.set.Count() > 0) {
        if (lib.settings.confirmListClear && consent != Consent::Given)
            return EditOutcome::NeedsConfirmation;
        lib.SetStore().RemoveAll();
        lib.RefreshControlStates();
    }
    lib.setModified = false;
    return EditOutcome::Done;
}

EditOutcome ClearAvailableList(PatchLibrary& lib, Consent consent) {
    if (lib.settings.confirmListClear && consent != Consent::Given)
        return EditOutcome::NeedsConfirmation;
    lib.AvailableStore().RemoveAll();
    lib.RefreshControlStates();
    return EditOutcome::Done;
}

bool ApplyEntryEdit(PatchStore& store, EntryId id, const PackedVoice& record,
                    std::string_view name) {
    const std::optional<int> position = store.PositionOf(id);
    if (!position)
        return false;
    Entry entry = store[*position];
    if (entry.record == record && entry.name == name)
        return true;
    if (!entry.original)
        entry.original = OriginalVoice{entry.record, entry.name};
    entry.record = record;
    entry.name = std::string(name);
    entry.fit.reset();
    store.Replace(*position, std::move(entry));
    return true;
}

int RevertToOriginal(PatchStore& store) {
    int reverted = 0;
    for (const int position : store.list.SelectedPositions()) {
        if (position >= store.Count() || !store[position].original)
            continue;
        Entry entry = store[position];
        entry.record = entry.original->record;
        entry.name = entry.original->name;
        entry.original.reset();
        entry.fit.reset();
        store.Replace(position, std::move(entry));
        ++reverted;
    }
    return reverted;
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
