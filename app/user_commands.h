// The set's commands as the user meets them: the library and MIDI operations, with the boxes
// and dialogs that go with them. The operations below app/ only say what they need (agreement,
// a name, a file); the functions of namespace `ask` ask through the DialogHost and carry on
// with the answer. Several share the name of the operation they wrap, so `ask::` tells at the
// call which of the two runs.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/platform/dialogs.h"
#include "library/patch_file.h"
#include "library/set_editing.h"
#include "midi/midi_output.h"

namespace korvane {

// Texts of the boxes these commands show, for korvane-cli, which reports them as lines instead.
inline constexpr std::string_view kSetFullTitle = "Max DX9 Patches Reached";
inline constexpr std::string_view kTooManyPatchesTitle = "Too Many Patches";
inline constexpr std::string_view kTooManyPatchesText =
    "More than 20 Patches Selected, unable to send this many patches to DX9 ";
inline constexpr std::string_view kSoftwarePortTitle = "MIDI Port";
inline constexpr std::string_view kSoftwarePortText =
    "Selected MIDI Out device is not a hardware port, cannot send data to DX9";
// The set-full box's text after a transfer that took `taken` entries.
std::string SetFullText(int taken);

// The rename field takes at most this many characters: a whole voice name. (The find
// field takes as many: it looks for part of one.)
inline constexpr int kRenameMaxLength = 10;

// How File > Save finds its file: KnownFileOrAsk saves to the known patch file, or through the
// save dialog while none is known (File > Save); AskForName always goes through the dialog
// (File > Save As).
enum class SaveMode { KnownFileOrAsk, AskForName };

namespace ask {

// A transfer into the set; when the set filled first, the "Max DX9 Patches Reached" box says
// how many entries were taken.
void TransferToSet(PatchLibrary& lib, DialogHost& dialogs);
void ShowSetFullBox(DialogHost& dialogs, int taken);

// Remove, after "Remove Selected Item(s) from List ?" while ConfirmRemove is set.
void RemoveSelectedEntries(PatchLibrary& lib, PatchStore& store, DialogHost& dialogs);
void RemoveSelectedSetEntries(PatchLibrary& lib, DialogHost& dialogs);

// Renames the one selected set entry through the "Rename Patch" dialog; a label that cannot
// be read gets the "Invalid Name" box instead.
void RenameSetEntry(PatchLibrary& lib, DialogHost& dialogs);

// Clear, after "Clear the list ?" while ConfirmListClear is set. ClearPatchSet is true when
// the set is left empty, false when the user said no.
bool ClearPatchSet(PatchLibrary& lib, DialogHost& dialogs);
void ClearAvailableList(PatchLibrary& lib, DialogHost& dialogs);

// File > Save and File > Save As (see SaveMode). True when both files were written; a cancelled
// or refused dialog returns false and changes nothing.
bool SavePatchFile(PatchLibrary& lib, DialogHost& dialogs, SaveMode mode,
                   files::FileWriter& writer = files::SystemFileWriter());

// Runs the save dialog and takes the chosen file as the known patch file (see
// AcceptChosenPatchFile); nothing when cancelled, failed or refused.
std::optional<std::filesystem::path> ChoosePatchFile(PatchLibrary& lib, DialogHost& dialogs);

// The Send buttons: too many voices get the "Too Many Patches" box, several the question
// "Send Patches to DX9 (will replace all current sounds) ?" while ConfirmSend is set. Given
// `prepareDx9`, that question's answers are "Send", "Prepare DX9" (which runs it first and
// sends only when it gives true) and Cancel. True when a dump was handed to the MIDI output.
bool SendSelection(MidiOutput& midi, PatchStore& store, const Settings& settings,
                   DialogHost& dialogs, const std::function<bool()>& prepareDx9 = {});

// Play Note.
void PlayNote(MidiOutput& midi, const Settings& settings, DialogHost& dialogs);

// The box that a send refused for its port deserves (the software-port box); nothing for the
// other results, which the output pane has shown.
void ShowSendRefusal(DialogHost& dialogs, SendResult result);

}  // namespace ask

}  // namespace korvane
