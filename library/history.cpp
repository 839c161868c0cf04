/*
 * Compares the stores before and after a change and replays the difference in either direction. A
 * caller runs Take, changes the library, then calls Record; Undo and Redo hand the steps to Apply,
 * which rebuilds a store's entries from a list of ids. A step holds copies of just the entries
 * that differ and Apply finds the rest in the store itself, so a change to entries that skips
 * Record can make later steps restore the wrong state.
 */
#include "library/history.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "report/text.h"

namespace korvane {

namespace {

bool SameEntry(const Entry& a, const Entry& b) {
    // The fit counts by presence alone: two entries that differ just in the contents of their
    // reports are the same here.
    return a.id == b.id && a.number == b.number && a.name == b.name && a.record == b.record &&
           a.origin == b.origin && a.original == b.original &&
           a.fit.has_value() == b.fit.has_value();
}

std::vector<EntryId> IdsOf(std::span<const Entry> entries) {
    std::vector<EntryId> ids;
    ids.reserve(entries.size());
    for (const Entry& entry : entries)
        ids.push_back(entry.id);
    return ids;
}

// The entries of `from` that `other` lacks or holds otherwise.
std::vector<Entry> Differing(std::span<const Entry> from, std::span<const Entry> other) {
    std::unordered_map<EntryId, const Entry*> byId;
    byId.reserve(other.size());
    for (const Entry& entry : other)
        byId.emplace(entry.id, &entry);
    std::vector<Entry> differing;
    for (const Entry& entry : from) {
        const auto found = byId.find(entry.id);
        if (found == byId.end() || !SameEntry(*found->second, entry))
            differing.push_back(entry);
    }
    return differing;
}

}  // namespace

History::Before History::Take(const PatchLibrary& lib) {
    const PatchStore& available = lib.AvailableStore();
    const PatchStore& set = lib.SetStore();
    // The order follows the members of Before; the two entry lists share a type, as do the two
    // selections, so a swap would still compile.
    return {{available.Entries().begin(), available.Entries().end()},
            {set.Entries().begin(), set.Entries().end()},
            available.SelectedIds(),
            set.SelectedIds(),
            lib.setModified,
            lib.currentPatchFile};
}

bool History::Record(const PatchLibrary& lib, const Before& before, std::string name,
                     bool counted) {
    Step step;
    std::size_t voices = 0;
    const auto change = [&](const PatchStore& store, const std::vector<Entry>& was,
                            const std::vector<EntryId>& wasSelected, StoreChange& into) {
        into.beforeIds = IdsOf(was);
        into.afterIds = IdsOf(store.Entries());
        into.beforeEntries = Differing(was, store.Entries());
        into.afterEntries = Differing(store.Entries(), was);
        into.changed = into.beforeIds != into.afterIds || !into.beforeEntries.empty() ||
                       !into.afterEntries.empty();
        into.beforeSelected = wasSelected;
        into.afterSelected = store.SelectedIds();
        // An edited entry stands on both sides, so the larger side is the count: 3 edited give 3,
        // not 6. A pure reorder gives 0, and the name then gets no count.
        voices += std::max(into.beforeEntries.size(), into.afterEntries.size());
    };
    change(lib.AvailableStore(), before.available, before.availableSelected, step.available);
    change(lib.SetStore(), before.set, before.setSelected, step.set);
    // Returns before the redo steps are dropped, so a change of selection leaves them usable.
    if (!step.available.changed && !step.set.changed)
        return false;

    step.name = std::move(name);
    if (counted && voices > 0)
        step.name += voices == 1 ? " (1 voice)" : Format(" (%d voices)", static_cast<int>(voices));
    step.modifiedBefore = before.setModified;
    step.modifiedAfter = lib.setModified;
    if (before.patchFile != lib.currentPatchFile) {
        step.patchFileBefore = before.patchFile;
        step.patchFileAfter = lib.currentPatchFile;
    }
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(position_), steps_.end());
    steps_.push_back(std::move(step));
    // One step was added, so dropping one is enough; position_ is set afterwards because the drop
    // shifts the indexes.
    if (steps_.size() > kHistorySteps)
        steps_.pop_front();
    position_ = steps_.size();
    return true;
}

std::string History::UndoText() const {
    return CanUndo() ? "Undo " + steps_[position_ - 1].name : std::string("Undo");
}

std::string History::RedoText() const {
    return CanRedo() ? "Redo " + steps_[position_].name : std::string("Redo");
}

void History::Apply(PatchStore& store, const StoreChange& change, bool toBefore) {
    if (!change.changed) {
        store.SelectIds(toBefore ? change.beforeSelected : change.afterSelected);
        return;
    }
    const std::vector<EntryId>& ids = toBefore ? change.beforeIds : change.afterIds;
    const std::vector<Entry>& held = toBefore ? change.beforeEntries : change.afterEntries;
    std::unordered_map<EntryId, const Entry*> byId;
    for (const Entry& entry : held)
        byId.emplace(entry.id, &entry);
    std::vector<Entry> entries;
    entries.reserve(ids.size());
    for (const EntryId id : ids) {
        // The held copy goes first: an edited entry is in the store too, but as it was on the
        // other side of the step. Store entries whose id is not in the list are left out, which is
        // how undoing an addition removes them.
        if (const auto found = byId.find(id); found != byId.end()) {
            entries.push_back(*found->second);
        } else if (const std::optional<int> position = store.PositionOf(id)) {
            entries.push_back(store[*position]);
        }
    }
    store.Assign(std::move(entries));
    store.SelectIds(toBefore ? change.beforeSelected : change.afterSelected);
}

bool History::Undo(PatchLibrary& lib) {
    if (!CanUndo())
        return false;
    // Moves position_ first: from 3 it becomes 2 and steps_[2] is undone, the same step Redo would
    // take next.
    const Step& step = steps_[--position_];
    Apply(lib.AvailableStore(), step.available, true);
    Apply(lib.SetStore(), step.set, true);
    lib.setModified = step.modifiedBefore;
    // Record sets both files or neither, so testing one covers reading the other.
    if (step.patchFileBefore && lib.currentPatchFile == *step.patchFileAfter)
        lib.currentPatchFile = *step.patchFileBefore;
    return true;
}

bool History::Redo(PatchLibrary& lib) {
    if (!CanRedo())
        return false;
    const Step& step = steps_[position_++];
    Apply(lib.AvailableStore(), step.available, false);
    Apply(lib.SetStore(), step.set, false);
    lib.setModified = step.modifiedAfter;
    if (step.patchFileAfter && lib.currentPatchFile == *step.patchFileBefore)
        lib.currentPatchFile = *step.patchFileAfter;
    return true;
}

void History::MarkSaved() {
    // From the saved state outwards: a state stays unmodified until a step changes the set,
    // and from there on is modified unless the set is empty.
    bool modified = false;
    // A step's before mark equals the after mark of the step preceding it. If the first step here
    // edits the set, it runs from false to true; a next one that touches just the available store
    // is true on both sides.
    for (std::size_t i = position_; i < steps_.size(); ++i) {
        steps_[i].modifiedBefore = modified;
        if (steps_[i].set.changed)
            modified = !steps_[i].set.afterIds.empty();
        steps_[i].modifiedAfter = modified;
    }
    modified = false;
    // The test comes before the decrement, so this visits position_ - 1 down to 0, and nothing
    // when position_ is 0.
    for (std::size_t i = position_; i-- > 0;) {
        steps_[i].modifiedAfter = modified;
        if (steps_[i].set.changed)
            modified = !steps_[i].set.beforeIds.empty();
        steps_[i].modifiedBefore = modified;
    }
}

void History::Clear() {
    steps_.clear();
    position_ = 0;
}

}  // namespace korvane
