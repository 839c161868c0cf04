// Editing the two stores after an import: copying available entries into the patch set,
// removing, moving, renaming, clearing and selecting entries. Every operation keeps entry i
// of a list and record i of its store together. None of them asks the user anything: those
// that need agreement return NeedsConfirmation until they are run with Consent::Given.
#pragma once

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
EditOutcome RemoveSelectedEntries(PatchLibrary& lib, StoreRef store, Consent consent);

// The set's Remove command: RemoveSelectedEntries on the set, then marks the set unmodified
// when it is left empty.
EditOutcome RemoveSelectedSetEntries(PatchLibrary& lib, Consent consent);

// Move the one selected set entry (label and record) one place up or down; it stays the only
// selected entry. Nothing changes unless exactly one entry is selected and it can move.
void MoveSetEntryUp(PatchLibrary& lib);
void MoveSetEntryDown(PatchLibrary& lib);

// The start of a rename: the one selected set entry and the name its label shows.
struct RenameStart {
    enum class Result { Ready, NoSingleSelection, UnreadableLabel } result = Result::Ready;
    int position = -1;
    std::string prefix;  // "[007]"
    std::string name;    // what the rename dialog starts with
};
RenameStart BeginRename(const PatchLibrary& lib);

// Renames the entry of a Ready start to `typed`: the label keeps its "[nnn]" prefix and takes
// as many characters of the new name as fit 10 UTF-16 units (a whole voice name), as the
// window system counts them (a character outside the Basic Multilingual Plane takes two); the
// record's name field becomes the name's UTF-8 bytes when they fit its 10 bytes, else all zero.
// Leaves setModified alone.
void FinishRename(PatchLibrary& lib, const RenameStart& start, std::string_view typed);

// Empties the set; needs consent while ConfirmListClear is set and the set holds entries.
// Done when the set is left empty (setModified is then cleared).
EditOutcome ClearPatchSet(PatchLibrary& lib, Consent consent);

// Empties the available list; needs consent while ConfirmListClear is set.
EditOutcome ClearAvailableList(PatchLibrary& lib, Consent consent);

void SelectAllEntries(PatchLibrary& lib, PatchList& list);
void SelectNoEntries(PatchLibrary& lib, PatchList& list);

}  // namespace korvane
