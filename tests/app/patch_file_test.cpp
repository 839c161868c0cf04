#include "library/patch_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/user_commands.h"
#include "library/entry_label.h"
#include "library/import.h"
#include "library/name_file.h"
#include "report/text.h"
#include "support/failing_writer.h"
#include "support/set_fixture.h"
#include "support/temp_folder.h"
#include "voice/dump.h"

namespace korvane::set_test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

using testing::PathText;
using testing::ReadText;

// A path from UTF-8 text on every system (a narrow string is taken in the code page on Windows).
fs::path Utf8Path(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

// A voice that survives unpacking and packing unchanged, told apart by `seed`, whose name
// field holds `name` followed by zero bytes (as an import stores a name from a name file).
PackedVoice CanonicalVoice(int seed, std::string_view name) {
    UnpackedVoice voice{};
    for (std::size_t op = 0; op < kOperatorCount; ++op) {
        const std::size_t block = op * unpacked::kOperatorBlockSize;
        for (std::size_t i = 0; i < 4; ++i) {
            voice[block + unpacked::kEgRate1 + i] =
                static_cast<std::uint8_t>((seed + op + i) % 100);
            voice[block + unpacked::kEgLevel1 + i] = 99;
        }
        voice[block + unpacked::kOutputLevel] = static_cast<std::uint8_t>((seed * 7 + op) % 100);
        voice[block + unpacked::kCoarse] = static_cast<std::uint8_t>((seed + op) % 32);
        voice[block + unpacked::kDetune] = 7;
    }
    voice[unpacked::kAlgorithm] = static_cast<std::uint8_t>(seed % 32);
    voice[unpacked::kFeedback] = static_cast<std::uint8_t>(seed % 8);
    voice[unpacked::kLfoSpeed] = static_cast<std::uint8_t>((seed * 3) % 100);
    voice[unpacked::kTranspose] = 24;
    PackedVoice record = PackVoice(voice);
    std::fill(record.begin() + packed::kName, record.end(), std::uint8_t{0});
    std::copy(name.begin(), name.end(), record.begin() + packed::kName);
    return record;
}

class PatchFileTest : public ::testing::Test {
  protected:
    void FillSet(const Names& names) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            testing::AddEntry(t_->lib.SetStore(), static_cast<int>(i) + 40, names[i],
                              CanonicalVoice(static_cast<int>(i) + 1, names[i]));
        }
    }
    void ChooseInDialog(const fs::path& path, std::optional<std::string> displayName) {
        t_->dialogs.saveAnswers.push_back(SaveDialogChoice{path, std::move(displayName)});
    }
    std::string SaveReport(const fs::path& dump) const {
        return "Save File : " + PathText(dump) +
               " \r\nPatch Filename: " + PathText(DeriveNameFilePath(dump)) + "\r\n";
    }
    std::set<std::string> FolderContents() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.insert(PathText(entry.path().filename()));
        }
        return names;
    }
    const std::string& Output() const { return t_->pane.Transcript(); }

    testing::TempFolder temp_;
    // Name-file paths come back from an import as the system resolves them.
    fs::path folder_ = fs::canonical(temp_.path);
    std::unique_ptr<TestLibrary> t_ = MakeLibrary();
};

// ---- Round trip ----------------------------------------------------------------------------

class PatchFileRoundTrip : public PatchFileTest, public ::testing::WithParamInterface<int> {};

TEST_P(PatchFileRoundTrip, ImportGivesBackTheSameVoicesAndNames) {
    const int count = GetParam();
    Names names;
    for (int k = 1; k <= count; ++k)
        names.push_back(Format("PATCH %02d", k));
    FillSet(names);
    t_->lib.settings.sendMidiChannel = *MidiChannel::FromNumber(5);
    const fs::path dump = folder_ / "bank.syx";
    ChooseInDialog(dump, "bank.syx");

    ASSERT_TRUE(ask::SavePatchFile(t_->lib, t_->dialogs, SaveMode::KnownFileOrAsk));

    EXPECT_EQ(Output(), SaveReport(dump));
    EXPECT_EQ(FolderContents(), (std::set<std::string>{"bank.syx", "bank.txt"}));
    const std::string bytes = ReadText(dump);
    ASSERT_EQ(bytes.size(), count == 1 ? kSingleDumpSize : kBulkDumpSize);
    EXPECT_EQ(bytes[2], '\0') << "saves always use MIDI channel 1";

    auto back = MakeLibrary();
    ImportDumpFile(back->lib, dump);
    ASSERT_EQ(back->available.Count(), count) << back->pane.Transcript();
    for (int i = 0; i < count; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        EXPECT_EQ(back->lib.AvailableStore()[i].name, names[at]);
        EXPECT_EQ(back->lib.AvailableStore().Record(at), t_->lib.SetStore().Record(at))
            << "voice " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(SetSizes, PatchFileRoundTrip, ::testing::Values(1, 3, 20),
                         [](const auto& info) { return std::to_string(info.param) + "Entries"; });

TEST_F(PatchFileTest, NameFileListsBothFilesAndEveryEntryInSetOrder) {
    testing::AddEntry(t_->lib.SetStore(), 7, "BRASS 1");
    testing::AddEntry(t_->lib.SetStore(), 12, "E.PIANO");
    testing::AddEntry(t_->lib.SetStore(), 3, "HORN]X");
    const fs::path dump = folder_ / "my.bank.syx";

    ASSERT_TRUE(WritePatchFile(t_->lib, dump));

    const std::string bytes = ReadText(dump);
    EXPECT_EQ(ReadText(folder_ / "my.txt"),
              "-------------\r\n  Sysex File : my.bank.syx\r\n  Patch File : my.txt\r\n"
              "  Dump Check : " +
                  DumpFingerprint(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                            bytes.size())) +
                  "\r\n-------------\r\n\r\n     Patches\r\n=================\r\n"
                  "01 - BRASS 1\r\n02 - E.PIANO\r\n03 - HORN]X\r\n");
    ASSERT_EQ(bytes.size(), kBulkDumpSize);
    EXPECT_TRUE(std::all_of(bytes.begin() + kDumpPayloadOffset + 3 * kPackedVoiceSize,
                            bytes.begin() + kBulkDumpSize - 2, [](char c) { return c == 0x2E; }));
}

TEST_F(PatchFileTest, BareNamesLongerThan63BytesAreLeftOutOfTheHeader) {
    testing::AddEntry(t_->lib.SetStore(), 1, "ONE");
    for (const std::size_t stemLength : {59, 60}) {
        const std::string stem(stemLength, 'n');
        // 63 bytes with the extension are kept; 64 are not.
        const std::string shown = stemLength == 59 ? stem : "";
        const std::string header = "-------------\r\n  Sysex File : " + shown +
                                   (shown.empty() ? "" : ".syx") + "\r\n  Patch File : " + shown +
                                   (shown.empty() ? "" : ".txt") + "\r\n  Dump Check : ";

        ASSERT_TRUE(WritePatchFile(t_->lib, folder_ / (stem + ".syx")));

        EXPECT_EQ(ReadText(folder_ / (stem + ".txt")).substr(0, header.size()), header);
    }
}

// ---- Which file a save goes to -------------------------------------------------------------

TEST_F(PatchFileTest, SaveAsksOnlyWhileNoFileIsKnownAndSaveAsAlwaysAsks) {
    FillSet({"ONE", "TWO"});
    const fs::path first = folder_ / "first.syx";
    const fs::path second = folder_ / "second.syx";

    ChooseInDialog(first, "first");
    t_->lib.setModified = true;
    ASSERT_TRUE(ask::SavePatchFile(t_->lib, t_->dialogs, SaveMode::KnownFileOrAsk));
    EXPECT_EQ(t_->dialogs.saveDialogInitialNames, Names{"*.syx"});
    EXPECT_EQ(t_->lib.currentPatchFile.path, first);
    EXPECT_EQ(t_->lib.currentPatchFile.displayName, "first");
    EXPECT_TRUE(t_->lib.currentPatchFile.known);
    EXPECT_FALSE(t_->lib.setModified);

    // Known file: no dialog, the files are written again.
    fs::remove(first);
    ASSERT_TRUE(ask::SavePatchFile(t_->lib, t_->dialogs, SaveMode::KnownFileOrAsk));
    EXPECT_EQ(t_->dialogs.saveDialogInitialNames.size(), 1u);
    EXPECT_TRUE(fs::exists(first));

    // Save As offers the known name; a choice without a display name keeps the old one.
    ChooseInDialog(second, std::nullopt);
    ASSERT_TRUE(ask::SavePatchFile(t_->lib, t_->dialogs, SaveMode::AskForName));
    EXPECT_EQ(t_->dialogs.saveDialogInitialNames, (Names{"*.syx", "first"}));
    EXPECT_EQ(t_->lib.currentPatchFile.path, second);
    EXPECT_EQ(t_->lib.currentPatchFile.displayName, "first");
    EXPECT_EQ(FolderContents(),
              (std::set<std::string>{"first.syx", "first.txt", "second.syx", "second.txt"}));
}

TEST_F(PatchFileTest, CancelledDialogChangesNothing) {
    FillSet({"ONE"});
    for (const bool modified : {false, true}) {
        t_->lib.setModified = modified;
        t_->dialogs.saveAnswers.push_back(std::nullopt);

        EXPECT_FALSE(ask::SavePatchFile(t_->lib, t_->dialogs, SaveMode::AskForName));

        EXPECT_EQ(t_->lib.setModified, modified);
    }
    EXPECT_EQ(Output(), "");
    EXPECT_FALSE(t_->lib.currentPatchFile.known);
    EXPECT_EQ(t_->lib.currentPatchFile.displayName, "Untitled");
    EXPECT_TRUE(FolderContents().empty());
}

TEST_F(PatchFileTest, ChosenPathsOf1024CharactersOrMoreAreRefused) {
    const fs::path base = folder_ / "";
    const std::size_t room = 1023 - PathText(base).size();
    // Characters count, not bytes: 1023 two-byte characters are accepted.
    const fs::path accepted = PathText(base) + std::string(room - 4, 'a') + ".syx";
    std::string wide = PathText(base);
    for (std::size_t i = 0; i < room - 4; ++i)
        wide += "\u00e9";
    const fs::path acceptedWide = Utf8Path(wide + ".syx");
    const fs::path refused = PathText(base) + std::string(room - 3, 'a') + ".syx";

    ChooseInDialog(accepted, "a");
    EXPECT_EQ(ask::ChoosePatchFile(t_->lib, t_->dialogs), accepted);
    ChooseInDialog(acceptedWide, "b");
    EXPECT_EQ(ask::ChoosePatchFile(t_->lib, t_->dialogs), acceptedWide);

    FillSet({"ONE"});
    t_->lib.setModified = true;
    ChooseInDialog(refused, "c");
    EXPECT_FALSE(ask::SavePatchFile(t_->lib, t_->dialogs, SaveMode::AskForName));

    EXPECT_EQ(Output(),
              "**** Unable to save: the chosen file's path is longer than 1023 characters\r\n");
    EXPECT_EQ(t_->lib.currentPatchFile.path, acceptedWide);
    EXPECT_EQ(t_->lib.currentPatchFile.displayName, "b");
    EXPECT_TRUE(t_->lib.setModified);
    EXPECT_TRUE(FolderContents().empty());
}

// ---- Saves that fail -----------------------------------------------------------------------

TEST_F(PatchFileTest, FolderWhereNothingCanBeCreatedReportsTheNameFileAndKeepsTheFileKnown) {
    FillSet({"ONE", "TWO"});
    const fs::path dump = folder_ / "missing" / "bank.syx";
    ChooseInDialog(dump, "bank.syx");

    EXPECT_FALSE(ask::SavePatchFile(t_->lib, t_->dialogs, SaveMode::KnownFileOrAsk));

    EXPECT_EQ(Output(), SaveReport(dump) + "**** Unable to create output file " +
                            PathText(folder_ / "missing" / "bank.txt") + "\r\n");
    EXPECT_TRUE(t_->lib.setModified);
    EXPECT_TRUE(t_->lib.currentPatchFile.known);
    EXPECT_EQ(t_->lib.currentPatchFile.path, dump);

    // The next Save goes to the same file without asking.
    EXPECT_FALSE(ask::SavePatchFile(t_->lib, t_->dialogs, SaveMode::KnownFileOrAsk));
    EXPECT_EQ(t_->dialogs.saveDialogInitialNames.size(), 1u);
}

TEST_F(PatchFileTest, DumpNamedLikeItsNameFileIsRefusedAndNothingWritten) {
    FillSet({"ONE", "TWO"});
    for (const char* name : {"bank.txt", "bank.TXT"}) {
        const fs::path dump = folder_ / name;
        ChooseInDialog(dump, name);
        const std::size_t reported = Output().size();

        EXPECT_FALSE(ask::SavePatchFile(t_->lib, t_->dialogs, SaveMode::AskForName));

        EXPECT_EQ(Output().substr(reported),
                  "Save File : " + PathText(dump) + " \r\nPatch Filename: " +
                      PathText(folder_ / "bank.txt") + "\r\n**** Patch file " + PathText(dump) +
                      " would be overwritten by its own name file, choose another name\r\n");
        EXPECT_TRUE(t_->lib.setModified);
        EXPECT_TRUE(t_->lib.currentPatchFile.known);
    }
    EXPECT_TRUE(FolderContents().empty());
}

TEST(NamesSameFile, IgnoresCaseAndWhereTheSystemDropsThemTrailingDotsAndBlanks) {
    constexpr auto kKept = files::TrailingDotsAndBlanks::Kept;
    constexpr auto kDropped = files::TrailingDotsAndBlanks::Dropped;
    const struct {
        const char* name;
        const char* a;
        const char* b;
        files::TrailingDotsAndBlanks trailing;
        bool same;
    } cases[] = {
        {"Identical", "d/bank.txt", "d/bank.txt", kKept, true},
        {"OtherCase", "d/bank.txt", "d/BANK.TXT", kKept, true},
        {"OtherFolder", "d/bank.txt", "e/bank.txt", kDropped, false},
        {"TrailingDotDropped", "d/bank.txt", "d/bank.txt.", kDropped, true},
        {"TrailingBlankDropped", "d/bank.txt", "d/bank.txt ", kDropped, true},
        {"TrailingDotsBlanksAndCase", "d/bank.txt", "d/Bank.TXT . .", kDropped, true},
        {"TrailingDotKeptElsewhere", "d/bank.txt", "d/bank.txt.", kKept, false},
        {"InnerDotsAndBlanksCount", "d/bank.txt", "d/bank .txt", kDropped, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NamesSameFile(c.a, c.b, c.trailing), c.same);
        EXPECT_EQ(NamesSameFile(c.b, c.a, c.trailing), c.same);
    }
}

TEST_F(PatchFileTest, EmptySetWritesNothing) {
    const fs::path dump = folder_ / "bank.syx";
    ChooseInDialog(dump, "bank.syx");

    EXPECT_FALSE(ask::SavePatchFile(t_->lib, t_->dialogs, SaveMode::KnownFileOrAsk));

    EXPECT_EQ(Output(), SaveReport(dump));
    EXPECT_TRUE(t_->lib.setModified);
    EXPECT_TRUE(FolderContents().empty());
}

TEST_F(PatchFileTest, OlderLongerNameFileLeavesNoTrailingText) {
    FillSet({"ONE"});
    const fs::path dump = folder_ / "bank.syx";
    testing::WriteText(folder_ / "bank.txt", std::string(3000, 'X'));
    testing::WriteText(dump, std::string(5000, 'Y'));

    ASSERT_TRUE(WritePatchFile(t_->lib, dump));

    const std::string saved = ReadText(dump);
    EXPECT_EQ(ReadText(folder_ / "bank.txt"),
              MakeNameFileText(
                  t_->lib.SetStore(), dump, folder_ / "bank.txt",
                  std::span(reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size())));
    EXPECT_EQ(ReadText(dump).size(), kSingleDumpSize);
}

using testing::FailingWriter;

// The name file of the set of three below: its header (with the dump check) and three lines.
constexpr std::size_t kThreeNamesFileSize = 180;

struct FailureCase {
    const char* name;
    FailingWriter::Step step;
    std::size_t bytesBeforeFailure;
    const char* onlyFile;  // the one file that fails, or null for both
    const char* reported;  // the file whose failure is reported
    bool namesReplaced;    // the new name file stands beside the old dump
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class PatchFileFailure : public PatchFileTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PatchFileFailure, LeavesTheOldPairWholeWhereTheWriteFailed) {
    const FailureCase& c = GetParam();
    FillSet({"ONE", "TWO", "THREE"});
    const fs::path dump = folder_ / "bank.syx";
    const fs::path names = folder_ / "bank.txt";
    testing::WriteText(dump, "old dump");
    testing::WriteText(names, "old names");
    t_->lib.currentPatchFile = {dump, "bank.syx", true};
    FailingWriter writer(c.step, c.bytesBeforeFailure,
                         c.onlyFile != nullptr ? folder_ / c.onlyFile : fs::path());

    EXPECT_FALSE(ask::SavePatchFile(t_->lib, t_->dialogs, SaveMode::KnownFileOrAsk, writer));

    // Both files are written whole before either is replaced, the name file first.
    const bool cannotCreate = c.step == FailingWriter::Step::Create;
    const bool isNameFile = std::string(c.reported) == "bank.txt";
    std::string expected = SaveReport(dump);
    expected += std::string(isNameFile ? "**** " : "") +
                (cannotCreate ? "Unable to create" : "Failed to write to") + " output file " +
                PathText(folder_ / c.reported) + "\r\n";
    EXPECT_EQ(Output(), expected);
    EXPECT_EQ(ReadText(dump), "old dump");
    if (c.namesReplaced) {
        EXPECT_EQ(ReadText(names).size(), kThreeNamesFileSize);
    } else {
        EXPECT_EQ(ReadText(names), "old names");
    }
    EXPECT_EQ(FolderContents(), (std::set<std::string>{"bank.syx", "bank.txt"}))
        << "no temporary file is left behind";
    EXPECT_TRUE(t_->lib.setModified);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, PatchFileFailure,
    ::testing::Values(
        FailureCase{"CreateFails", FailingWriter::Step::Create, 0, nullptr, "bank.txt", false},
        FailureCase{"WriteFailsAtTheFirstByte", FailingWriter::Step::Write, 0, nullptr, "bank.txt",
                    false},
        FailureCase{"WriteFailsInsideTheNameFile", FailingWriter::Step::Write, 50, nullptr,
                    "bank.txt", false},
        FailureCase{"WriteFailsInsideTheDump", FailingWriter::Step::Write,
                    kThreeNamesFileSize + 100, nullptr, "bank.syx", false},
        FailureCase{"WriteFailsOneByteShortOfTheDump", FailingWriter::Step::Write,
                    kThreeNamesFileSize + kBulkDumpSize - 1, nullptr, "bank.syx", false},
        FailureCase{"DiskFullAfterTheNameFile", FailingWriter::Step::Write, 0, "bank.syx",
                    "bank.syx", false},
        FailureCase{"FlushFails", FailingWriter::Step::Finish, 0, nullptr, "bank.txt", false},
        FailureCase{"ReplaceFails", FailingWriter::Step::Replace, 0, nullptr, "bank.txt", false},
        FailureCase{"NameFileCannotBeReplaced", FailingWriter::Step::Replace, 0, "bank.txt",
                    "bank.txt", false},
        FailureCase{"DumpCannotBeCreated", FailingWriter::Step::Create, 0, "bank.syx", "bank.syx",
                    false},
        // The one failure that leaves the pair mixed: the import sees it (ImportTest).
        FailureCase{"DumpHeldOpenElsewhereAfterTheNameFile", FailingWriter::Step::Replace, 0,
                    "bank.syx", "bank.syx", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane::set_test
