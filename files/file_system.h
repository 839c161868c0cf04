// The operating system's file calls that the rest of the program makes, behind one small
// interface. files/posix/ and files/windows/ each implement everything declared here for their
// system; files/CMakeLists.txt picks one. Nothing here asks the user or reports anything: each
// call returns what happened and the caller decides what to say.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvane::files {

// ---- Text of paths ------------------------------------------------------------------------

// The UTF-8 text of `path`, as reports, logs and name files show it. Never throws. On POSIX
// the path's bytes are given unchanged. On Windows each unpaired UTF-16 surrogate (a name
// the system allows but UTF-8 cannot hold) becomes U+FFFD, and a path is shown as the user
// knows it, without the long-path prefix the system gives resolved paths: "\\?\C:\x" shows
// as "C:\x", "\\?\UNC\server\share\x" as "\\server\share\x".
std::string PathText(const std::filesystem::path& path);

// The UTF-8 text of `path` exactly as the system holds it, long-path prefix included, for
// limits and comparisons that count or compare what the system is given; never shown.
std::string NativePathText(const std::filesystem::path& path);

// UTF-16 text as UTF-8; each unpaired surrogate becomes U+FFFD. Never fails.
std::string Utf16ToUtf8(std::u16string_view text);

// Whether `c` ends a folder's name inside a path: '/' everywhere, and '\' on Windows too.
bool IsPathSeparator(std::filesystem::path::value_type c);

// What a file system does with '.' and ' ' at the end of a file name: Windows drops them, so
// that "bank.txt." names the file "bank.txt"; the others keep them.
enum class TrailingDotsAndBlanks { Kept, Dropped };
TrailingDotsAndBlanks SystemTrailingDotsAndBlanks();

// The absolute path of the existing file `path` names, with every symbolic link, "." and ".."
// resolved. Nothing when the file does not exist or the system cannot resolve it.
std::optional<std::filesystem::path> ResolvePath(const std::filesystem::path& path);

// The form of the absolute path `path` that the system opens however long it is: on Windows
// with the "\\?\" prefix (which PathText leaves out again), elsewhere `path` itself.
std::filesystem::path LongPathForm(const std::filesystem::path& path);

// ---- The clock ----------------------------------------------------------------------------

// A moment of the local clock.
struct LocalTime {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The local time now, as the system's time zone gives it.
LocalTime LocalTimeNow();
// The calendar time of `now` in the system's time zone (the system's thread-safe call).
std::tm LocalCalendarTime(std::time_t now);

// ---- Reading --------------------------------------------------------------------------------

struct FileCloser {
    void operator()(std::FILE* file) const;
};
using InputFile = std::unique_ptr<std::FILE, FileCloser>;

enum class OpenStatus { Opened, CannotOpen, NotRegular };

// An existing regular file opened for reading in binary mode; other programs may read it
// meanwhile. Anything else (a folder, a FIFO, a device) is refused with NotRegular before it
// could block or be read, and never opened for reading; `file` is set exactly when Opened.
struct OpenedFile {
    OpenStatus status = OpenStatus::CannotOpen;
    InputFile file;
};
OpenedFile OpenForReading(const std::filesystem::path& path);

// The path of the file open as `file` as the system resolves it: links and short names
// resolved; on Windows the long-path form the system gives for an open handle, "\\?\"
// included. `openedAs` is the path `file` was opened with (POSIX resolves that path, as an
// open descriptor has no portable path of its own). Nothing when it cannot be had.
std::optional<std::filesystem::path> ResolvedPathOfOpenFile(std::FILE* file,
                                                            const std::filesystem::path& openedAs);

// One read of at most `buffer.size()` bytes from the current position of `file`. `error` is
// the system's error code when `failed`; `count` bytes were read either way.
struct ReadResult {
    std::size_t count = 0;
    bool failed = false;
    int error = 0;
};
ReadResult ReadAtMost(std::FILE* file, std::span<std::uint8_t> buffer);

enum class ReadStatus { Read, CannotOpen, NotRegular, ReadFailed, TooLarge };

// The first `buffer.size()` bytes of the regular file at `path` (fewer when it is shorter),
// read with one ReadAtMost into `buffer`. Status Read, CannotOpen, NotRegular (see
// OpenForReading) or ReadFailed (with the system's code).
struct FileStart {
    ReadStatus status = ReadStatus::CannotOpen;
    std::size_t count = 0;
    int error = 0;
};
FileStart ReadFileStart(const std::filesystem::path& path, std::span<std::uint8_t> buffer);

// The whole file at `path` when it holds at most `limit` bytes; status TooLarge (and no
// bytes) when it holds more.
struct WholeFile {
    ReadStatus status = ReadStatus::CannotOpen;
    std::string bytes;
    int error = 0;
};
WholeFile ReadWholeFile(const std::filesystem::path& path, std::size_t limit);

// ---- Writing --------------------------------------------------------------------------------

// A new file open for writing.
class OutputFile {
  public:
    virtual ~OutputFile() = default;  // closes the file if Finish has not
    virtual const std::filesystem::path& Path() const = 0;
    // Appends the bytes; false when not all of them could be written.
    virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
    // Makes everything written durable (flushed to the device) and closes the file; false
    // when that failed.
    virtual bool Finish() = 0;
};

enum class CreateStatus { Created, Exists, Failed };

// Creates the file `path` for writing, failing with Exists when any file of that name exists
// (it is never opened, truncated or followed through a link). No other program may open the
// new file until it is closed. When `permissionsFrom` names an existing regular file, the new
// file takes its permissions (POSIX; Windows files have none to take).
struct CreatedFile {
    CreateStatus status = CreateStatus::Failed;
    std::unique_ptr<OutputFile> file;  // set exactly when Created
};
CreatedFile CreateNewFile(const std::filesystem::path& path,
                          const std::filesystem::path& permissionsFrom = {});

// What a write that replaces `target` would replace. Symbolic links are followed: `path` is
// the file at the end of the chain (which may not exist yet), so that the link stays a link
// and its target is replaced in its own folder.
enum class TargetKind {
    Absent,      // nothing there: the write creates the file
    Writable,    // a regular file the user may write
    ReadOnly,    // a regular file without write permission for the user
    NotRegular,  // a folder, device, FIFO or other special file: never replaced
    Unknown,     // the system could not say (a link chain too long, a folder not readable)
};
struct ReplaceTarget {
    TargetKind kind = TargetKind::Unknown;
    std::filesystem::path path;
};
ReplaceTarget InspectReplaceTarget(const std::filesystem::path& target);

// A number of this run of the program that no other program running now has.
unsigned long CurrentProcessId();
// Whether a program with the process number `id` runs now on this machine.
bool ProcessIsRunning(unsigned long id);

// Puts the file `from` in the place of `to` in one step, replacing any file there, and makes
// the change durable. On failure both files are as they were.
bool RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

enum class Placement { Placed, TargetExists, Failed };

// Renames `from` to `to` in one step only when no file named `to` exists: an existing `to` is
// never replaced, not even by a program that creates it at the same moment (TargetExists).
Placement RenameWithoutReplacing(const std::filesystem::path& from,
                                 const std::filesystem::path& to);

// Removes the file; false when it could not be removed (a missing file included).
bool RemoveFile(const std::filesystem::path& path);

// Opens the log at `path`, created or emptied, for writing in binary mode. While it is open,
// a second caller (another running copy of the program) gets null and the log it found is
// left untouched; on Windows other programs may read the log but neither write nor remove
// it. Null too when the file cannot be created.
std::FILE* OpenExclusiveLog(const std::filesystem::path& path);

}  // namespace korvane::files
