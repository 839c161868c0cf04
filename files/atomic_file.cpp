#include "files/atomic_file.h"

#include <string>
#include <utility>

namespace korvane::files {

namespace {

// Attempts at a free temporary name before giving up (leftovers of interrupted saves).
constexpr int kTemporaryNameAttempts = 100;

std::filesystem::path TemporaryName(const std::filesystem::path& target, int attempt) {
    return target.parent_path() / ("~korvane-save-" + std::to_string(attempt) + ".tmp");
}

class SystemWriter : public FileWriter {
  public:
    std::unique_ptr<OutputFile> CreateTemporaryBeside(
        const std::filesystem::path& target) override {
        for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
            CreatedFile created = CreateNewFile(TemporaryName(target, attempt), target);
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

enum class Publish { Replacing, WithoutReplacing };

WriteOutcome WriteAtomically(FileWriter& writer, const std::filesystem::path& target,
                             std::span<const std::uint8_t> bytes, Publish publish) {
    std::unique_ptr<OutputFile> file = writer.CreateTemporaryBeside(target);
    if (!file)
        return WriteOutcome::CannotCreate;
    const std::filesystem::path temporary = file->Path();
    bool written = file->Write(bytes);
    written = file->Finish() && written;
    file.reset();

    WriteOutcome outcome = written ? WriteOutcome::Written : WriteOutcome::WriteFailed;
    if (written && publish == Publish::Replacing && !writer.Replace(temporary, target))
        outcome = WriteOutcome::WriteFailed;
    if (written && publish == Publish::WithoutReplacing) {
        switch (writer.PlaceWithoutReplacing(temporary, target)) {
            case Placement::Placed:
                break;
            case Placement::TargetExists:
                outcome = WriteOutcome::TargetExists;
                break;
            case Placement::Failed:
                outcome = WriteOutcome::WriteFailed;
                break;
        }
    }
    if (outcome != WriteOutcome::Written)
        writer.Remove(temporary);
    return outcome;
}

}  // namespace

FileWriter& SystemFileWriter() {
    static SystemWriter writer;
    return writer;
}

WriteOutcome ReplaceFileAtomically(FileWriter& writer, const std::filesystem::path& target,
                                   std::span<const std::uint8_t> bytes) {
    return WriteAtomically(writer, target, bytes, Publish::Replacing);
}

WriteOutcome CreateFileAtomically(FileWriter& writer, const std::filesystem::path& target,
                                  std::span<const std::uint8_t> bytes) {
    return WriteAtomically(writer, target, bytes, Publish::WithoutReplacing);
}

}  // namespace korvane::files
