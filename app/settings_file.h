// The settings file: "Korvane.ini" in the directory that was current at start, an INI file
// whose section "GENERAL" holds the settings.
#pragma once

#include <filesystem>

#include "files/atomic_file.h"
#include "library/settings.h"

namespace korvane {

std::filesystem::path SettingsPath(const std::filesystem::path& startDirectory);

// Section and key names are matched without regard to case. A missing file, section or key
// gives that setting's default. A boolean is true exactly when its value is "Yes" in any
// case. A channel that is not a whole decimal number in 1..16 is taken as 1.
// A settings file that is not a regular file (a folder, a FIFO, a device) is never read, and
// `notRegular`, when given, is set.
Settings LoadSettings(const std::filesystem::path& settingsPath, bool* notRegular = nullptr);

// Writes the keys into section "GENERAL" (ConfirmListClear, ConfirmRemove, ConfirmSend and
// AutoSelectLoaded as "Yes" or "No", SendMIDIChannel in decimal, WarnDX9Refusals as "Yes" or
// "No", then ReceiveMIDIDevice, the input device's name, once one was chosen), replacing their
// values in place and adding missing ones at the end of the section; creates the section and
// the file when needed. Everything else in the file is kept as it was. The file is replaced
// whole, so a failed write leaves the old file intact; false then, and the caller need not
// report it. A file that exists but is read-only or unreadable is not touched. Writes through
// `writer`, which tests replace.
bool SaveSettings(const std::filesystem::path& settingsPath, const Settings& settings,
                  files::FileWriter& writer = files::SystemFileWriter());

}  // namespace korvane
