// Undo and Redo for every change to the two stores. A step keeps, for each store it changed,
// the ids of its entries before and after in order, the entries that the other side lacks or
// holds otherwise, and the selections (as ids) and the set's modified mark on both sides:
// entries that were left as they were are found again by id. A step that changed the patch
// file saves go to (Clear List makes it "Untitled") keeps it on both sides too.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "library/patch_library.h"

namespace korvane {

// At least this many steps are kept; the oldest go first.
inline constexpr std::size_t kHistorySteps = 100;

class History {
  public:
    // The state of both stores before a change; End compares the stores with it.
    struct Before;

    // Takes the stores' state before a change.
    static Before Take(const PatchLibrary& lib);

    // Records the change since `before` as one step called `name` (a count of the voices it
    // added, removed or changed is added to it: "Fit to DX9 (3 voices)"; `counted` false
    // leaves it out), and drops the steps that could have been redone. A change that left
    // every entry and its place as it was (a selection alone) records nothing; gives whether
    // a step was recorded.
    bool Record(const PatchLibrary& lib, const Before& before, std::string name,
                bool counted = true);

    bool CanUndo() const { return position_ > 0; }
    bool CanRedo() const { return position_ < steps_.size(); }
    // "Undo Fit to DX9 (3 voices)", or "Undo" when there is nothing to undo.
    std::string UndoText() const;
    std::string RedoText() const;

    // Puts the stores (entries, order, selections), the set's modified mark and, where the
    // step changed it, the current patch file back as they were before the last step, or
    // after the next one. False when there was none.
    bool Undo(PatchLibrary& lib);
    bool Redo(PatchLibrary& lib);

    // The set was saved as it is now: coming back to this state by Undo or Redo leaves it
    // unmodified, and every other state that holds other set entries is modified.
    void MarkSaved();
    void Clear();
    std::size_t Size() const { return steps_.size(); }

  private:
    struct StoreChange {
        bool changed = false;
        std::vector<EntryId> beforeIds;
        std::vector<EntryId> afterIds;
        std::vector<Entry> beforeEntries;  // those `after` lacks or holds otherwise
        std::vector<Entry> afterEntries;   // those `before` lacks or holds otherwise
        std::vector<EntryId> beforeSelected;
        std::vector<EntryId> afterSelected;
    };
    struct Step {
        std::string name;
        StoreChange available;
        StoreChange set;
        bool modifiedBefore = false;
        bool modifiedAfter = false;
        // Only where the step changed it, and put back only while it is still as the step
        // left it: a save is no step, and the file it chose stays when steps are undone.
        std::optional<CurrentPatchFile> patchFileBefore;
        std::optional<CurrentPatchFile> patchFileAfter;
    };

    static void Apply(PatchStore& store, const StoreChange& change, bool toBefore);

    std::deque<Step> steps_;
    std::size_t position_ = 0;  // steps_[position_ - 1] is the last one done
};

struct History::Before {
    std::vector<Entry> available;
    std::vector<Entry> set;
    std::vector<EntryId> availableSelected;
    std::vector<EntryId> setSelected;
    bool setModified = false;
    CurrentPatchFile patchFile;
};

}  // namespace korvane
