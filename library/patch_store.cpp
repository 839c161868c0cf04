/*
 * Keeps the entry vector and the list that shows it in step, so that one position means the same
 * entry in both. Adding asks the list first and touches the vector only once the label is
 * accepted, so a refusal leaves both as they were. Positions shift when entries are inserted or
 * removed, so an id is what finds an entry again later.
 */
#include "library/patch_store.h"

#include <algorithm>
#include <utility>

#include "library/entry_label.h"

namespace korvane {

std::string EntryLabel(const Entry& entry) {
    return EntryLabel(entry.number, entry.name);
}

std::optional<int> PatchStore::PositionOf(EntryId id) const {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [id](const Entry& entry) { return entry.id == id; });
    if (found == entries_.end())
        return std::nullopt;
    return static_cast<int>(found - entries_.begin());
}

std::vector<EntryId> PatchStore::SelectedIds() const {
    std::vector<EntryId> ids;
    for (const int position : list.SelectedPositions()) {
        // operator[] does not check its range, so a selected position beyond the entries is
        // skipped.
        if (position < Count())
            ids.push_back((*this)[position].id);
    }
    return ids;
}

void PatchStore::SelectIds(const std::vector<EntryId>& ids) {
    list.SetAllSelected(false);
    for (const EntryId id : ids) {
        if (const std::optional<int> position = PositionOf(id))
            list.Select(*position);
    }
}

std::optional<int> PatchStore::Append(Entry entry) {
    if (Count() >= capacity_)
        return std::nullopt;
    const std::optional<int> position = list.Append(EntryLabel(entry));
    if (!position)
        return std::nullopt;
    // Id 0 means none given yet; one is drawn only after the list accepted the label, so a refusal
    // uses up no id.
    if (entry.id == 0)
        entry.id = NewId();
    entries_.push_back(std::move(entry));
    return position;
}

bool PatchStore::Insert(int position, Entry entry) {
    // A position equal to Count() is valid and adds at the end.
    if (position < 0 || position > Count() || Count() >= capacity_)
        return false;
    if (!list.Insert(position, EntryLabel(entry)))
        return false;
    if (entry.id == 0)
        entry.id = NewId();
    entries_.insert(entries_.begin() + position, std::move(entry));
    return true;
}

void PatchStore::Remove(int position) {
    if (position < 0 || position >= Count())
        return;
    list.Delete(position);
    entries_.erase(entries_.begin() + position);
}

void PatchStore::RemoveAll() {
    list.RemoveAll();
    entries_.clear();
}

void PatchStore::Assign(std::vector<Entry> entries) {
    list.RemoveAll();
    entries_.clear();
    for (Entry& entry : entries) {
        // Stopping at the first refusal keeps the positions matched; skipping just that entry
        // would shift the later ones. Entries keep the ids they bring, even 0, and capacity_ is
        // not consulted.
        if (!list.Append(EntryLabel(entry)))
            break;
        entries_.push_back(std::move(entry));
    }
}

void PatchStore::Replace(int position, Entry entry) {
    if (position < 0 || position >= Count())
        return;
    Entry& held = entries_[static_cast<std::size_t>(position)];
    const std::string label = EntryLabel(entry);
    if (label != EntryLabel(held)) {
        const std::vector<int> selected = list.SelectedPositions();
        // Read before Delete, which takes the selected row away; the search relies on the
        // positions being ascending.
        const bool wasSelected = std::binary_search(selected.begin(), selected.end(), position);
        list.Delete(position);
        if (!list.Insert(position, label)) {
            // The view refused the new label: the entry stays as it was rather than be lost.
            list.Insert(position, EntryLabel(held));
            if (wasSelected)
                list.Select(position);
            return;
        }
        if (wasSelected)
            list.Select(position);
    }
    // The reference is still good, since only the list changed above, not the vector.
    held = std::move(entry);
}

}  // namespace korvane
