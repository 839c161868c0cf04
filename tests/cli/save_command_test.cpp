#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "library/entry_label.h"
#include "library/import.h"
#include "support/cli_run.h"
#include "support/import_fixture.h"

namespace korvane::cli {
namespace {

using import_test::Dx7BulkDump;
using import_test::PathText;
using import_test::TestVoice;
using testing::ReadText;

CliRun RunSaveWith(const Args& args) {
    return RunCli(RunSave, args);
}

std::string SaveReport(const std::filesystem::path& dump) {
    return "Save File : " + PathText(dump) +
           " \r\nPatch Filename: " + PathText(DeriveNameFilePath(dump)) + "\r\n";
}

// The report as plain output shows it: each CR LF as this system's line end.
std::string Plain(std::string report) {
#ifndef _WIN32
    for (std::size_t at = report.find("\r\n"); at != std::string::npos;
         at = report.find("\r\n", at))
        report.erase(at, 1);
#endif
    return report;
}

constexpr std::string_view kSaveUsage =
    "usage: korvane-cli save -o OUT [--select LIST] [--fit] [--json] FILE...\n"
    "  LIST: entry numbers from 1 and ranges, in the order to save, e.g. 3,1,5-8 (default: every "
    "entry)\n"
    "  --fit: fit the entries to the DX9 before saving them\n";

class SaveCommand : public import_test::ImportTest {
  protected:
    // A bank of ALPHA, BETA, GAMMA, DELTA.
    std::filesystem::path WriteBank() {
        return Write("bank.syx", Dx7BulkDump({TestVoice(1, "ALPHA"), TestVoice(2, "BETA"),
                                              TestVoice(3, "GAMMA"), TestVoice(4, "DELTA")}));
    }
    std::string ImportReport(const std::filesystem::path& file) {
        CliLibrary reference;
        ImportDumpFile(reference.Library(), file);
        return reference.Transcript();
    }
};

TEST_F(SaveCommand, TakesTheListedEntriesInTheOrderGivenAndSavesBothFiles) {
    const auto bank = WriteBank();
    const auto saved = folder_ / "set.syx";

    const CliRun run = RunSaveWith({"-o", PathText(saved), "--select", "3,1,3", PathText(bank)});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, Plain(ImportReport(bank) + SaveReport(saved)) +
                           "[003] GAMMA     \n[001] ALPHA     \n[003] GAMMA     \n");
    const std::string names = ReadText(folder_ / "set.txt");
    EXPECT_NE(names.find("01 - GAMMA     \r\n02 - ALPHA     \r\n03 - GAMMA     \r\n"),
              std::string::npos)
        << names;

    CliLibrary back;
    ImportDumpFile(back.Library(), saved);
    ASSERT_EQ(back.Available().Count(), 3);
    EXPECT_EQ(back.Library().AvailableStore().Record(0), TestVoice(3, "GAMMA"));
    EXPECT_EQ(back.Library().AvailableStore().Record(1), TestVoice(1, "ALPHA"));
    EXPECT_EQ(back.Library().AvailableStore().Record(2), TestVoice(3, "GAMMA"));
}

TEST_F(SaveCommand, WithoutSelectTakesEveryEntryUpToTheLimitAndReportsIt) {
    const auto bank = Write("bank.syx", Dx7BulkDump(import_test::DistinctVoices(32)));
    const auto saved = folder_ / "set.syx";

    const CliRun run = RunSaveWith({PathText(bank), "-o", PathText(saved)});

    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(Plain("\r\nReached Maximum of 20 DX9 Patches\r\n" + SaveReport(saved)) +
                           "[001] VOICE 1   \n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("[020] VOICE 20  \n"), std::string::npos);
    EXPECT_EQ(run.out.find("[021]"), std::string::npos);
    EXPECT_EQ(ReadText(saved).size(), kBulkDumpSize);
}

TEST_F(SaveCommand, RangesTakeTheirEntriesAscendingWhereTheyStand) {
    const auto bank = WriteBank();

    const CliRun run =
        RunSaveWith({"--select", "4,1-3", "-o", PathText(folder_ / "s.syx"), PathText(bank)});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(
        run.out.find("\n[004] DELTA     \n[001] ALPHA     \n[002] BETA      \n[003] GAMMA     \n"),
        std::string::npos)
        << run.out;
}

TEST_F(SaveCommand, ListLongerThanTheSetCountsOnlyWhatItTook) {
    const auto bank = WriteBank();
    std::string list = "4";
    for (int i = 0; i < 24; ++i)
        list += ",2";

    const CliRun run =
        RunSaveWith({"--select", list, "-o", PathText(folder_ / "s.syx"), PathText(bank)});

    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(Plain("Reached Maximum of 20 DX9 Patches\r\nSave File")),
              std::string::npos);
    EXPECT_NE(run.out.find("\n[004] DELTA     \n[002] BETA      \n"), std::string::npos);
}

TEST_F(SaveCommand, JsonAddsTheSetToTheImportObject) {
    const auto bank = WriteBank();
    const auto saved = folder_ / "set.syx";

    const CliRun run =
        RunSaveWith({"--json", "--select", "2", "-o", PathText(saved), PathText(bank)});

    EXPECT_EQ(run.status, 0);
    CliLibrary reference;
    ImportDumpFile(reference.Library(), bank);
    EXPECT_EQ(run.out, "{\"output\":" + JsonString(reference.Transcript() + SaveReport(saved)) +
                           ",\"available\":" + StoreJson(reference.Library().AvailableStore()) +
                           ",\"set\":[" +
                           EntryJson("[002] BETA      ", false, TestVoice(2, "BETA")) + "]}\n");
}

TEST_F(SaveCommand, FailedSaveIsReportedWithExit1) {
    const auto bank = WriteBank();
    const auto saved = folder_ / "missing" / "set.syx";

    const CliRun run = RunSaveWith({"-o", PathText(saved), PathText(bank)});

    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(Plain("**** Unable to create output file " +
                                 PathText(folder_ / "missing" / "set.txt") + "\r\n")),
              std::string::npos);
    EXPECT_EQ(run.err, "");
}

TEST_F(SaveCommand, NothingImportedMeansNothingSaved) {
    const auto saved = folder_ / "set.syx";

    const CliRun run = RunSaveWith({"-o", PathText(saved), PathText(folder_ / "none.syx")});

    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(Plain(SaveReport(saved))), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(saved));
}

TEST_F(SaveCommand, OutputPathsLongerThan1023CharactersAreUsageErrors) {
    const auto bank = WriteBank();
    // Nested folders bring the path near the limit, as no single name may be that long.
    std::filesystem::path folder = folder_;
    while (1023 - PathText(folder).size() > 200)
        folder /= std::string(150, 'd');
    std::filesystem::create_directories(folder);
    const std::size_t nameLength = 1023 - PathText(folder).size() - 1;
    const auto longest = folder / (std::string(nameLength - 4, 'n') + ".syx");
    const auto tooLong = folder / (std::string(nameLength - 3, 'n') + ".syx");
    ASSERT_EQ(PathText(longest).size(), 1023u);

    const CliRun taken = RunSaveWith({"-o", PathText(longest), PathText(bank)});
    const CliRun refused = RunSaveWith({"-o", PathText(tooLong), PathText(bank)});

    EXPECT_EQ(taken.status, 0) << taken.err;
    EXPECT_TRUE(std::filesystem::exists(longest));
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "korvane-cli save: the output file's path is longer than 1023 characters\n" +
                  std::string(kSaveUsage));
    EXPECT_FALSE(std::filesystem::exists(tooLong));
}

struct UsageCase {
    const char* name;
    Args args;  // "BANK" stands for the four-entry bank, "OUT" for a file beside it
    std::string reason;
    friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
};

class SaveUsage : public SaveCommand, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(SaveUsage, IsExit2WithTheReasonAndUsageOnStderr) {
    const auto bank = WriteBank();
    Args args = GetParam().args;
    for (std::string& arg : args) {
        if (arg == "BANK")
            arg = PathText(bank);
        if (arg == "OUT")
            arg = PathText(folder_ / "out.syx");
    }

    const CliRun run = RunSaveWith(args);

    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "korvane-cli save: " + GetParam().reason + "\n" + std::string(kSaveUsage));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out.syx"));
}

std::string BadList(const std::string& list) {
    return "--select needs entry numbers from 1 and ranges, e.g. 1,3,5-8, not \"" + list + "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveUsage,
    ::testing::Values(
        UsageCase{"NoOutput", {"BANK"}, "no output file given (-o OUT)"},
        UsageCase{"OutputWithoutValue", {"BANK", "-o"}, "option -o needs a value"},
        UsageCase{"NoFile", {"-o", "OUT"}, "no FILE given"},
        UsageCase{"OutputWithoutFileName",
                  {"-o", "korvane-no-such-folder/", "BANK"},
                  "the output file korvane-no-such-folder/ has no file name"},
        UsageCase{"OutputIsAFolder", {"-o", ".", "BANK"}, "the output file . is a folder"},
        UsageCase{"UnknownOption", {"-o", "OUT", "--all", "BANK"}, "unknown option --all"},
        UsageCase{"EmptyList", {"-o", "OUT", "--select", "", "BANK"}, BadList("")},
        UsageCase{"EmptyItem", {"-o", "OUT", "--select", "1,,2", "BANK"}, BadList("1,,2")},
        UsageCase{"TrailingComma", {"-o", "OUT", "--select", "1,", "BANK"}, BadList("1,")},
        UsageCase{"Zero", {"-o", "OUT", "--select", "0", "BANK"}, BadList("0")},
        UsageCase{"Negative", {"-o", "OUT", "--select", "-1", "BANK"}, BadList("-1")},
        UsageCase{"NotANumber", {"-o", "OUT", "--select", "2x", "BANK"}, BadList("2x")},
        UsageCase{"Blank", {"-o", "OUT", "--select", "1, 2", "BANK"}, BadList("1, 2")},
        UsageCase{"Huge", {"-o", "OUT", "--select", "99999999999", "BANK"}, BadList("99999999999")},
        UsageCase{"BackwardRange", {"-o", "OUT", "--select", "3-1", "BANK"}, BadList("3-1")},
        UsageCase{"OpenRange", {"-o", "OUT", "--select", "2-", "BANK"}, BadList("2-")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane::cli
