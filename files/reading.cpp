// Reading, the same on every system once a file is open.
#include <cerrno>

#include "files/file_system.h"

namespace korvane::files {

void FileCloser::operator()(std::FILE* file) const {
    std::fclose(file);
}

ReadResult ReadAtMost(std::FILE* file, std::span<std::uint8_t> buffer) {
    errno = 0;
    const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), file);
    if (std::ferror(file))
        return {count, true, errno != 0 ? errno : EIO};
    return {count, false, 0};
}

FileStart ReadFileStart(const std::filesystem::path& path, std::span<std::uint8_t> buffer) {
    const InputFile file = OpenForReading(path);
    if (!file)
        return {ReadStatus::CannotOpen, 0, 0};
    const ReadResult read = ReadAtMost(file.get(), buffer);
    if (read.failed)
        return {ReadStatus::ReadFailed, read.count, read.error};
    return {ReadStatus::Read, read.count, 0};
}

WholeFile ReadWholeFile(const std::filesystem::path& path, std::size_t limit) {
    const InputFile file = OpenForReading(path);
    if (!file)
        return {ReadStatus::CannotOpen, {}, 0};
    WholeFile whole{ReadStatus::Read, {}, 0};
    std::uint8_t chunk[4096];
    while (true) {
        const ReadResult read = ReadAtMost(file.get(), chunk);
        if (read.failed)
            return {ReadStatus::ReadFailed, {}, read.error};
        if (read.count > limit - whole.bytes.size())
            return {ReadStatus::TooLarge, {}, 0};
        whole.bytes.append(reinterpret_cast<const char*>(chunk), read.count);
        if (read.count < sizeof chunk)
            return whole;
    }
}

}  // namespace korvane::files
