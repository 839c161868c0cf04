/*
 * Labels and selection flags live together in one vector, so a position is an index, and inserting
 * or deleting an entry shifts both at once. Positions outside the list are ignored, refused or
 * answered with an empty label or false. New entries start unselected, so a caller that deletes
 * and reinserts an entry has to select it again.
 */
#include "library/patch_list.h"

#include <algorithm>

namespace korvane {

int MemoryPatchList::Count() const {
    return static_cast<int>(entries_.size());
}

std::optional<int> MemoryPatchList::Append(std::string_view label) {
    if (capacity_ >= 0 && Count() >= capacity_)
        return std::nullopt;
    entries_.push_back({std::string(label), false});
    return Count() - 1;
}

std::string MemoryPatchList::Label(int position) const {
    if (position < 0 || position >= Count())
        return {};
    return entries_[static_cast<std::size_t>(position)].label;
}

// Later entries move down by one, so positions gathered beforehand stay valid only when deleted
// from the highest down.
void MemoryPatchList::Delete(int position) {
    if (position < 0 || position >= Count())
        return;
    entries_.erase(entries_.begin() + position);
}

bool MemoryPatchList::Insert(int position, std::string_view label) {
    // Count() itself is accepted and appends: with 3 entries, position 3 works and 4 is refused.
    if (position < 0 || position > Count())
        return false;
    if (capacity_ >= 0 && Count() >= capacity_)
        return false;
    entries_.insert(entries_.begin() + position, Entry{std::string(label), false});
    return true;
}

std::vector<int> MemoryPatchList::SelectedPositions() const {
    std::vector<int> positions;
    for (int i = 0; i < Count(); ++i) {
        if (entries_[static_cast<std::size_t>(i)].selected)
            positions.push_back(i);
    }
    return positions;
}

void MemoryPatchList::SetAllSelected(bool selected) {
    for (auto& entry : entries_)
        entry.selected = selected;
}

void MemoryPatchList::SelectRange(int first, int last) {
    first = std::max(first, 0);
    // In an empty list this gives -1, so the loop does not run.
    last = std::min(last, Count() - 1);
    for (int i = first; i <= last; ++i)
        entries_[static_cast<std::size_t>(i)].selected = true;
}

void MemoryPatchList::Select(int position) {
    if (position >= 0 && position < Count()) {
        entries_[static_cast<std::size_t>(position)].selected = true;
    }
}

void MemoryPatchList::RemoveAll() {
    entries_.clear();
}

bool MemoryPatchList::IsSelected(int position) const {
    return position >= 0 && position < Count() &&
           entries_[static_cast<std::size_t>(position)].selected;
}

}  // namespace korvane
