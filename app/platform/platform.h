// What the application needs of the window system beyond the dialogs of DialogHost. Each
// platform (the Qt window in qt/, the native Windows one in win32/) implements it; the
// application logic is tested against a scripted fake.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/dx9_marks.h"
#include "app/ids.h"
#include "app/platform/dialogs.h"
#include "app/voice_editor.h"
#include "library/settings.h"
#include "midi/midi_output.h"

namespace korvane {

class ReceiveSession;

class Platform : public DialogHost {
  public:
    // The open dialog: multiple selection, file types "Sysex Files" (*.syx, first) and
    // "All Files" (*.*). Gives the chosen files' full paths in the order the dialog gives
    // them; empty when cancelled or when the dialog could not be shown.
    virtual std::vector<std::filesystem::path> RunOpenDialog() = 0;

    // The modal "Korvane Settings" dialog over a copy of the settings; true and the new
    // values when OK ended it, false (settings untouched) for Cancel, Esc or the close box.
    virtual bool RunSettingsDialog(Settings& settings) = 0;

    virtual void ShowAboutBox() = 0;

    // The modal "Receive from DX9" dialog over the session: the input devices (the session's
    // position `chosen` first, when given), the panel steps, the progress in bytes and Cancel.
    // It starts the wait at once and closes by itself once the wait is over; with no input
    // device it says so instead of waiting.
    virtual void RunReceiveDialog(ReceiveSession& session, std::optional<std::size_t> chosen) = 0;
    virtual void SetWindowTitle(std::string_view title) = 0;

    // The modal "Edit Voice" dialog over the session, its controls built from
    // VoiceEditorLayout(), the parameters in `start.marked` marked as read otherwise from the
    // record. True when OK ended it; Cancel, Esc and the close box give false.
    virtual bool RunVoiceEditor(VoiceEditorSession& session, const EditorStart& start) = 0;

    // Enables or disables a button, or greys a menu item (MenuSave, MenuSaveAs).
    virtual void SetControlEnabled(MainWindowId id, bool enabled) = 0;

    // Gives a menu item (MenuUndo, MenuRedo) the text it shows, its accelerator's kept.
    virtual void SetMenuItemText(MainWindowId id, std::string_view text) = 0;

    // Fills the device chooser once: the window keeps the entries sorted by name and
    // leaves none chosen.
    virtual void SetDeviceEntries(const std::vector<DeviceEntry>& devices) = 0;

    // Ends the main window (after the application has done its closing steps).
    virtual void DestroyMainWindow() = 0;

    // Shows whether the set has changes not yet saved (the window marks its title).
    virtual void ShowSetModified(bool modified) = 0;
    // Shows the DX9 marks of the entries of a list (AvailableList or SetList), one mark per entry
    // from the first; entries beyond the marks show none. Labels and selection stay as they are.
    virtual void ShowEntryMarks(MainWindowId listId, const std::vector<EntryMark>& marks) = 0;

    // The list (AvailableList or SetList) that the Edit menu acts on: the one that has, or
    // last had, the focus; the available list before either had it.
    virtual MainWindowId FocusedListId() const = 0;
};

}  // namespace korvane
