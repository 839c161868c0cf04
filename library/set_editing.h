// Editing the two stores after an import: copying available entries into the patch set,
// removing, moving, renaming, clearing and selecting entries. None of them asks the user anything:
// those that need agreement return NeedsConfirmation until they are run with Consent::Given.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "library/patch_library.h"

namespace korvane {

enum class EditOutcome {
    Done,
    NothingToDo,        // nothing selected, or nothing that could change
    NeedsConfirmation,  // nothing changed: the operation needs the user's agreement first
};

struct TransferOutcome {
    int taken = 0;         // selected entries counted as taken, in order
    bool setFull = false;  // the set was full before every selected entry was taken
};

// Appends the selected available entries (labels unchanged, records copied) to the set, in
// ascending order, until the set holds kSetCapacity entries. Marks the set modified whenever
// anything was selected, even when nothing fitted. The available list and its selection stay
// as they are.
TransferOutcome TransferToSet(PatchLibrary& lib);

// Removes the selected entries of `store` with their records; needs consent while
// ConfirmRemove is set. Leaves setModified alone (see RemoveSelectedSetEntries).
EditOutcome RemoveSelectedEntries(PatchLibrary& lib, PatchStore& store, Consent consent);

// The set's Remove command: RemoveSelectedEntries on the set, then marks the set unmodified
// when it is left empty, and modified when entries were removed and some remain.
EditOutcome RemoveSelectedSetEntries(PatchLibrary& lib, Consent consent);

// Move the one selected set entry (label and record) one place up or down; it stays the only
// selected entry, and the set is marked modified. Nothing changes unless exactly one entry is
// selected and it can move.
void MoveSetEntryUp(PatchLibrary& lib);
void MoveSetEntryDown(PatchLibrary& lib);

// The start of a rename: the one selected set entry and its name.
struct RenameStart {
    enum class Result { Ready, NoSingleSelection } result = Result::Ready;
    int position = -1;
    EntryId id = 0;
    std::string name;  // what the rename dialog starts with
};
RenameStart BeginRename(const PatchLibrary& lib);

// The entry of a Ready start renamed to `typed`: it takes as many characters of the new name as
// fit 10 UTF-16 units (a whole voice name), as the window system counts them (a character
// outside the Basic Multilingual Plane takes two), and its record's name field becomes the
// name's UTF-8 bytes when they fit its 10 bytes, else all zero. Nothing when the entry is gone.
std::optional<Entry> RenamedEntry(const PatchLibrary& lib, const RenameStart& start,
                                  std::string_view typed);

// Puts the renamed entry in place of the old one; its label keeps its "[nnn]". Marks the set
// modified unless the name and record came out as they were.
void FinishRename(PatchLibrary& lib, const RenameStart& start, std::string_view typed);

// Empties the set; needs consent while ConfirmListClear is set and the set holds entries.
// Done when the set is left empty (setModified is then cleared).
EditOutcome ClearPatchSet(PatchLibrary& lib, Consent consent);

// Empties the available list; needs consent while ConfirmListClear is set.
EditOutcome ClearAvailableList(PatchLibrary& lib, Consent consent);

// An edit applied from the voice editor: the entry with `id` takes `record` and `name`
// (labelled anew, its number kept) and keeps what it held before its first fit or edit, so
// that Revert to Original can bring it back. False when the store holds no such entry.
bool ApplyEntryEdit(PatchStore& store, EntryId id, const PackedVoice& record,
                    std::string_view name);

// Edit > Revert to Original: each selected entry of `store` that was fitted or edited takes
// back its original record and name. Gives how many did.
int RevertToOriginal(PatchStore& store);

void SelectAllEntries(PatchLibrary& lib, PatchList& list);
void SelectNoEntries(PatchLibrary& lib, PatchList& list);

}  // namespace korvane
