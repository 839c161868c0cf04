// The file calls on Windows, made with the wide (UTF-16) functions so that any name works.
#include "files/file_system.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <windows.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace korvane::files {

namespace {

class WindowsOutputFile : public OutputFile {
  public:
    WindowsOutputFile(HANDLE handle, std::filesystem::path path)
        : handle_(handle), path_(std::move(path)) {}
    ~WindowsOutputFile() override {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }

    const std::filesystem::path& Path() const override { return path_; }

    bool Write(std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
            DWORD written = 0;
            if (!WriteFile(handle_, bytes.data(), chunk, &written, nullptr) || written == 0)
                return false;
            bytes = bytes.subspan(written);
        }
        return true;
    }

    bool Finish() override {
        const bool flushed = FlushFileBuffers(handle_) != 0;
        const bool closed = CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return flushed && closed;
    }

  private:
    HANDLE handle_;
    std::filesystem::path path_;
};

}  // namespace

std::string NativePathText(const std::filesystem::path& path) {
    const std::wstring& native = path.native();
    return Utf16ToUtf8(std::u16string(native.begin(), native.end()));
}

std::string PathText(const std::filesystem::path& path) {
    // "\\?\" only tells the system to take the path as it is; "\\.\" (devices) is left.
    constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
    constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";
    std::wstring_view native = path.native();
    std::wstring_view shownPrefix;
    if (native.starts_with(kLongUncPrefix)) {
        native.remove_prefix(kLongUncPrefix.size());
        shownPrefix = L"\\\\";
    } else if (native.starts_with(kLongPrefix)) {
        native.remove_prefix(kLongPrefix.size());
    }
    std::u16string text(shownPrefix.begin(), shownPrefix.end());
    text.append(native.begin(), native.end());
    return Utf16ToUtf8(text);
}

bool IsPathSeparator(std::filesystem::path::value_type c) {
    return c == L'\\' || c == L'/';
}

std::filesystem::path LongPathForm(const std::filesystem::path& path) {
    const std::wstring native = path.lexically_normal().make_preferred().native();
    if (native.starts_with(L"\\\\?\\") || native.starts_with(L"\\\\.\\"))
        return native;
    if (native.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + native.substr(2);
    if (native.size() >= 3 && native[1] == L':' && native[2] == L'\\')
        return L"\\\\?\\" + native;
    return native;
}

TrailingDotsAndBlanks SystemTrailingDotsAndBlanks() {
    return TrailingDotsAndBlanks::Dropped;
}

OpenedFile OpenForReading(const std::filesystem::path& path) {
    // A folder is refused by its attributes; anything the system opens that is not a file on
    // a disk (a console, a pipe, NUL or another device) by the type of its handle.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {OpenStatus::NotRegular, nullptr};
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {OpenStatus::CannotOpen, nullptr};
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return {OpenStatus::NotRegular, nullptr};
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return {OpenStatus::CannotOpen, nullptr};
    }
    std::FILE* file = _fdopen(fd, "rb");
    if (file == nullptr) {
        _close(fd);
        return {OpenStatus::CannotOpen, nullptr};
    }
    return {OpenStatus::Opened, InputFile(file)};
}

std::optional<std::filesystem::path> ResolvedPathOfOpenFile(std::FILE* file,
                                                            const std::filesystem::path&) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    // Asked with too small a buffer, the call gives the size needed, terminator included.
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    DWORD length =
        GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    if (length >= buffer.size()) {
        buffer.resize(length);
        length =
            GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    }
    if (length == 0 || length >= buffer.size())
        return std::nullopt;
    return std::filesystem::path(std::wstring(buffer.data(), length));
}

CreatedFile CreateNewFile(const std::filesystem::path& path, const std::filesystem::path&) {
    // No sharing: no other program may open the file while it is written.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        const bool exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        return {exists ? CreateStatus::Exists : CreateStatus::Failed, nullptr};
    }
    return {CreateStatus::Created, std::make_unique<WindowsOutputFile>(handle, path)};
}

ReplaceTarget InspectReplaceTarget(const std::filesystem::path& target) {
    constexpr int kMaxLinks = 40;
    std::filesystem::path path = target;
    for (int links = 0; links <= kMaxLinks; ++links) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = GetLastError();
            const bool absent = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
            return {absent ? TargetKind::Absent : TargetKind::Unknown, path};
        }
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            std::error_code error;
            if (std::filesystem::is_symlink(path, error)) {
                const std::filesystem::path next = std::filesystem::read_symlink(path, error);
                if (error)
                    return {TargetKind::Unknown, path};
                path = next.is_absolute() ? next : path.parent_path() / next;
                continue;
            }
        }
        if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
            return {TargetKind::NotRegular, path};
        // Devices such as NUL or COM1 answer with plain attributes: the handle tells.
        const HANDLE handle =
            CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            const DWORD type = GetFileType(handle);
            CloseHandle(handle);
            if (type != FILE_TYPE_DISK)
                return {TargetKind::NotRegular, path};
        }
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
            return {TargetKind::ReadOnly, path};
        return {TargetKind::Writable, path};
    }
    return {TargetKind::Unknown, path};
}

unsigned long CurrentProcessId() {
    return static_cast<unsigned long>(GetCurrentProcessId());
}

bool ProcessIsRunning(unsigned long id) {
    const HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    if (process == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED;  // there, but another user's
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) != 0 && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

bool RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    return MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

Placement RenameWithoutReplacing(const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0)
        return Placement::Placed;
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? Placement::TargetExists
                                                                       : Placement::Failed;
}

bool RemoveFile(const std::filesystem::path& path) {
    return DeleteFileW(path.c_str()) != 0;
}

std::FILE* OpenExclusiveLog(const std::filesystem::path& path) {
    // Others may read the log but neither write it nor replace it while we hold it.
    return _wfsopen(path.c_str(), L"wb", _SH_DENYWR);
}

std::tm LocalCalendarTime(std::time_t now) {
    std::tm local{};
    localtime_s(&local, &now);
    return local;
}

}  // namespace korvane::files
