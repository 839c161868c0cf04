// Saving the patch set as a patch file: the set's dump (a single-voice dump for one entry, a
// 32-voice bulk dump for more) and, beside it, the name file that lists the entries' names.
// The two are written as a pair (files/atomic_file.h), so a failed save never leaves a
// truncated file behind, nor destroys the pair saved before, nor leaves a new dump beside an
// old name file unnoticed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "files/atomic_file.h"
#include "files/file_system.h"
#include "library/patch_library.h"

namespace korvane {

class OutputSink;

// A file chosen in the save dialog.
struct SaveDialogChoice {
    std::filesystem::path path;              // the chosen file's file-system path
    std::optional<std::string> displayName;  // as the system shows the file, if it could say
};

// The longest path, in characters, that a chosen patch file may have.
inline constexpr std::size_t kMaxPatchFilePathLength = 1023;

// Whether `path` has more than kMaxPatchFilePathLength characters.
bool IsPatchFilePathTooLong(const std::filesystem::path& path);

// Whether two paths name the same file for a file system that ignores letter case and treats
// trailing '.' and ' ' of the last component as `trailing` says.
bool NamesSameFile(const std::filesystem::path& a, const std::filesystem::path& b,
                   files::TrailingDotsAndBlanks trailing);

// What the save dialog starts with: the known patch file's display name, or "*.syx".
std::string SaveDialogInitialName(const PatchLibrary& lib);

// Takes the file chosen in the save dialog as the known patch file and gives its path; nothing
// (and no change) when the choice is empty or its path has more than kMaxPatchFilePathLength
// characters (reported).
std::optional<std::filesystem::path> AcceptChosenPatchFile(PatchLibrary& lib,
                                                           const SaveDialogChoice& choice);

// Saves the set to `target`: reports "Save File : <path>" and what WritePatchFile reports; true
// when both files were written. setModified becomes false on success and true on failure.
bool SavePatchFileTo(PatchLibrary& lib, const std::filesystem::path& target,
                     files::FileWriter& writer = files::SystemFileWriter());

// Writes the set's dump to `dumpPath` and its name file beside it as a pair (WritePatchPair).
// Reports "Patch Filename: <path>" and each failure. False when the set is empty, when the
// name file would be the dump file itself, or when the pair could not be written.
bool WritePatchFile(PatchLibrary& lib, const std::filesystem::path& dumpPath,
                    files::FileWriter& writer = files::SystemFileWriter());

// Writes a dump and its name file so that neither is replaced before both are written whole
// (files::ReplaceFilesAtomically), the name file first. A failure leaves both old files; a
// kill between the two renames leaves the old dump beside a name file whose dump check tells
// the import it belongs to another dump. Only regular files the user may write are
// replaced. Reports the failure ("... is read-only", "... is not a regular file", ...).
bool WritePatchPair(OutputSink& out, const std::filesystem::path& dumpPath,
                    std::span<const std::uint8_t> dump, const std::filesystem::path& nameFilePath,
                    std::string_view names, files::FileWriter& writer = files::SystemFileWriter());

// Reports why writing `path` failed, each line after `mark`; nothing when it was written.
void ReportWriteFailure(OutputSink& out, const std::filesystem::path& path,
                        files::WriteOutcome outcome, std::string_view mark);

// The name-file text for the set: header naming both files and carrying the check of `dump`
// (the bytes of the dump file it is saved with), then "kk - name" per entry.
std::string MakeNameFileText(const PatchStore& set, const std::filesystem::path& dumpPath,
                             const std::filesystem::path& nameFilePath,
                             std::span<const std::uint8_t> dump);

// A name for voice `number` (1..32) of a dump.
struct NumberedName {
    int number;
    std::string name;  // UTF-8
};
// The same text for the given voices only, in the order given.
std::string MakeNameFileText(std::span<const NumberedName> names,
                             const std::filesystem::path& dumpPath,
                             const std::filesystem::path& nameFilePath,
                             std::span<const std::uint8_t> dump);

}  // namespace korvane
