#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/dx9_json.h"
#include "library/import.h"
#include "report/text.h"
#include "support/cli_run.h"
#include "support/import_fixture.h"

namespace korvane::cli {
namespace {

using import_test::Bytes;
using import_test::Dx7BulkDump;
using import_test::Dx7SingleDump;
using import_test::PathText;
using import_test::TestVoice;

CliRun RunImportWith(const Args& args) {
    return RunCli(RunImport, args);
}

// What the library reports for the same files imported in the same order.
std::string ReportOf(const std::vector<std::filesystem::path>& files) {
    CliLibrary reference;
    for (const auto& file : files)
        ImportDumpFile(reference.Library(), file);
    return reference.Transcript();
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

std::string Hex(const PackedVoice& record) {
    std::string hex;
    for (const std::uint8_t byte : record)
        hex += Format("%02x", byte);
    return hex;
}

class ImportCommand : public import_test::ImportTest {};

TEST_F(ImportCommand, PrintsTheReportThenOneLabelALine) {
    const auto bank = Write("bank.syx", Dx7BulkDump({TestVoice(1, "ALPHA"), TestVoice(2, "BETA")}));
    const auto single = Write("one.syx", Dx7SingleDump(3, "ONE"));
    const auto missing = folder_ / "missing.syx";

    const CliRun run = RunImportWith({PathText(bank), PathText(missing), PathText(single)});

    EXPECT_EQ(run.status, 1) << "every file is reported, and the status says one failed";
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, Plain(ReportOf({bank, missing, single})) +
                           "[001] ALPHA     \n[002] BETA      \n[003] ONE       \n");
}

TEST_F(ImportCommand, ExitsZeroOnlyWhenEveryFileWasReadAsAVoiceDump) {
    const auto bank = Write("bank.syx", Dx7BulkDump({TestVoice(1, "ALPHA")}));
    const auto notADump = Write("text.syx", Bytes{'h', 'e', 'l', 'l', 'o'});

    EXPECT_EQ(RunImportWith({PathText(bank)}).status, 0);
    EXPECT_EQ(RunImportWith({PathText(bank), PathText(notADump)}).status, 1);
    EXPECT_EQ(RunImportWith({"--json", PathText(notADump)}).status, 1);
}

TEST_F(ImportCommand, JsonHoldsTheReportAndEveryEntry) {
    const auto bank = Write("bank.syx", Dx7BulkDump({TestVoice(1, "A\"B\\C"), TestVoice(2, "D")}));
    const std::string report = ReportOf({bank});

    for (const bool autoSelect : {false, true}) {
        Args args = {"--json", PathText(bank)};
        if (autoSelect)
            args.insert(args.begin(), "--auto-select");
        const CliRun run = RunImportWith(args);
        const std::string selected = autoSelect ? "true" : "false";
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "{\"output\":" + JsonString(report) + ",\"available\":[" +
                               "{\"label\":\"[001] A\\\"B\\\\C     \",\"selected\":" + selected +
                               ",\"record\":\"" + Hex(TestVoice(1, "A\"B\\C")) +
                               "\",\"dx9\":" + Dx9Json(TestVoice(1, "A\"B\\C")) + "}," +
                               "{\"label\":\"[002] D         \",\"selected\":" + selected +
                               ",\"record\":\"" + Hex(TestVoice(2, "D")) +
                               "\",\"dx9\":" + Dx9Json(TestVoice(2, "D")) + "}]}\n");
    }
}

#ifndef _WIN32
TEST_F(ImportCommand, HandsEachFileItsAbsolutePathUnresolved) {
    std::filesystem::create_directory(folder_ / "real");
    std::filesystem::create_directory_symlink(folder_ / "real", folder_ / "link");
    Write("real/bank.syx", Dx7BulkDump({TestVoice(1, "ALPHA")}));

    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    const CliRun run = RunImportWith({"link/bank.syx"});
    std::filesystem::current_path(previous);

    EXPECT_NE(run.out.find(Plain("Opening File '" + PathText(folder_ / "link/bank.syx") + "'\r\n")),
              std::string::npos)
        << run.out;
    // The name file is looked for beside the file the link leads to.
    EXPECT_NE(run.out.find(Plain(PathText(folder_ / "real/bank.txt") + "\r\n")), std::string::npos);
}
#endif

struct UsageCase {
    const char* name;
    Args args;
    std::string reason;
    friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
};

class ImportUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(ImportUsage, IsExit2WithTheUsageOnStderr) {
    const CliRun run = RunImportWith(GetParam().args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "korvane-cli import: " + GetParam().reason +
                           "\nusage: korvane-cli import [--auto-select] [--json] FILE...\n");
}

TEST(ImportHelp, PrintsTheUsageAndSucceeds) {
    for (const Args& args : {Args{"--help"}, Args{"a.syx", "--help"}, Args{"-h"}}) {
        const CliRun run = RunImportWith(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "usage: korvane-cli import [--auto-select] [--json] FILE...\n");
        EXPECT_EQ(run.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportUsage,
    ::testing::Values(UsageCase{"NoArguments", {}, "no FILE given"},
                      UsageCase{"OnlyOptions", {"--json", "--auto-select"}, "no FILE given"},
                      UsageCase{"UnknownOption", {"a.syx", "--bogus"}, "unknown option --bogus"},
                      UsageCase{"SingleDashOption", {"-j", "a.syx"}, "unknown option -j"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseArgs, SeparatesOptionsValuesAndFiles) {
    const OptionSpec accepted{{"--json"}, {"-o"}};
    const ParseResult parsed =
        ParseArgs({"a.syx", "-o", "out.syx", "--json", "-", "--", "--json"}, accepted);
    ASSERT_TRUE(parsed.args);
    EXPECT_TRUE(parsed.args->Has("--json"));
    EXPECT_EQ(parsed.args->values.at("-o"), "out.syx");
    EXPECT_EQ(parsed.args->files, (std::vector<std::string>{"a.syx", "-", "--json"}));

    const ParseResult missing = ParseArgs({"a.syx", "-o"}, accepted);
    EXPECT_FALSE(missing.args);
    EXPECT_EQ(missing.error, "option -o needs a value");
}

struct JsonCase {
    const char* name;
    std::string text;
    std::string json;
    friend void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name; }
};

class Json : public ::testing::TestWithParam<JsonCase> {};

TEST_P(Json, EscapesWhatJsonRequires) {
    EXPECT_EQ(JsonString(GetParam().text), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Json,
    ::testing::Values(JsonCase{"Plain", "[001] BRASS 1", "\"[001] BRASS 1\""},
                      JsonCase{"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
                      JsonCase{"LineEnds", "x\r\n\ty", "\"x\\r\\n\\ty\""},
                      JsonCase{"OtherControls", std::string("\0\x01\x1F\x7F", 4),
                               "\"\\u0000\\u0001\\u001f\x7F\""},
                      JsonCase{"Utf8Kept", "\u00C9\u20AC\U0001F3B9", "\"\u00C9\u20AC\U0001F3B9\""},
                      JsonCase{"InvalidBytesReplaced", "a\xC3(\xFF\xED\xA0\x80z",
                               "\"a\\ufffd(\\ufffd\\ufffd\\ufffd\\ufffdz\""},
                      JsonCase{"TruncatedSequence", "a\xE2\x82", "\"a\\ufffd\\ufffd\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane::cli
