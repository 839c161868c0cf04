// Control, menu and command ids of the main window and its dialogs, one enum per window, made
// of the numbers app/resource_ids.h names for the Windows resource templates and accelerators
// (which cannot name an enum). Ids repeat from one window to another (1004 is the set's Send
// button in the main window and "Confirm List Clears" in the settings), never within one. An
// int becomes an id only through IdFrom, and goes back through ToInt, at the window system's
// border.
#pragma once

#include <concepts>
#include <optional>
#include <span>
#include <string_view>

#include "app/resource_ids.h"

namespace korvane {

// The main window's controls and its menu commands: both arrive as its commands.
enum class MainWindowId : int {
    // What Enter and Esc give in the main window; both do nothing there.
    Enter = IDC_MAIN_ENTER,
    Escape = IDC_MAIN_ESCAPE,

    TitleText = IDC_MAIN_TITLE_TEXT,
    SetLabel = IDC_MAIN_SET_LABEL,
    AvailableList = IDC_MAIN_AVAILABLE_LIST,
    SetList = IDC_MAIN_SET_LIST,
    AvailableLabel = IDC_MAIN_AVAILABLE_LABEL,
    OutputLabel = IDC_MAIN_OUTPUT_LABEL,
    AvailableSelectAll = IDC_MAIN_AVAILABLE_SELECT_ALL,
    AvailableRemove = IDC_MAIN_AVAILABLE_REMOVE,
    SetSend = IDC_MAIN_SET_SEND,
    AvailableClearList = IDC_MAIN_AVAILABLE_CLEAR_LIST,
    AvailableSelectNone = IDC_MAIN_AVAILABLE_SELECT_NONE,
    OutputPane = IDC_MAIN_OUTPUT_PANE,
    ClearOutput = IDC_MAIN_CLEAR_OUTPUT,
    AvailableSend = IDC_MAIN_AVAILABLE_SEND,
    Transfer = IDC_MAIN_TRANSFER,
    SetSelectAll = IDC_MAIN_SET_SELECT_ALL,
    SetRemove = IDC_MAIN_SET_REMOVE,
    MoveUp = IDC_MAIN_MOVE_UP,
    MoveDown = IDC_MAIN_MOVE_DOWN,
    SetClearList = IDC_MAIN_SET_CLEAR_LIST,
    SetSelectNone = IDC_MAIN_SET_SELECT_NONE,
    Rename = IDC_MAIN_RENAME,
    PlayNote = IDC_MAIN_PLAY_NOTE,
    DeviceList = IDC_MAIN_DEVICE_LIST,
    // The send progress bar beside the device list; shown only while a send is on the wire.
    SendProgress = IDC_MAIN_SEND_PROGRESS,
    Preview = IDC_MAIN_PREVIEW,  // beside Play Note: Edit > Preview as DX9

    // The menu and its accelerators.
    MenuAbout = IDM_ABOUT,
    MenuOpen = IDM_OPEN,
    MenuExit = IDM_EXIT,
    MenuSave = IDM_SAVE,
    MenuSaveAs = IDM_SAVE_AS,
    MenuNew = IDM_NEW,
    MenuSettings = IDM_SETTINGS,
    MenuSelectDx9Ready = IDM_SELECT_DX9_READY,
    MenuSelectDuplicates = IDM_SELECT_DUPLICATES,
    MenuReceive = IDM_RECEIVE,                      // File > Receive from DX9... (Ctrl+R)
    MenuFind = IDM_FIND,                            // Edit > Find... (Ctrl+F)
    MenuPreviewAsDx9 = IDM_PREVIEW_AS_DX9,          // Edit > Preview as DX9 (Ctrl+P)
    MenuPreviewOriginal = IDM_PREVIEW_ORIGINAL,     // Edit > Preview Original (Ctrl+Shift+P)
    MenuFitToDx9 = IDM_FIT_TO_DX9,                  // Edit > Fit to DX9 (Ctrl+T)
    MenuUndo = IDM_UNDO,                            // Edit > Undo (Ctrl+Z)
    MenuRedo = IDM_REDO,                            // Edit > Redo (Ctrl+Y)
    MenuRevertToOriginal = IDM_REVERT_TO_ORIGINAL,  // Edit > Revert to Original
    MenuPrepareDx9 = IDM_PREPARE_DX9,               // DX9 > Prepare DX9
    MenuStoreOnDx9 = IDM_STORE_ON_DX9,              // DX9 > Store on the DX9 (the set's entry)
    MenuSelectOnDx9 = IDM_SELECT_ON_DX9,            // DX9 > Select on the DX9
    MenuEditVoice = IDM_EDIT_VOICE,                 // Edit > Edit Voice... (Ctrl+E)
    // Edit > Fit to DX9 (Thorough) (Ctrl+Shift+T)
    MenuFitToDx9Thorough = IDM_FIT_TO_DX9_THOROUGH,
};

// "Rename Patch" (136).
enum class RenameId : int {
    Escape = IDC_RENAME_ESCAPE,  // what Esc gives; it does nothing here
    Edit = IDC_RENAME_EDIT,
    Ok = IDC_RENAME_OK,
    Cancel = IDC_RENAME_CANCEL,
};

// "Korvane Settings" (138). OK and Cancel are the system's, so Enter and Esc give them too.
enum class SettingsId : int {
    Ok = IDC_SETTINGS_OK,
    Cancel = IDC_SETTINGS_CANCEL,
    ConfirmListClear = IDC_SETTINGS_CONFIRM_LIST_CLEAR,
    ConfirmRemove = IDC_SETTINGS_CONFIRM_REMOVE,
    AutoSelect = IDC_SETTINGS_AUTO_SELECT,
    Channel = IDC_SETTINGS_CHANNEL,
    ConfirmSend = IDC_SETTINGS_CONFIRM_SEND,
    WarnDx9Refusals = IDC_SETTINGS_WARN_DX9_REFUSALS,
    PrepareDx9 = IDC_SETTINGS_PREPARE_DX9,  // in the MIDI part: Korvane prepares the DX9
};

// The About box (104). Esc gives 2, which ends it as OK does.
enum class AboutId : int {
    Ok = IDC_ABOUT_OK,
    Escape = IDC_ABOUT_ESCAPE,
    Icon = IDC_ABOUT_ICON,
    SecondLine = IDC_ABOUT_SECOND_LINE,
    Version = IDC_ABOUT_VERSION,
};

// "Find" (140). OK and Cancel are the system's, so Enter and Esc give them too.
enum class FindId : int {
    Ok = IDC_FIND_OK,
    Cancel = IDC_FIND_CANCEL,
    Label = IDC_FIND_LABEL,
    Edit = IDC_FIND_EDIT,
};

// "Receive from DX9" (142). Esc gives Cancel.
enum class ReceiveId : int {
    Cancel = IDC_RECEIVE_CANCEL,
    Device = IDC_RECEIVE_DEVICE,
    Steps = IDC_RECEIVE_STEPS,
    Progress = IDC_RECEIVE_PROGRESS,
    Bytes = IDC_RECEIVE_BYTES,
    Status = IDC_RECEIVE_STATUS,
    StartFromKorvane = IDC_RECEIVE_START,  // "Start the dump from Korvane"
};

// The question with two named answers and Cancel (144). Enter gives the first answer, Esc
// and the close box Cancel.
enum class ChoiceId : int {
    First = IDC_CHOICE_FIRST,
    Cancel = IDC_CHOICE_CANCEL,
    Text = IDC_CHOICE_TEXT,
    Second = IDC_CHOICE_SECOND,
};

template <typename Id>
concept WindowId = std::same_as<Id, MainWindowId> || std::same_as<Id, RenameId> ||
    std::same_as<Id, SettingsId> || std::same_as<Id, AboutId> || std::same_as<Id, FindId> ||
    std::same_as<Id, ReceiveId> || std::same_as<Id, ChoiceId>;

// What an id stands for: a control of the window's layout, an item of its menu, or what a key
// gives (no control of its own).
enum class IdKind { Control, MenuItem, Key };

// Every id of a window with its name: the object name a platform gives the control or menu
// item, written as the window's own widgets are named.
template <WindowId Id>
struct NamedId {
    Id id;
    std::string_view name;
    IdKind kind = IdKind::Control;
};

inline constexpr NamedId<MainWindowId> kMainWindowIds[] = {
    {MainWindowId::Enter, "enterKey", IdKind::Key},
    {MainWindowId::Escape, "escapeKey", IdKind::Key},
    {MainWindowId::TitleText, "titleText"},
    {MainWindowId::SetLabel, "setLabel"},
    {MainWindowId::AvailableList, "availableList"},
    {MainWindowId::SetList, "setList"},
    {MainWindowId::AvailableLabel, "availableLabel"},
    {MainWindowId::OutputLabel, "outputLabel"},
    {MainWindowId::AvailableSelectAll, "availableSelectAllButton"},
    {MainWindowId::AvailableRemove, "availableRemoveButton"},
    {MainWindowId::SetSend, "setSendButton"},
    {MainWindowId::AvailableClearList, "availableClearListButton"},
    {MainWindowId::AvailableSelectNone, "availableSelectNoneButton"},
    {MainWindowId::OutputPane, "outputPane"},
    {MainWindowId::ClearOutput, "clearOutputButton"},
    {MainWindowId::AvailableSend, "availableSendButton"},
    {MainWindowId::Transfer, "transferButton"},
    {MainWindowId::SetSelectAll, "setSelectAllButton"},
    {MainWindowId::SetRemove, "setRemoveButton"},
    {MainWindowId::MoveUp, "moveUpButton"},
    {MainWindowId::MoveDown, "moveDownButton"},
    {MainWindowId::SetClearList, "setClearListButton"},
    {MainWindowId::SetSelectNone, "setSelectNoneButton"},
    {MainWindowId::Rename, "renameButton"},
    {MainWindowId::PlayNote, "playNoteButton"},
    {MainWindowId::DeviceList, "deviceList"},
    {MainWindowId::SendProgress, "sendProgress"},
    {MainWindowId::Preview, "previewButton"},
    {MainWindowId::MenuAbout, "aboutAction", IdKind::MenuItem},
    {MainWindowId::MenuOpen, "openAction", IdKind::MenuItem},
    {MainWindowId::MenuExit, "exitAction", IdKind::MenuItem},
    {MainWindowId::MenuSave, "saveAction", IdKind::MenuItem},
    {MainWindowId::MenuSaveAs, "saveAsAction", IdKind::MenuItem},
    {MainWindowId::MenuNew, "newAction", IdKind::MenuItem},
    {MainWindowId::MenuSettings, "settingsAction", IdKind::MenuItem},
    {MainWindowId::MenuSelectDx9Ready, "selectDx9ReadyAction", IdKind::MenuItem},
    {MainWindowId::MenuSelectDuplicates, "selectDuplicatesAction", IdKind::MenuItem},
    {MainWindowId::MenuReceive, "receiveAction", IdKind::MenuItem},
    {MainWindowId::MenuFind, "findAction", IdKind::MenuItem},
    {MainWindowId::MenuPreviewAsDx9, "previewAsDx9Action", IdKind::MenuItem},
    {MainWindowId::MenuPreviewOriginal, "previewOriginalAction", IdKind::MenuItem},
    {MainWindowId::MenuFitToDx9, "fitToDx9Action", IdKind::MenuItem},
    {MainWindowId::MenuFitToDx9Thorough, "fitToDx9ThoroughAction", IdKind::MenuItem},
    {MainWindowId::MenuUndo, "undoAction", IdKind::MenuItem},
    {MainWindowId::MenuRedo, "redoAction", IdKind::MenuItem},
    {MainWindowId::MenuRevertToOriginal, "revertToOriginalAction", IdKind::MenuItem},
    {MainWindowId::MenuPrepareDx9, "prepareDx9Action", IdKind::MenuItem},
    {MainWindowId::MenuStoreOnDx9, "storeOnDx9Action", IdKind::MenuItem},
    {MainWindowId::MenuSelectOnDx9, "selectOnDx9Action", IdKind::MenuItem},
    {MainWindowId::MenuEditVoice, "editVoiceAction", IdKind::MenuItem},
};

inline constexpr NamedId<RenameId> kRenameIds[] = {
    {RenameId::Escape, "renameEscapeKey", IdKind::Key},
    {RenameId::Edit, "renameEdit"},
    {RenameId::Ok, "renameOkButton"},
    {RenameId::Cancel, "renameCancelButton"},
};

inline constexpr NamedId<SettingsId> kSettingsIds[] = {
    {SettingsId::Ok, "settingsOkButton"},
    {SettingsId::Cancel, "settingsCancelButton"},
    {SettingsId::ConfirmListClear, "settingsConfirmListClear"},
    {SettingsId::ConfirmRemove, "settingsConfirmRemove"},
    {SettingsId::AutoSelect, "settingsAutoSelect"},
    {SettingsId::Channel, "settingsChannel"},
    {SettingsId::ConfirmSend, "settingsConfirmSend"},
    {SettingsId::WarnDx9Refusals, "settingsWarnDx9Refusals"},
    {SettingsId::PrepareDx9, "settingsPrepareDx9"},
};

inline constexpr NamedId<AboutId> kAboutIds[] = {
    {AboutId::Ok, "aboutOkButton"},     {AboutId::Escape, "aboutEscapeKey", IdKind::Key},
    {AboutId::Icon, "aboutIcon"},       {AboutId::SecondLine, "aboutSecondLine"},
    {AboutId::Version, "aboutVersion"},
};

inline constexpr NamedId<FindId> kFindIds[] = {
    {FindId::Ok, "findOkButton"},
    {FindId::Cancel, "findCancelButton"},
    {FindId::Label, "findLabel"},
    {FindId::Edit, "findEdit"},
};

inline constexpr NamedId<ReceiveId> kReceiveIds[] = {
    {ReceiveId::Cancel, "receiveCancel"},
    {ReceiveId::Device, "receiveDevice"},
    {ReceiveId::Steps, "receiveSteps"},
    {ReceiveId::Progress, "receiveProgress"},
    {ReceiveId::Bytes, "receiveBytes"},
    {ReceiveId::Status, "receiveStatus"},
    {ReceiveId::StartFromKorvane, "receiveStartFromKorvane"},
};

inline constexpr NamedId<ChoiceId> kChoiceIds[] = {
    {ChoiceId::First, "choiceFirstButton"},
    {ChoiceId::Cancel, "choiceCancelButton"},
    {ChoiceId::Text, "choiceText"},
    {ChoiceId::Second, "choiceSecondButton"},
};

// The table of every id of the window that `Id` belongs to.
constexpr std::span<const NamedId<MainWindowId>> IdsOf(MainWindowId) {
    return kMainWindowIds;
}
constexpr std::span<const NamedId<RenameId>> IdsOf(RenameId) {
    return kRenameIds;
}
constexpr std::span<const NamedId<SettingsId>> IdsOf(SettingsId) {
    return kSettingsIds;
}
constexpr std::span<const NamedId<AboutId>> IdsOf(AboutId) {
    return kAboutIds;
}
constexpr std::span<const NamedId<FindId>> IdsOf(FindId) {
    return kFindIds;
}
constexpr std::span<const NamedId<ReceiveId>> IdsOf(ReceiveId) {
    return kReceiveIds;
}
constexpr std::span<const NamedId<ChoiceId>> IdsOf(ChoiceId) {
    return kChoiceIds;
}

template <WindowId Id>
constexpr int ToInt(Id id) {
    return static_cast<int>(id);
}

// The id of that window with this number; nothing for a number the window does not use.
template <WindowId Id>
constexpr std::optional<Id> IdFrom(int number) {
    for (const NamedId<Id>& entry : IdsOf(Id{})) {
        if (ToInt(entry.id) == number)
            return entry.id;
    }
    return std::nullopt;
}

// What the id stands for; a number no entry has counts as a control.
template <WindowId Id>
constexpr IdKind KindOf(Id id) {
    for (const NamedId<Id>& entry : IdsOf(id)) {
        if (entry.id == id)
            return entry.kind;
    }
    return IdKind::Control;
}

// The id's name from its window's table; empty for a number no entry has.
template <WindowId Id>
constexpr std::string_view NameOf(Id id) {
    for (const NamedId<Id>& entry : IdsOf(id)) {
        if (entry.id == id)
            return entry.name;
    }
    return {};
}

}  // namespace korvane
