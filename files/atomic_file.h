// Writing a whole file so that readers only ever see the old file or the whole new one: the
// bytes go to a temporary file beside the target, are flushed to the device, and only then
// take the target's name. Serves the patch files, the settings file and received dumps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "files/file_system.h"

namespace korvane::files {

// The file operations an atomic write is made of. SystemFileWriter() does them on the real
// file system; tests put in writers that fail at a chosen step.
class FileWriter {
  public:
    virtual ~FileWriter() = default;
    // Creates a new, empty file in the folder of `target` under a name no file has yet, that
    // no other program may open meanwhile; it takes the permissions of an existing `target`.
    // Nothing when it cannot be created.
    virtual std::unique_ptr<OutputFile> CreateTemporaryBeside(
        const std::filesystem::path& target) = 0;
    // Puts the file `from` in the place of `to` in one step, replacing any file there.
    virtual bool Replace(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Renames `from` to `to` in one step unless a file named `to` exists, which is kept.
    virtual Placement PlaceWithoutReplacing(const std::filesystem::path& from,
                                            const std::filesystem::path& to) = 0;
    virtual void Remove(const std::filesystem::path& path) = 0;
    // What a replacing write of `target` would replace (see InspectReplaceTarget).
    virtual ReplaceTarget Inspect(const std::filesystem::path& target) {
        return InspectReplaceTarget(target);
    }
};

FileWriter& SystemFileWriter();

enum class WriteOutcome {
    Written,
    CannotCreate,  // no temporary file could be created beside the target
    WriteFailed,   // writing, flushing or renaming failed; the temporary file is removed
    TargetExists,  // CreateFileAtomically only: a file of the target's name was there
    ReadOnly,      // the target is a file the user may not write: left as it is
    NotRegular,    // the target is a folder, device or other special file: left as it is
};

// Writes `bytes` as the file `target`, replacing the file there, if any, only once all of them
// are on the device. Whatever fails, `target` is the old file or the whole new one, and no
// temporary file is left behind. Only a regular file the user may write is replaced; a
// symbolic link stays, and the file it leads to is replaced in that file's own folder.
WriteOutcome ReplaceFileAtomically(FileWriter& writer, const std::filesystem::path& target,
                                   std::span<const std::uint8_t> bytes);

struct FileContent {
    std::filesystem::path target;
    std::span<const std::uint8_t> bytes;
};
struct FilesOutcome {
    WriteOutcome outcome = WriteOutcome::Written;
    std::size_t failed = 0;  // the index of the file that failed, when not Written
};

// ReplaceFileAtomically for files that belong together: every target is checked and every
// file written whole before the first one is replaced, and they are replaced in the order
// given. A failure before that leaves every old file; only a failing rename in the last step
// leaves the files before it new (a crash there too).
FilesOutcome ReplaceFilesAtomically(FileWriter& writer, std::span<const FileContent> files);

// Writes `bytes` as the new file `target`, which appears whole or not at all and never
// replaces an existing file, even one created meanwhile by another program (TargetExists).
WriteOutcome CreateFileAtomically(FileWriter& writer, const std::filesystem::path& target,
                                  std::span<const std::uint8_t> bytes);

}  // namespace korvane::files
