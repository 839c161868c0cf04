// The program's modal dialogs from their templates (104, 136, 138, 140, 142, 144), the system's
// file dialogs and message boxes. Each dialog is one function: it takes what the dialog shows and
// gives what the user chose.
#pragma once

#include <windows.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/dialogs.h"
#include "app/receive_session.h"
#include "app/resource_ids.h"
#include "library/settings.h"

namespace korvane::win32 {

// Template ids of the resources.
inline constexpr int kMainWindowTemplate = IDD_MAIN_WINDOW;
inline constexpr int kAboutTemplate = IDD_ABOUT;
inline constexpr int kRenameTemplate = IDD_RENAME;
inline constexpr int kSettingsTemplate = IDD_SETTINGS;
inline constexpr int kFindTemplate = IDD_FIND;
inline constexpr int kReceiveTemplate = IDD_RECEIVE;
inline constexpr int kChoiceTemplate = IDD_CHOICE;
inline constexpr int kMenuResource = IDR_MAIN_MENU;
inline constexpr int kAcceleratorResource = IDR_MAIN_MENU;
inline constexpr int kIconResource = IDI_KORVANE;

// The ids that Enter and Esc give are the system's; app/resource_ids.h writes them as numbers,
// as the core that includes it knows no windows.h.
static_assert(IDC_MAIN_ENTER == IDOK && IDC_SETTINGS_OK == IDOK && IDC_ABOUT_OK == IDOK &&
              IDC_FIND_OK == IDOK && IDC_CHOICE_FIRST == IDOK);
static_assert(IDC_MAIN_ESCAPE == IDCANCEL && IDC_RENAME_ESCAPE == IDCANCEL &&
              IDC_SETTINGS_CANCEL == IDCANCEL && IDC_ABOUT_ESCAPE == IDCANCEL &&
              IDC_FIND_CANCEL == IDCANCEL && IDC_RECEIVE_CANCEL == IDCANCEL &&
              IDC_CHOICE_CANCEL == IDCANCEL);

// "Rename Patch" (136), placed at 300,15 dialog units from the owner's client origin. The
// edit field's whole text for OK (1026) or Enter; nothing for Cancel (1027) or the close box.
// Esc does nothing.
std::optional<std::string> RunRenameDialog(HINSTANCE instance, HWND owner, std::string_view name);

// "Korvane Settings" (138): the settings as OK left them, nothing for Cancel, Esc or the
// close box. Its "Prepare DX9" calls `prepareDx9` with the channel the dialog shows.
std::optional<Settings> RunSettingsDialog(HINSTANCE instance, HWND owner, const Settings& settings,
                                          const std::function<void(MidiChannel)>& prepareDx9 = {});

// "Find" (140) over the available list or, with `inSet`, the set: the text to look for
// (at most 10 characters) for OK or Enter; nothing for an empty text, Cancel, Esc or the
// close box.
std::optional<std::string> RunFindDialog(HINSTANCE instance, HWND owner, bool inSet);

// "Receive from DX9" (142) over the session: its input devices (position `chosen` first,
// when given), the DX9's panel steps, the dump's progress in bytes and Cancel. The wait starts
// once the dialog shows and again on each other device chosen; the session is polled on a
// timer, and the dialog ends by itself once the wait is over. Cancel, Esc and the close box
// stop the wait. Without input devices it says so instead of waiting.
void RunReceiveDialog(HINSTANCE instance, HWND owner, ReceiveSession& session,
                      std::optional<std::size_t> chosen);

// The question with two named answers (144): `text` under `title`, the buttons `first` (the
// default: Enter), `second` and Cancel; Esc and the close box give Cancel.
ChoiceAnswer RunChoiceDialog(HINSTANCE instance, HWND owner, std::string_view text,
                             std::string_view title, std::string_view first,
                             std::string_view second);

// The About box (104): OK, Enter, Esc and the close box end it.
void ShowAboutBox(HINSTANCE instance, HWND owner);

BoxAnswer RunMessageBox(HWND owner, std::string_view text, std::string_view title, BoxIcon icon,
                        BoxButtons buttons);

// The system's open dialog with multiple selection: the chosen files' paths in the order
// the dialog gives them; empty when cancelled or when it could not be shown.
std::vector<std::filesystem::path> RunOpenFileDialog(HWND owner);

// The system's save dialog, without owner window; nothing when cancelled or when it failed.
std::optional<SaveDialogChoice> RunSaveFileDialog(std::string_view initialName);

}  // namespace korvane::win32
