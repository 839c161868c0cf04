#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "files/file_system.h"
#include "support/failing_writer.h"
#include "support/temp_folder.h"

namespace korvane::files {
namespace {

namespace fs = std::filesystem;
using korvane::testing::ReadText;
using korvane::testing::TempFolder;
using korvane::testing::WriteText;

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<std::string> FolderContents(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(PathText(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// ---- UTF-8 text ---------------------------------------------------------------------------

struct Utf16Row {
    const char* name;
    std::u16string utf16;
    std::string utf8;
};

TEST(Utf16ToUtf8, EncodesEveryCharacterAndReplacesUnpairedSurrogates) {
    const Utf16Row rows[] = {
        {"empty", u"", ""},
        {"ASCII", u"bank.syx", "bank.syx"},
        {"two-byte characters", u"\u00e9t\u00e9", "\xC3\xA9t\xC3\xA9"},
        {"three-byte characters", u"\u041d\u20ac", "\xD0\x9D\xE2\x82\xAC"},
        {"surrogate pair", u"\U0001F3B9", "\xF0\x9F\x8E\xB9"},
        {"lone high surrogate inside", std::u16string{u'a', 0xD800, u'b'},
         "a\xEF\xBF\xBD"
         "b"},
        {"lone high surrogate at the end", std::u16string{u'a', 0xDBFF}, "a\xEF\xBF\xBD"},
        {"lone low surrogate", std::u16string{0xDC00, u'b'},
         "\xEF\xBF\xBD"
         "b"},
        {"pair in the wrong order", std::u16string{0xDC00, 0xD800}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Utf16Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Utf16ToUtf8(row.utf16), row.utf8);
    }
}

TEST(PathText, GivesUtf8WithoutThrowingForAnyName) {
#ifdef _WIN32
    EXPECT_EQ(PathText(fs::path(L"C:\\\u041d\u0430\u0431\u043e\u0440.syx")),
              "C:\\\xD0\x9D\xD0\xB0\xD0\xB1\xD0\xBE\xD1\x80.syx");
    EXPECT_EQ(PathText(fs::path(std::wstring{L'x', wchar_t(0xD800), L'.', L's'})),
              "x\xEF\xBF\xBD.s");
#else
    // The bytes of a POSIX name are its text, even where they are no UTF-8.
    EXPECT_EQ(PathText(fs::path("/d/\xD0\x9D.syx")), "/d/\xD0\x9D.syx");
    EXPECT_EQ(PathText(fs::path("/d/\xFF.syx")), "/d/\xFF.syx");
#endif
}

// What a user reads never carries the long-path prefix that Windows gives resolved paths;
// what the system is handed keeps it.
TEST(PathText, ShowsPathsWithoutTheLongPathPrefix) {
#ifdef _WIN32
    const struct {
        const wchar_t* path;
        const char* shown;
    } cases[] = {
        {L"\\\\?\\C:\\banks\\bank.syx", "C:\\banks\\bank.syx"},
        {L"\\\\?\\UNC\\server\\share\\bank.syx", "\\\\server\\share\\bank.syx"},
        {L"\\\\server\\share\\bank.syx", "\\\\server\\share\\bank.syx"},
        {L"\\\\.\\COM1", "\\\\.\\COM1"},
        {L"C:\\bank.syx", "C:\\bank.syx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathText(fs::path(c.path)), c.shown);
    EXPECT_EQ(NativePathText(fs::path(L"\\\\?\\C:\\bank.syx")), "\\\\?\\C:\\bank.syx");
#endif
    // The path of an open file as the system resolves it (with the prefix on Windows).
    const TempFolder folder;
    const fs::path file = folder.path / "bank.syx";
    WriteText(file, "\xF0\xF7");
    const InputFile open = OpenForReading(file).file;
    ASSERT_NE(open, nullptr);
    const std::optional<fs::path> resolved = ResolvedPathOfOpenFile(open.get(), file);
    ASSERT_TRUE(resolved.has_value());
    EXPECT_FALSE(PathText(*resolved).starts_with("\\\\?\\")) << PathText(*resolved);
    EXPECT_TRUE(PathText(*resolved).ends_with("bank.syx")) << PathText(*resolved);
}

// ---- Reading ------------------------------------------------------------------------------

struct WholeFileRow {
    const char* name;
    std::size_t size;
    std::size_t limit;
    ReadStatus status;
};

TEST(ReadWholeFile, ReadsFilesUpToTheLimitAndRefusesLargerOnes) {
    TempFolder folder;
    const WholeFileRow rows[] = {
        {"empty", 0, 10, ReadStatus::Read},
        {"exactly the limit, over several reads", 10000, 10000, ReadStatus::Read},
        {"one byte over the limit", 10001, 10000, ReadStatus::TooLarge},
        {"far over the limit", 5000, 3, ReadStatus::TooLarge},
    };
    for (const WholeFileRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::string content(row.size, 'x');
        for (std::size_t i = 0; i < content.size(); ++i)
            content[i] = static_cast<char>('a' + i % 26);
        WriteText(folder.path / "file", content);

        const WholeFile file = ReadWholeFile(folder.path / "file", row.limit);

        EXPECT_EQ(file.status, row.status);
        EXPECT_EQ(file.bytes, row.status == ReadStatus::Read ? content : "");
    }
    EXPECT_EQ(ReadWholeFile(folder.path / "missing", 10).status, ReadStatus::CannotOpen);
}

TEST(ReadFileStart, ReadsOnlyWhatFitsTheBuffer) {
    TempFolder folder;
    WriteText(folder.path / "names.txt", "01 - ONE\r\n02 - TWO\r\n");
    std::uint8_t buffer[8];

    const FileStart start = ReadFileStart(folder.path / "names.txt", buffer);

    EXPECT_EQ(start.status, ReadStatus::Read);
    EXPECT_EQ(std::string(buffer, buffer + start.count), "01 - ONE");
    EXPECT_EQ(ReadFileStart(folder.path / "missing.txt", buffer).status, ReadStatus::CannotOpen);
}

// ---- Creating -----------------------------------------------------------------------------

TEST(CreateNewFile, RefusesAnExistingFileAndLeavesIt) {
    TempFolder folder;
    const fs::path path = folder.path / "Korvane.ini.tmp";
    WriteText(path, "somebody else's");

    const CreatedFile taken = CreateNewFile(path);

    EXPECT_EQ(taken.status, CreateStatus::Exists);
    EXPECT_EQ(taken.file, nullptr);
    EXPECT_EQ(ReadText(path), "somebody else's");

    fs::remove(path);
    CreatedFile created = CreateNewFile(path);
    ASSERT_EQ(created.status, CreateStatus::Created);
    EXPECT_TRUE(created.file->Write(Bytes("mine")));
    EXPECT_TRUE(created.file->Finish());
    EXPECT_EQ(ReadText(path), "mine");
}

// A writer that lets another program create the target just before the new file is placed.
class RacingWriter : public FileWriter {
  public:
    std::unique_ptr<OutputFile> CreateTemporaryBeside(const fs::path& target) override {
        return SystemFileWriter().CreateTemporaryBeside(target);
    }
    bool Replace(const fs::path& from, const fs::path& to) override {
        return SystemFileWriter().Replace(from, to);
    }
    Placement PlaceWithoutReplacing(const fs::path& from, const fs::path& to) override {
        WriteText(to, "theirs");
        return SystemFileWriter().PlaceWithoutReplacing(from, to);
    }
    void Remove(const fs::path& path) override { SystemFileWriter().Remove(path); }
};

TEST(CreateFileAtomically, NeverReplacesAFileEvenOneCreatedMeanwhile) {
    TempFolder folder;
    const fs::path target = folder.path / "DX9 2026-12-16 101500.syx";

    EXPECT_EQ(CreateFileAtomically(SystemFileWriter(), target, Bytes("first")),
              WriteOutcome::Written);
    EXPECT_EQ(ReadText(target), "first");

    EXPECT_EQ(CreateFileAtomically(SystemFileWriter(), target, Bytes("second")),
              WriteOutcome::TargetExists);
    EXPECT_EQ(ReadText(target), "first");

    fs::remove(target);
    RacingWriter racing;
    EXPECT_EQ(CreateFileAtomically(racing, target, Bytes("third")), WriteOutcome::TargetExists);
    EXPECT_EQ(ReadText(target), "theirs");
    EXPECT_EQ(FolderContents(folder.path), std::vector<std::string>{"DX9 2026-12-16 101500.syx"})
        << "no temporary file is left behind";
}

TEST(CreateFileAtomically, FailureAtAnyStepLeavesNoFile) {
    using Step = testing::FailingWriter::Step;
    const struct {
        const char* name;
        Step step;
        WriteOutcome outcome;
    } rows[] = {
        {"create", Step::Create, WriteOutcome::CannotCreate},
        {"write", Step::Write, WriteOutcome::WriteFailed},
        {"flush", Step::Finish, WriteOutcome::WriteFailed},
        {"place", Step::Replace, WriteOutcome::WriteFailed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        testing::FailingWriter writer(row.step, 2);

        EXPECT_EQ(CreateFileAtomically(writer, folder.path / "new.syx", Bytes("bytes")),
                  row.outcome);

        EXPECT_TRUE(FolderContents(folder.path).empty());
    }
}

// ---- Resolving ----------------------------------------------------------------------------

// What may be read and what may be replaced: only regular files; a device is refused by the
// type the system gives its open handle, before anything is read from it.
TEST(OnlyRegularFiles, AreReadAndReplaced) {
    const TempFolder folder;
    WriteText(folder.path / "plain.syx", "x");
    WriteText(folder.path / "locked.syx", "x");
    fs::permissions(folder.path / "locked.syx",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    fs::create_directory(folder.path / "folder");
#ifdef _WIN32
    const fs::path device = "NUL";
#else
    const fs::path device = "/dev/null";
#endif
    const struct {
        fs::path path;
        OpenStatus read;
        TargetKind replace;
    } rows[] = {
        {folder.path / "plain.syx", OpenStatus::Opened, TargetKind::Writable},
        {folder.path / "locked.syx", OpenStatus::Opened, TargetKind::ReadOnly},
        {folder.path / "missing.syx", OpenStatus::CannotOpen, TargetKind::Absent},
        {folder.path / "folder", OpenStatus::NotRegular, TargetKind::NotRegular},
        {device, OpenStatus::NotRegular, TargetKind::NotRegular},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(PathText(row.path));
        const OpenedFile opened = OpenForReading(row.path);
        EXPECT_EQ(opened.status, row.read);
        EXPECT_EQ(opened.file != nullptr, row.read == OpenStatus::Opened);
        const ReplaceTarget target = InspectReplaceTarget(row.path);
        EXPECT_EQ(target.kind, row.replace);
        EXPECT_EQ(target.path, row.path);
    }
    EXPECT_EQ(ReadWholeFile(device, 100).status, ReadStatus::NotRegular);
    std::uint8_t buffer[4];
    EXPECT_EQ(ReadFileStart(folder.path / "folder", buffer).status, ReadStatus::NotRegular);
}

TEST(ResolvePath, FollowsLinksAndGivesNothingForAMissingFile) {
    TempFolder folder;
    const fs::path real = folder.path / "real.ini";
    WriteText(real, "");
    std::error_code error;
    fs::create_symlink(real, folder.path / "link.ini", error);
    if (error)
        GTEST_SKIP() << "no symbolic links here: " << error.message();

    EXPECT_EQ(ResolvePath(folder.path / "link.ini"), fs::canonical(real));
    EXPECT_EQ(ResolvePath(folder.path / "missing.ini"), std::nullopt);
}

}  // namespace
}  // namespace korvane::files
