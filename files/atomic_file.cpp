#include "files/atomic_file.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace korvane::files {

namespace {

// Attempts at a free temporary name before giving up. Each name holds this run's process number
// and a random part, so that no other run picks it and leftovers of a killed run are passed
// by instead of blocking.
constexpr int kTemporaryNameAttempts = 100;
constexpr std::string_view kTemporaryPrefix = "~korvane-save-";

std::filesystem::path TemporaryName(const std::filesystem::path& target) {
    std::random_device random;
    char name[64];
    std::snprintf(name, sizeof name, "%s%lu-%08x.tmp", std::string(kTemporaryPrefix).c_str(),
                  CurrentProcessId(), static_cast<unsigned>(random()));
    return target.parent_path() / name;
}

// The process number in a temporary file's name ("~korvane-save-PID-XXXXXXXX.tmp"), or
// nothing for any other name.
std::optional<unsigned long> ProcessOfTemporary(const std::string& name) {
    constexpr std::string_view kSuffix = ".tmp";
    constexpr std::size_t kRandomDigits = 8;
    if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kSuffix))
        return std::nullopt;
    const std::string_view middle = std::string_view(name).substr(
        kTemporaryPrefix.size(), name.size() - kTemporaryPrefix.size() - kSuffix.size());
    const std::size_t dash = middle.find('-');
    if (dash == 0 || dash == std::string_view::npos || middle.size() - dash - 1 != kRandomDigits)
        return std::nullopt;
    unsigned long id = 0;
    const auto [end, error] = std::from_chars(middle.data(), middle.data() + dash, id);
    if (error != std::errc() || end != middle.data() + dash)
        return std::nullopt;
    return id;
}

// Removes the temporary files that killed runs left in `folder`: those of a process that no
// longer runs. Those of running processes (this one included) may be being written.
void RemoveLeftoverTemporaries(const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
    for (auto it = std::filesystem::directory_iterator(where, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::optional<unsigned long> id = ProcessOfTemporary(PathText(it->path().filename()));
        if (id && *id != CurrentProcessId() && !ProcessIsRunning(*id))
            RemoveFile(it->path());
    }
}

class SystemWriter : public FileWriter {
  public:
    std::unique_ptr<OutputFile> CreateTemporaryBeside(
        const std::filesystem::path& target) override {
        RemoveLeftoverTemporaries(target.parent_path());
        for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
            CreatedFile created = CreateNewFile(TemporaryName(target), target);
            if (created.status != CreateStatus::Exists)
                return std::move(created.file);
        }
        return nullptr;
    }
    bool Replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return RenameReplacing(from, to);
    }
    Placement PlaceWithoutReplacing(const std::filesystem::path& from,
                                    const std::filesystem::path& to) override {
        return RenameWithoutReplacing(from, to);
    }
    void Remove(const std::filesystem::path& path) override { RemoveFile(path); }
};

WriteOutcome OutcomeOf(TargetKind kind) {
    switch (kind) {
        case TargetKind::ReadOnly:
            return WriteOutcome::ReadOnly;
        case TargetKind::NotRegular:
            return WriteOutcome::NotRegular;
        case TargetKind::Unknown:
            return WriteOutcome::CannotCreate;
        case TargetKind::Absent:
        case TargetKind::Writable:
            break;
    }
    return WriteOutcome::Written;
}

// Writes `bytes` to a new temporary file beside `target`; its path, or nothing (and no file
// left) when that failed.
struct Temporary {
    WriteOutcome outcome = WriteOutcome::CannotCreate;
    std::filesystem::path path;
};
Temporary WriteTemporary(FileWriter& writer, const std::filesystem::path& target,
                         std::span<const std::uint8_t> bytes) {
    std::unique_ptr<OutputFile> file = writer.CreateTemporaryBeside(target);
    if (!file)
        return {WriteOutcome::CannotCreate, {}};
    const std::filesystem::path temporary = file->Path();
    bool written = file->Write(bytes);
    written = file->Finish() && written;
    file.reset();
    if (!written) {
        writer.Remove(temporary);
        return {WriteOutcome::WriteFailed, {}};
    }
    return {WriteOutcome::Written, temporary};
}

}  // namespace

FilesOutcome ReplaceFilesAtomically(FileWriter& writer, std::span<const FileContent> files) {
    std::vector<std::filesystem::path> targets;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const ReplaceTarget target = writer.Inspect(files[i].target);
        if (const WriteOutcome refused = OutcomeOf(target.kind); refused != WriteOutcome::Written)
            return {refused, i};
        targets.push_back(target.path);
    }
    std::vector<std::filesystem::path> temporaries;
    const auto removeFrom = [&](std::size_t first) {
        for (std::size_t i = first; i < temporaries.size(); ++i)
            writer.Remove(temporaries[i]);
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Temporary temporary = WriteTemporary(writer, targets[i], files[i].bytes);
        if (temporary.outcome != WriteOutcome::Written) {
            removeFrom(0);
            return {temporary.outcome, i};
        }
        temporaries.push_back(temporary.path);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!writer.Replace(temporaries[i], targets[i])) {
            removeFrom(i);
            return {WriteOutcome::WriteFailed, i};
        }
    }
    return {};
}

FileWriter& SystemFileWriter() {
    static SystemWriter writer;
    return writer;
}

WriteOutcome ReplaceFileAtomically(FileWriter& writer, const std::filesystem::path& target,
                                   std::span<const std::uint8_t> bytes) {
    const FileContent file{target, bytes};
    return ReplaceFilesAtomically(writer, std::span(&file, 1)).outcome;
}

WriteOutcome CreateFileAtomically(FileWriter& writer, const std::filesystem::path& target,
                                  std::span<const std::uint8_t> bytes) {
    const Temporary temporary = WriteTemporary(writer, target, bytes);
    if (temporary.outcome != WriteOutcome::Written)
        return temporary.outcome;
    switch (writer.PlaceWithoutReplacing(temporary.path, target)) {
        case Placement::Placed:
            return WriteOutcome::Written;
        case Placement::TargetExists:
            writer.Remove(temporary.path);
            return WriteOutcome::TargetExists;
        case Placement::Failed:
            break;
    }
    writer.Remove(temporary.path);
    return WriteOutcome::WriteFailed;
}

}  // namespace korvane::files
