// Control, menu and command ids of the main window and its dialogs.
#pragma once

namespace korvane::ids {

// Main window controls.
inline constexpr int kTitleText = 102;
inline constexpr int kSetLabel = 103;
inline constexpr int kAvailableList = 109;
inline constexpr int kSetList = 110;
inline constexpr int kAvailableLabel = 132;
inline constexpr int kOutputLabel = 133;
inline constexpr int kAvailableSelectAll = 1002;
inline constexpr int kAvailableRemove = 1003;
inline constexpr int kSetSend = 1004;
inline constexpr int kAvailableClearList = 1005;
inline constexpr int kAvailableSelectNone = 1006;
inline constexpr int kOutputPane = 1007;
inline constexpr int kClearOutput = 1008;
inline constexpr int kAvailableSend = 1009;
inline constexpr int kTransfer = 1010;
inline constexpr int kSetSelectAll = 1011;
inline constexpr int kSetRemove = 1012;
inline constexpr int kMoveUp = 1013;
inline constexpr int kMoveDown = 1014;
inline constexpr int kSetClearList = 1015;
inline constexpr int kSetSelectNone = 1016;
inline constexpr int kRename = 1017;
inline constexpr int kPlayNote = 1018;
inline constexpr int kDeviceList = 1028;

// Menu 122 and its accelerators.
inline constexpr int kMenuAbout = 105;
inline constexpr int kMenuOpen = 107;
inline constexpr int kMenuExit = 108;
inline constexpr int kMenuSave = 32776;
inline constexpr int kMenuSaveAs = 32778;
inline constexpr int kMenuNew = 32785;
inline constexpr int kMenuSettings = 32793;
// Edit > Find... (Ctrl+F).
inline constexpr int kMenuFind = 32810;
// The Edit menu.
inline constexpr int kMenuSelectDx9Ready = 32794;
inline constexpr int kMenuSelectDuplicates = 32795;
// File > Receive from DX9... (Ctrl+R).
inline constexpr int kMenuReceive = 32796;

// Dialog buttons, and what Enter and Esc give in the main window (both do nothing there).
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;

// "Rename Patch" dialog (136).
inline constexpr int kRenameEdit = 1025;
inline constexpr int kRenameOk = 1026;
inline constexpr int kRenameCancel = 1027;

// "Korvane Settings" dialog (138).
inline constexpr int kSettingsConfirmListClear = 1004;
inline constexpr int kSettingsConfirmRemove = 1005;
inline constexpr int kSettingsConfirmSend = 1034;
inline constexpr int kSettingsAutoSelect = 1006;
inline constexpr int kSettingsChannel = 1031;
inline constexpr int kSettingsWarnDx9Refusals = 1035;

// About box (104).
inline constexpr int kAboutIcon = 102;
inline constexpr int kAboutVersion = 131;
inline constexpr int kAboutSecondLine = 130;

// "Find" dialog (140); OK and Cancel are 1 and 2.
inline constexpr int kFindLabel = 1040;
inline constexpr int kFindEdit = 1041;

// "Receive from DX9" dialog (142); Cancel is 2.
inline constexpr int kReceiveDevice = 1042;
inline constexpr int kReceiveSteps = 1043;
inline constexpr int kReceiveProgress = 1044;
inline constexpr int kReceiveBytes = 1045;
inline constexpr int kReceiveStatus = 1046;

// The main window's send progress bar, beside the device list; shown only while a send is
// on the wire.
inline constexpr int kSendProgress = 1047;

}  // namespace korvane::ids
