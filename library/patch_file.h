// Saving the patch set as a patch file: the set's dump (a single-voice dump for one entry, a
// 32-voice bulk dump for more) and, beside it, the name file that lists the entries' names.
// Each file is written atomically (files/atomic_file.h), so a failed save never leaves a
// truncated file behind nor destroys the one saved before.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/platform/dialogs.h"
#include "files/atomic_file.h"
#include "library/patch_library.h"

namespace korvane {

class OutputSink;

// The longest path, in characters, that a chosen patch file may have.
inline constexpr std::size_t kMaxPatchFilePathLength = 1023;

// Whether `path` has more than kMaxPatchFilePathLength characters.
bool IsPatchFilePathTooLong(const std::filesystem::path& path);

// Whether two paths name the same file for a file system that ignores letter case and, when
// `dropsTrailingDotsAndBlanks` (as Windows does), trailing '.' and ' ' of the last component.
bool NamesSameFile(const std::filesystem::path& a, const std::filesystem::path& b,
                   bool dropsTrailingDotsAndBlanks);

// File > Save (saveAs false: to the known patch file, or through the save dialog while none
// is known) and File > Save As (always through the dialog). Reports "Save File : <path>" and
// what WritePatchFile reports; true when both files were written. setModified becomes false
// on success and true on failure; a cancelled or refused dialog returns false and changes
// nothing.
bool SavePatchFile(PatchLibrary& lib, DialogHost& dialogs, bool saveAs,
                   files::FileWriter& writer = files::SystemFileWriter());

// Runs the save dialog, prefilled with the known patch file's display name or "*.syx". On a
// chosen file of at most kMaxPatchFilePathLength characters, makes it the known patch file
// and gives its path; nothing (and no change) when cancelled, when the dialog failed, or when
// the path is too long (reported).
std::optional<std::filesystem::path> ChoosePatchFile(PatchLibrary& lib, DialogHost& dialogs);

// Writes the set's dump to `dumpPath` and then, only when the dump was written, its name file
// beside it, so that a failed save never leaves a name file that lists another dump's voices.
// Reports "Patch Filename: <path>" and each failure. False when the set is empty, when the
// name file would be the dump file itself, or when either write failed.
bool WritePatchFile(PatchLibrary& lib, const std::filesystem::path& dumpPath,
                    files::FileWriter& writer = files::SystemFileWriter());

// Replace the file at `path` with exactly the given bytes, reporting a failure to `out`.
bool WriteDumpFile(OutputSink& out, const std::filesystem::path& path,
                   std::span<const std::uint8_t> bytes,
                   files::FileWriter& writer = files::SystemFileWriter());
bool WriteNameFile(OutputSink& out, const std::filesystem::path& path, std::string_view text,
                   files::FileWriter& writer = files::SystemFileWriter());

// The name-file text for the set: header naming both files, then "kk - name" per entry.
std::string MakeNameFileText(const PatchList& setList, const std::filesystem::path& dumpPath,
                             const std::filesystem::path& nameFilePath);

}  // namespace korvane
