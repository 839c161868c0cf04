// Editing the two stores after an import: copying available entries into the patch set,
// removing, moving, renaming, clearing and selecting entries. Every operation keeps entry i
// of a list and record i of its store together. Boxes are owned by the main window.
#pragma once

#include "app/platform/dialogs.h"
#include "library/patch_library.h"

namespace korvane {

// Appends the selected available entries (labels unchanged, records copied) to the set, in
// ascending order, until the set holds kSetCapacity entries; then shows the "Max DX9 Patches
// Reached" box saying how many were taken. Marks the set modified whenever anything was
// selected, even when nothing fitted. The available list and its selection stay as they are.
void TransferToSet(PatchLibrary& lib, DialogHost& dialogs);

// The "Max DX9 Patches Reached" box of a transfer that found the set full after taking
// `taken` entries.
void ShowSetFullBox(DialogHost& dialogs, int taken);

// Removes the selected entries of `store` with their records, after the user agrees when
// ConfirmRemove is set. Leaves setModified alone (see RemoveSelectedSetEntries).
void RemoveSelectedEntries(PatchLibrary& lib, StoreRef store, DialogHost& dialogs);

// The set's Remove command: RemoveSelectedEntries on the set, then marks the set unmodified
// when it is left empty.
void RemoveSelectedSetEntries(PatchLibrary& lib, DialogHost& dialogs);

// Move the one selected set entry (label and record) one place up or down; it stays the only
// selected entry. Nothing changes unless exactly one entry is selected and it can move.
void MoveSetEntryUp(PatchLibrary& lib);
void MoveSetEntryDown(PatchLibrary& lib);

// Renames the one selected set entry through the "Rename Patch" dialog: the label keeps its
// "[nnn]" prefix and takes as many characters of the new name as fit 10 UTF-16 units (a
// whole voice name), as the window system counts them (a character outside the Basic Multilingual
// Plane takes two); the record's name field becomes the name's UTF-8 bytes when they fit its 10
// bytes, else all zero. Leaves setModified alone.
void RenameSetEntry(PatchLibrary& lib, DialogHost& dialogs);

// Empties the set after the user agrees when ConfirmListClear is set and the set holds
// entries. True when the set is left empty (setModified is then cleared); false when the
// user said no and nothing changed.
bool ClearPatchSet(PatchLibrary& lib, DialogHost& dialogs);

// Empties the available list after the user agrees when ConfirmListClear is set.
void ClearAvailableList(PatchLibrary& lib, DialogHost& dialogs);

void SelectAllEntries(PatchLibrary& lib, PatchList& list);
void SelectNoEntries(PatchLibrary& lib, PatchList& list);

}  // namespace korvane
