#include "library/set_editing.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/output/text.h"
#include "library/entry_label.h"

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

bool Confirmed(DialogHost& dialogs, std::string_view text, std::string_view title) {
    return dialogs.ShowMessageBox(BoxOwner::MainWindow, text, title, BoxIcon::Question,
                                  BoxButtons::YesNo) == BoxAnswer::Yes;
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

void ShowSetFullBox(DialogHost& dialogs, int taken) {
    std::string text;
    if (taken == 1) {
        text = "Reached Maximum of 20 DX9 Patches\r\nAdded only 1 selected patch";
    } else if (taken == kSetCapacity) {
        text = "Reached Maximum of 20 DX9 Patches";
    } else {
        text = Format("Reached Maximum of 20 DX9 Patches\r\nAdded only %d selected patches", taken);
    }
    dialogs.ShowMessageBox(BoxOwner::MainWindow, text, "Max DX9 Patches Reached", BoxIcon::Warning,
                           BoxButtons::Ok);
}

void TransferToSet(PatchLibrary& lib, DialogHost& dialogs) {
    const std::vector<int> selected = lib.available.SelectedPositions();
    if (!selected.empty()) {
        // Marked before anything is copied: a transfer into a full set counts as a change.
        lib.setModified = true;
        int taken = 0;
        for (const int p : selected) {
            if (lib.set.Count() >= kSetCapacity) {
                ShowSetFullBox(dialogs, taken);
                break;
            }
            ++taken;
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
}

void RemoveSelectedEntries(PatchLibrary& lib, StoreRef store, DialogHost& dialogs) {
    const std::vector<int> selected = store.list.SelectedPositions();
    const bool remove = !selected.empty() &&
                        (!lib.settings.confirmRemove ||
                         Confirmed(dialogs, "Remove Selected Item(s) from List ?", "Remove Items"));
    if (remove) {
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
}

void RemoveSelectedSetEntries(PatchLibrary& lib, DialogHost& dialogs) {
    RemoveSelectedEntries(lib, lib.SetStore(), dialogs);
    if (lib.set.Count() == 0)
        lib.setModified = false;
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

void RenameSetEntry(PatchLibrary& lib, DialogHost& dialogs) {
    const std::optional<int> position = OnlySelectedSetEntry(lib);
    if (!position)
        return;
    const std::optional<ParsedLabel> parsed = ParseEntryLabel(lib.set, *position);
    if (!parsed) {
        dialogs.ShowMessageBox(BoxOwner::MainWindow, "Unable to edit patch name", "Invalid Name",
                               BoxIcon::Error, BoxButtons::Ok);
        return;
    }
    const std::optional<std::string> typed = dialogs.RunRenameDialog(parsed->name);
    if (!typed)
        return;

    const std::string_view name = FirstUtf16Units(*typed, kMaxRenamedNameUnits);
    std::string label = parsed->prefix;
    label += ' ';
    label += name;
    const std::string oldLabel = lib.set.Label(*position);
    lib.set.Delete(*position);
    if (!lib.set.Insert(*position, label)) {
        lib.set.Insert(*position, oldLabel);
        lib.set.Select(*position);
        return;
    }
    lib.set.Select(*position);

    if (*position >= kSetCapacity)
        return;
    PackedVoice& record = lib.setRecords[static_cast<std::size_t>(*position)];
    const auto field = record.begin() + packed::kName;
    std::fill(field, field + kNameLength, std::uint8_t{0});
    // A name that does not fit the field whole is not stored at all, never cut.
    if (!name.empty() && name.size() <= kNameLength)
        std::copy(name.begin(), name.end(), field);
}

bool ClearPatchSet(PatchLibrary& lib, DialogHost& dialogs) {
    if (lib.set.Count() > 0) {
        if (lib.settings.confirmListClear && !Confirmed(dialogs, "Clear the list ?", "Clear")) {
            return false;
        }
        lib.set.RemoveAll();
        lib.RefreshControlStates();
    }
    lib.setModified = false;
    return true;
}

void ClearAvailableList(PatchLibrary& lib, DialogHost& dialogs) {
    if (lib.settings.confirmListClear && !Confirmed(dialogs, "Clear the list ?", "Clear"))
        return;
    lib.available.RemoveAll();
    lib.RefreshControlStates();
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
