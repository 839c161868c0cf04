// The numbers of the native windows' resources: the templates, the menu and its accelerators,
// and every control and menu item. app/resources/korvane_windows.rc lays the windows out with
// these names and app/ids.h makes its typed ids of them, so each number is written once. The
// resource compiler understands nothing of C++ but the preprocessor's #define: this header
// holds nothing else.
//
// A number repeats from one window to another, never within one.
#ifndef KORVANE_APP_RESOURCE_IDS_H
#define KORVANE_APP_RESOURCE_IDS_H

// The program's icon (app/resources/korvane.rc), also shown in the About box.
#define IDI_KORVANE 1

// Templates, and the main window's menu with its accelerator table (one number for both).
#define IDD_ABOUT 104
#define IDD_MAIN_WINDOW 106
#define IDR_MAIN_MENU 122
#define IDD_RENAME 136
#define IDD_SETTINGS 138
#define IDD_FIND 140
#define IDD_RECEIVE 142
#define IDD_CHOICE 144

// A control that is never addressed: a fixed label or a group box.
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// The main window (IDD_MAIN_WINDOW). Enter and Esc give the system's IDOK and IDCANCEL, which
// have no control there.
#define IDC_MAIN_ENTER 1
#define IDC_MAIN_ESCAPE 2
#define IDC_MAIN_TITLE_TEXT 102
#define IDC_MAIN_SET_LABEL 103
#define IDC_MAIN_AVAILABLE_LIST 109
#define IDC_MAIN_SET_LIST 110
#define IDC_MAIN_AVAILABLE_LABEL 132
#define IDC_MAIN_OUTPUT_LABEL 133
#define IDC_MAIN_AVAILABLE_SELECT_ALL 1002
#define IDC_MAIN_AVAILABLE_REMOVE 1003
#define IDC_MAIN_SET_SEND 1004
#define IDC_MAIN_AVAILABLE_CLEAR_LIST 1005
#define IDC_MAIN_AVAILABLE_SELECT_NONE 1006
#define IDC_MAIN_OUTPUT_PANE 1007
#define IDC_MAIN_CLEAR_OUTPUT 1008
#define IDC_MAIN_AVAILABLE_SEND 1009
#define IDC_MAIN_TRANSFER 1010
#define IDC_MAIN_SET_SELECT_ALL 1011
#define IDC_MAIN_SET_REMOVE 1012
#define IDC_MAIN_MOVE_UP 1013
#define IDC_MAIN_MOVE_DOWN 1014
#define IDC_MAIN_SET_CLEAR_LIST 1015
#define IDC_MAIN_SET_SELECT_NONE 1016
#define IDC_MAIN_RENAME 1017
#define IDC_MAIN_PLAY_NOTE 1018
#define IDC_MAIN_DEVICE_LIST 1028
#define IDC_MAIN_SEND_PROGRESS 1047
#define IDC_MAIN_PREVIEW 1048

// The main window's menu items (IDR_MAIN_MENU).
#define IDM_ABOUT 105
#define IDM_OPEN 107
#define IDM_EXIT 108
#define IDM_SAVE 32776
#define IDM_SAVE_AS 32778
#define IDM_NEW 32785
#define IDM_SETTINGS 32793
#define IDM_SELECT_DX9_READY 32794
#define IDM_SELECT_DUPLICATES 32795
#define IDM_RECEIVE 32796
#define IDM_FIND 32810
#define IDM_PREVIEW_AS_DX9 32811
#define IDM_PREVIEW_ORIGINAL 32812
#define IDM_FIT_TO_DX9 32813
#define IDM_EDIT_VOICE 32814
#define IDM_FIT_TO_DX9_THOROUGH 32815
#define IDM_UNDO 32830
#define IDM_REDO 32831
#define IDM_REVERT_TO_ORIGINAL 32832
// The DX9 menu: Korvane presses the DX9's buttons through MIDI.
#define IDM_PREPARE_DX9 32900
#define IDM_STORE_ON_DX9 32901
#define IDM_SELECT_ON_DX9 32902

// "Rename Patch" (IDD_RENAME). Its OK and Cancel are buttons of its own; Esc gives IDCANCEL.
#define IDC_RENAME_ESCAPE 2
#define IDC_RENAME_EDIT 1025
#define IDC_RENAME_OK 1026
#define IDC_RENAME_CANCEL 1027

// "Korvane Settings" (IDD_SETTINGS). OK and Cancel are the system's IDOK and IDCANCEL, so
// Enter and Esc give them too.
#define IDC_SETTINGS_OK 1
#define IDC_SETTINGS_CANCEL 2
#define IDC_SETTINGS_CONFIRM_LIST_CLEAR 1004
#define IDC_SETTINGS_CONFIRM_REMOVE 1005
#define IDC_SETTINGS_AUTO_SELECT 1006
#define IDC_SETTINGS_CHANNEL 1031
#define IDC_SETTINGS_CONFIRM_SEND 1034
#define IDC_SETTINGS_WARN_DX9_REFUSALS 1035
#define IDC_SETTINGS_PREPARE_DX9 1036

// The About box (IDD_ABOUT). OK is the system's IDOK; Esc gives IDCANCEL, which ends the box
// as OK does.
#define IDC_ABOUT_OK 1
#define IDC_ABOUT_ESCAPE 2
#define IDC_ABOUT_ICON 102
#define IDC_ABOUT_SECOND_LINE 130
#define IDC_ABOUT_VERSION 131

// "Find" (IDD_FIND). OK and Cancel are the system's IDOK and IDCANCEL.
#define IDC_FIND_OK 1
#define IDC_FIND_CANCEL 2
#define IDC_FIND_LABEL 1040
#define IDC_FIND_EDIT 1041

// "Receive from DX9" (IDD_RECEIVE). Cancel is the system's IDCANCEL, which Esc gives.
#define IDC_RECEIVE_CANCEL 2
#define IDC_RECEIVE_DEVICE 1042
#define IDC_RECEIVE_STEPS 1043
#define IDC_RECEIVE_PROGRESS 1044
#define IDC_RECEIVE_BYTES 1045
#define IDC_RECEIVE_STATUS 1046
#define IDC_RECEIVE_START 1047

// The question with two named answers and Cancel (IDD_CHOICE). The first answer is the
// system's IDOK, which Enter gives; Cancel is IDCANCEL, which Esc and the close box give.
#define IDC_CHOICE_FIRST 1
#define IDC_CHOICE_CANCEL 2
#define IDC_CHOICE_TEXT 1049
#define IDC_CHOICE_SECOND 1050

#endif
