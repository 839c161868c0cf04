// Reading, the same on every system once a file is open.
#include <cerrno>

#include "files/file_system.h"

namespace korvane::files {

namespace {

ReadStatus ReadStatusOf(OpenStatus status) {
    return status == OpenStatus::NotRegular ? ReadStatus::NotRegular : ReadStatus::CannotOpen;
}

}  // namespace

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
    const OpenedFile opened = OpenForReading(path);
    if (!opened.file)
        return {ReadStatusOf(opened.status), 0, 0};
    std::FILE* file = opened.file.get();
    const ReadResult read = ReadAtMost(file, buffer);
    if (read.failed)
        return {ReadStatus::ReadFailed, read.count, read.error};
    return {ReadStatus::Read, read.count, 0};
}

WholeFile ReadWholeFile(const std::filesystem::path& path, std::size_t limit) {
    const OpenedFile opened = OpenForReading(path);
    if (!opened.file)
        return {ReadStatusOf(opened.status), {}, 0};
    std::FILE* file = opened.file.get();
    WholeFile whole{ReadStatus::Read, {}, 0};
    std::uint8_t chunk[4096];
    while (true) {
        const ReadResult read = ReadAtMost(file, chunk);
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
