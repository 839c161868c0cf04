// The real FileWriter: new files created exclusively, flushed to the device before they
// replace their target, and the replacement done as one rename.
#include <algorithm>
#include <string>

#include "library/patch_file.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <cstdio>
#endif

namespace korvane {

namespace {

// Attempts at a free temporary name before giving up (leftovers of interrupted saves).
inline constexpr int kTemporaryNameAttempts = 100;

// The temporary file goes in the target's own folder because a rename cannot cross volumes. Target
// "sets/a.syx" with attempt 2 gives "sets/~korvane-save-2.tmp"; a bare file name has an empty
// parent, so the result is relative to the current directory.
std::filesystem::path TemporaryName(const std::filesystem::path& target, int attempt) {
    return target.parent_path() / ("~korvane-save-" + std::to_string(attempt) + ".tmp");
}

#ifdef _WIN32

// Owns the open handle. Destroying the object without Finish closes the handle but leaves the file
// on disk, to be deleted through the writer's Remove.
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
            // WriteFile takes a 32-bit length, so a longer span goes out in pieces of at most 1
            // GiB. Casting the full size directly would turn exactly 4 GiB into 0.
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
            DWORD written = 0;
            // A successful call that wrote nothing counts as failure, since the loop would
            // otherwise repeat without progress.
            if (!WriteFile(handle_, bytes.data(), chunk, &written, nullptr) || written == 0) {
                return false;
            }
            bytes = bytes.subspan(written);
        }
        return true;
    }

    // The flush needs the handle open, so it comes first. The close runs even after a failed
    // flush, and clearing the handle keeps the destructor from closing it a second time.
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

class WindowsFileWriter : public FileWriter {
  public:
    std::unique_ptr<OutputFile> CreateTemporaryBeside(
        const std::filesystem::path& target) override {
        for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
            std::filesystem::path path = TemporaryName(target, attempt);
            // No sharing: no other program may open the file while it is written.
            const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                              FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle != INVALID_HANDLE_VALUE) {
                return std::make_unique<WindowsOutputFile>(handle, std::move(path));
            }
            // Only a name already taken is worth another attempt; an error such as a missing
            // folder would come back for the next name too.
            if (GetLastError() != ERROR_FILE_EXISTS)
                return nullptr;
        }
        return nullptr;
    }

    bool Replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
        // Write-through makes the call wait until the move has reached the disk. Copying is not
        // allowed by these flags, so a move to another volume fails instead of becoming a slow,
        // interruptible copy.
        return MoveFileExW(from.c_str(), to.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }

    void Remove(const std::filesystem::path& path) override { DeleteFileW(path.c_str()); }
};

using PlatformFileWriter = WindowsFileWriter;

#else

class PosixOutputFile : public OutputFile {
  public:
    PosixOutputFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    ~PosixOutputFile() override {
        if (fd_ >= 0)
            close(fd_);
    }

    const std::filesystem::path& Path() const override { return path_; }

    bool Write(std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            const ssize_t written = write(fd_, bytes.data(), bytes.size());
            // A signal can interrupt the call before any byte is written; the same bytes are then
            // offered again.
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            // write may accept fewer bytes than offered: if 4096 of 5000 are taken, the next round
            // offers the remaining 904.
            bytes = bytes.subspan(static_cast<std::size_t>(written));
        }
        return true;
    }

    bool Finish() override {
        const bool synced = fsync(fd_) == 0;
        // Closed even when the sync failed, and forgotten whatever close returns: a second close
        // could hit the same number, reused by then for another file.
        const bool closed = close(fd_) == 0;
        fd_ = -1;
        return synced && closed;
    }

  private:
    int fd_;
    std::filesystem::path path_;
};

class PosixFileWriter : public FileWriter {
  public:
    std::unique_ptr<OutputFile> CreateTemporaryBeside(
        const std::filesystem::path& target) override {
        for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
            std::filesystem::path path = TemporaryName(target, attempt);
            // O_EXCL makes an existing name fail with EEXIST instead of opening that file. The
            // mode 0666 is narrowed by the process's umask.
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                // A replaced file keeps its permissions.
                struct stat existing {};
                if (stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
                    // The umask does not apply to fchmod, so the old mode carries over exactly.
                    // The mask drops the file type bits: 0100640 becomes 0640.
                    fchmod(fd, existing.st_mode & 07777);
                }
                return std::make_unique<PosixOutputFile>(fd, std::move(path));
            }
            if (errno != EEXIST)
                return nullptr;
        }
        return nullptr;
    }

    bool Replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
        // The rename swaps the directory entry in one step, so a program opening the target gets
        // either the old file or the new one. On failure the temporary file is still there.
        if (std::rename(from.c_str(), to.c_str()) != 0)
            return false;
        // Make the new directory entry durable too; a folder that cannot be synced is no
        // failure of the save.
        std::filesystem::path folder = to.parent_path();
        // A target such as "a.syx" has no parent path, and opening an empty path would fail.
        if (folder.empty())
            folder = ".";
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            fsync(fd);
            close(fd);
        }
        return true;
    }

    void Remove(const std::filesystem::path& path) override { unlink(path.c_str()); }
};

using PlatformFileWriter = PosixFileWriter;

#endif

}  // namespace

// The writer is created on the first call and shared from then on. It has no fields, so nothing
// carries over from one save to the next.
FileWriter& SystemFileWriter() {
    static PlatformFileWriter writer;
    return writer;
}

}  // namespace korvane
