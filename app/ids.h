// Control, menu and command ids of the main window and its dialogs, one enum per window. The
// numbers are those of the Windows resource templates and accelerators, which cannot name an
// enum; ids repeat from one window to another (1004 is the set's Send button in the main
// window and "Confirm List Clears" in the settings), never within one. An int becomes an id
// only through IdFrom, and goes back through ToInt, at the window system's border.
#pragma once

#include <concepts>
#include <optional>
#include <span>
#include <string_view>

namespace korvane {

// The main window's controls and its menu commands: both arrive as its commands.
enum class MainWindowId : int {
    // What Enter and Esc give in the main window; both do nothing there.
    Enter = 1,
    Escape = 2,

    TitleText = 102,
    SetLabel = 103,
    AvailableList = 109,
    SetList = 110,
    AvailableLabel = 132,
    OutputLabel = 133,
    AvailableSelectAll = 1002,
    AvailableRemove = 1003,
    SetSend = 1004,
    AvailableClearList = 1005,
    AvailableSelectNone = 1006,
    OutputPane = 1007,
    ClearOutput = 1008,
    AvailableSend = 1009,
    Transfer = 1010,
    SetSelectAll = 1011,
    SetRemove = 1012,
    MoveUp = 1013,
    MoveDown = 1014,
    SetClearList = 1015,
    SetSelectNone = 1016,
    Rename = 1017,
    PlayNote = 1018,
    DeviceList = 1028,
    // The send progress bar beside the device list; shown only while a send is on the wire.
    SendProgress = 1047,
    Preview = 1048,  // beside Play Note: Edit > Preview as DX9

    // Menu 122 and its accelerators.
    MenuAbout = 105,
    MenuOpen = 107,
    MenuExit = 108,
    MenuSave = 32776,
    MenuSaveAs = 32778,
    MenuNew = 32785,
    MenuSettings = 32793,
    MenuSelectDx9Ready = 32794,
    MenuSelectDuplicates = 32795,
    MenuReceive = 32796,          // File > Receive from DX9... (Ctrl+R)
    MenuFind = 32810,             // Edit > Find... (Ctrl+F)
    MenuPreviewAsDx9 = 32811,     // Edit > Preview as DX9 (Ctrl+P)
    MenuPreviewOriginal = 32812,  // Edit > Preview Original (Ctrl+Shift+P)
    MenuFitToDx9 = 32813,         // Edit > Fit to DX9 (Ctrl+T)
};

// "Rename Patch" (136).
enum class RenameId : int {
    Escape = 2,  // what Esc gives; it does nothing here
    Edit = 1025,
    Ok = 1026,
    Cancel = 1027,
};

// "Korvane Settings" (138). OK and Cancel are the system's, so Enter and Esc give them too.
enum class SettingsId : int {
    Ok = 1,
    Cancel = 2,
    ConfirmListClear = 1004,
    ConfirmRemove = 1005,
    AutoSelect = 1006,
    Channel = 1031,
    ConfirmSend = 1034,
    WarnDx9Refusals = 1035,
};

// The About box (104). Esc gives 2, which ends it as OK does.
enum class AboutId : int {
    Ok = 1,
    Escape = 2,
    Icon = 102,
    SecondLine = 130,
    Version = 131,
};

// "Find" (140). OK and Cancel are the system's, so Enter and Esc give them too.
enum class FindId : int {
    Ok = 1,
    Cancel = 2,
    Label = 1040,
    Edit = 1041,
};

// "Receive from DX9" (142). Esc gives Cancel.
enum class ReceiveId : int {
    Cancel = 2,
    Device = 1042,
    Steps = 1043,
    Progress = 1044,
    Bytes = 1045,
    Status = 1046,
};

// The question with two named answers and Cancel (144). Enter gives the first answer, Esc
// and the close box Cancel.
enum class ChoiceId : int {
    First = 1,
    Cancel = 2,
    Text = 1049,
    Second = 1050,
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
    {ReceiveId::Cancel, "receiveCancel"}, {ReceiveId::Device, "receiveDevice"},
    {ReceiveId::Steps, "receiveSteps"},   {ReceiveId::Progress, "receiveProgress"},
    {ReceiveId::Bytes, "receiveBytes"},   {ReceiveId::Status, "receiveStatus"},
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
