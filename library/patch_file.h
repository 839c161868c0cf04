// Saving the patch set as a patch file: the set's dump (a single-voice dump for one entry, a
// 32-voice bulk dump for more) and, beside it, the name file that lists the entries' names.
// Each file is written to a temporary file in the target's folder and put in the target's
// place only when complete, so a failed save never leaves a truncated file behind nor
// destroys the one saved before.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/platform/dialogs.h"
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

// A new file open for writing.
class OutputFile {
  public:
    virtual ~OutputFile() = default;  // closes the file if Finish has not
    virtual const std::filesystem::path& Path() const = 0;
    // Appends the bytes; false when not all of them could be written.
    virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
    // Makes everything written durable and closes the file; false when that failed.
    virtual bool Finish() = 0;
};

// The file operations a save is made of. SystemFileWriter() is the real one; tests put in
// writers that fail at a chosen step.
class FileWriter {
  public:
    virtual ~FileWriter() = default;
    // Creates a new, empty file in the folder of `target` under a name no file has yet, that
    // no other program may open meanwhile. Nothing when it cannot be created.
    virtual std::unique_ptr<OutputFile> CreateTemporaryBeside(
        const std::filesystem::path& target) = 0;
    // Puts the file `from` in the place of `to` in one step, replacing any file there.
    virtual bool Replace(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    virtual void Remove(const std::filesystem::path& path) = 0;
};

FileWriter& SystemFileWriter();

// File > Save (saveAs false: to the known patch file, or through the save dialog while none
// is known) and File > Save As (always through the dialog). Reports "Save File : <path>" and
// what WritePatchFile reports; true when both files were written. setModified becomes false
// on success and true on failure; a cancelled or refused dialog returns false and changes
// nothing.
bool SavePatchFile(PatchLibrary& lib, DialogHost& dialogs, bool saveAs,
                   FileWriter& writer = SystemFileWriter());

// Runs the save dialog, prefilled with the known patch file's display name or "*.syx". On a
// chosen file of at most kMaxPatchFilePathLength characters, makes it the known patch file
// and gives its path; nothing (and no change) when cancelled, when the dialog failed, or when
// the path is too long (reported).
std::optional<std::filesystem::path> ChoosePatchFile(PatchLibrary& lib, DialogHost& dialogs);

// Writes the set's dump to `dumpPath` and its name file beside it (the name file even when
// the dump failed). Reports "Patch Filename: <path>" and each failure. False when the set is
// empty, when the name file would be the dump file itself, or when either write failed.
bool WritePatchFile(PatchLibrary& lib, const std::filesystem::path& dumpPath,
                    FileWriter& writer = SystemFileWriter());

// Replace the file at `path` with exactly the given bytes, reporting a failure to `out`.
bool WriteDumpFile(OutputSink& out, const std::filesystem::path& path,
                   std::span<const std::uint8_t> bytes, FileWriter& writer = SystemFileWriter());
bool WriteNameFile(OutputSink& out, const std::filesystem::path& path, std::string_view text,
                   FileWriter& writer = SystemFileWriter());

// The name-file text for the set: header naming both files, then "kk - name" per entry.
std::string MakeNameFileText(const PatchList& setList, const std::filesystem::path& dumpPath,
                             const std::filesystem::path& nameFilePath);

// A name for voice `number` (1..32) of a dump.
struct NumberedName {
    int number;
    std::string name;  // UTF-8
};
// The same text for the given voices only, in the order given.
std::string MakeNameFileText(std::span<const NumberedName> names,
                             const std::filesystem::path& dumpPath,
                             const std::filesystem::path& nameFilePath);

}  // namespace korvane
