// The file calls on POSIX systems.
#include "files/file_system.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <utility>

namespace korvane::files {

namespace {

class PosixOutputFile : public OutputFile {
  public:
    PosixOutputFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    ~PosixOutputFile() override {
        if (fd_ >= 0)
            ::close(fd_);
    }

    const std::filesystem::path& Path() const override { return path_; }

    bool Write(std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            bytes = bytes.subspan(static_cast<std::size_t>(written));
        }
        return true;
    }

    bool Finish() override {
        const bool synced = ::fsync(fd_) == 0;
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        return synced && closed;
    }

  private:
    int fd_;
    std::filesystem::path path_;
};

// Makes a changed directory entry durable too; a folder that cannot be synced is no failure
// of the rename that changed it.
void SyncFolderOf(const std::filesystem::path& path) {
    std::filesystem::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The rename-without-replacing of file systems that do not offer it in one call: a second
// name for the file, which the system refuses when the name is taken, then the first removed.
Placement LinkThenUnlink(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno == EEXIST ? Placement::TargetExists : Placement::Failed;
    ::unlink(from.c_str());
    return Placement::Placed;
}

}  // namespace

std::string PathText(const std::filesystem::path& path) {
    return path.native();
}

std::string NativePathText(const std::filesystem::path& path) {
    return path.native();
}

bool IsPathSeparator(std::filesystem::path::value_type c) {
    return c == '/';
}

std::filesystem::path LongPathForm(const std::filesystem::path& path) {
    return path;
}

TrailingDotsAndBlanks SystemTrailingDotsAndBlanks() {
    return TrailingDotsAndBlanks::Kept;
}

OpenedFile OpenForReading(const std::filesystem::path& path) {
    // A FIFO or device is refused by its type before it is opened; the open itself does not
    // wait (O_NONBLOCK) and the file it gave is checked again, as it may have been swapped
    // for another between the two looks.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return {OpenStatus::NotRegular, nullptr};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {OpenStatus::CannotOpen, nullptr};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {OpenStatus::NotRegular, nullptr};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        return {OpenStatus::CannotOpen, nullptr};
    }
    return {OpenStatus::Opened, InputFile(file)};
}

std::optional<std::filesystem::path> ResolvedPathOfOpenFile(std::FILE*,
                                                            const std::filesystem::path& openedAs) {
    return ResolvePath(openedAs);
}

CreatedFile CreateNewFile(const std::filesystem::path& path,
                          const std::filesystem::path& permissionsFrom) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return {errno == EEXIST ? CreateStatus::Exists : CreateStatus::Failed, nullptr};
    struct stat existing {};
    if (!permissionsFrom.empty() && ::stat(permissionsFrom.c_str(), &existing) == 0 &&
        S_ISREG(existing.st_mode)) {
        ::fchmod(fd, existing.st_mode & 07777);
    }
    return {CreateStatus::Created, std::make_unique<PosixOutputFile>(fd, path)};
}

ReplaceTarget InspectReplaceTarget(const std::filesystem::path& target) {
    // As many links in a chain as the system itself follows before it gives up.
    constexpr int kMaxLinks = 40;
    std::filesystem::path path = target;
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0)
            return {errno == ENOENT ? TargetKind::Absent : TargetKind::Unknown, path};
        if (S_ISLNK(info.st_mode)) {
            std::error_code error;
            const std::filesystem::path next = std::filesystem::read_symlink(path, error);
            if (error)
                return {TargetKind::Unknown, path};
            path = next.is_absolute() ? next : path.parent_path() / next;
            continue;
        }
        if (!S_ISREG(info.st_mode))
            return {TargetKind::NotRegular, path};
        // The permission bits first: a file no one may write stays read-only for root too,
        // whom access() would let write anything.
        if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return {TargetKind::ReadOnly, path};
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 &&
            (errno == EACCES || errno == EPERM || errno == EROFS)) {
            return {TargetKind::ReadOnly, path};
        }
        return {TargetKind::Writable, path};
    }
    return {TargetKind::Unknown, path};
}

unsigned long CurrentProcessId() {
    return static_cast<unsigned long>(::getpid());
}

bool ProcessIsRunning(unsigned long id) {
    // A number no process can have runs nothing; EPERM is a process of another user.
    const auto pid = static_cast<pid_t>(id);
    if (pid <= 0 || static_cast<unsigned long>(pid) != id)
        return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

bool RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return false;
    SyncFolderOf(to);
    return true;
}

Placement RenameWithoutReplacing(const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
    Placement placement = Placement::Failed;
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        placement = Placement::Placed;
    } else if (errno == EEXIST) {
        placement = Placement::TargetExists;
    } else if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
        placement = LinkThenUnlink(from, to);
    }
#else
    placement = LinkThenUnlink(from, to);
#endif
    if (placement == Placement::Placed)
        SyncFolderOf(to);
    return placement;
}

bool RemoveFile(const std::filesystem::path& path) {
    return ::unlink(path.c_str()) == 0;
}

std::FILE* OpenExclusiveLog(const std::filesystem::path& path) {
    // Truncating before the lock is taken would empty a log that another copy is writing.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool emptied =
        locked && ::fstat(fd, &info) == 0 && (!S_ISREG(info.st_mode) || ::ftruncate(fd, 0) == 0);
    if (!emptied) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr)
        ::close(fd);
    return file;
}

std::tm LocalCalendarTime(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace korvane::files
