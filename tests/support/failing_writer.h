// A FileWriter for tests: writes through the real one, but fails at one chosen step, for every
// file or only for the file whose target is `onlyTarget`.
#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <span>
#include <utility>

#include "files/atomic_file.h"

namespace korvane::testing {

class FailingWriter : public files::FileWriter {
  public:
    // Replace stands for the last step of either kind of write (replace or place).
    enum class Step { Create, Write, Finish, Replace };

    // With Step::Write, `bytesBeforeFailure` bytes, counted over every failing file, reach the
    // disk before a write fails, as when a disk fills up.
    explicit FailingWriter(Step step, std::size_t bytesBeforeFailure = 0,
                           std::filesystem::path onlyTarget = {})
        : step_(step), budget_(bytesBeforeFailure), onlyTarget_(std::move(onlyTarget)) {}

    std::unique_ptr<files::OutputFile> CreateTemporaryBeside(
        const std::filesystem::path& target) override {
        const bool failing = Fails(target);
        if (failing && step_ == Step::Create)
            return nullptr;
        std::unique_ptr<files::OutputFile> file =
            files::SystemFileWriter().CreateTemporaryBeside(target);
        if (!file)
            return nullptr;
        return std::make_unique<File>(*this, std::move(file), failing);
    }
    bool Replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return !(Fails(to) && step_ == Step::Replace) &&
               files::SystemFileWriter().Replace(from, to);
    }
    files::Placement PlaceWithoutReplacing(const std::filesystem::path& from,
                                           const std::filesystem::path& to) override {
        if (Fails(to) && step_ == Step::Replace)
            return files::Placement::Failed;
        return files::SystemFileWriter().PlaceWithoutReplacing(from, to);
    }
    void Remove(const std::filesystem::path& path) override {
        files::SystemFileWriter().Remove(path);
    }

  private:
    class File : public files::OutputFile {
      public:
        File(FailingWriter& owner, std::unique_ptr<files::OutputFile> real, bool failing)
            : owner_(owner), real_(std::move(real)), failing_(failing) {}
        const std::filesystem::path& Path() const override { return real_->Path(); }
        bool Write(std::span<const std::uint8_t> bytes) override {
            if (!failing_ || owner_.step_ != Step::Write)
                return real_->Write(bytes);
            const std::size_t written = std::min(bytes.size(), owner_.budget_);
            owner_.budget_ -= written;
            return real_->Write(bytes.first(written)) && written == bytes.size();
        }
        bool Finish() override {
            return real_->Finish() && !(failing_ && owner_.step_ == Step::Finish);
        }

      private:
        FailingWriter& owner_;
        std::unique_ptr<files::OutputFile> real_;
        bool failing_;
    };

    bool Fails(const std::filesystem::path& target) const {
        return onlyTarget_.empty() || target == onlyTarget_;
    }

    Step step_;
    std::size_t budget_;
    std::filesystem::path onlyTarget_;
};

}  // namespace korvane::testing
