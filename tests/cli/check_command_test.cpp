#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/dx9_json.h"
#include "support/cli_run.h"
#include "support/import_fixture.h"
#include "voice/dx9.h"

namespace korvane::cli {
namespace {

using import_test::Dx7BulkDump;
using import_test::PathText;
using import_test::TestVoice;

constexpr std::size_t kAlgorithmByte = 110;

// A voice the DX9 changes nothing in, on DX7 algorithm 5, named `name`.
PackedVoice Dx9Ready(std::string_view name) {
    PackedVoice voice = Dx9RoundTrip(TestVoice(1, ""), 1);
    voice[kAlgorithmByte] = 4;
    std::fill(voice.begin() + packed::kName, voice.end(), std::uint8_t{' '});
    std::copy(name.begin(), name.end(), voice.begin() + packed::kName);
    return voice;
}

PackedVoice WithByte(PackedVoice voice, std::size_t offset, std::uint8_t value) {
    voice[offset] = value;
    return voice;
}

// Operator 1's output level and a pitch envelope rate: two things the DX9 drops.
PackedVoice Changed(std::string_view name) {
    return WithByte(WithByte(Dx9Ready(name), 85 + 14, 99), 102, 0);
}

class CheckCommand : public import_test::ImportTest {};

struct CheckCase {
    const char* name;
    std::vector<PackedVoice> voices;
    int status;
    std::string lines;
    friend void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }
};

class CheckLines : public CheckCommand, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckLines, FollowTheReportOneEntryALine) {
    const auto bank = Write("bank.syx", Dx7BulkDump(GetParam().voices));
    const CliRun run = RunCli(RunCheck, {PathText(bank)});
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_EQ(run.err, "");
    CliLibrary reference;
    ImportDumpFile(reference.Library(), bank);
    EXPECT_EQ(run.out, PlainReport(reference.Transcript()) + GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckLines,
    ::testing::Values(
        CheckCase{"AllLoadIsExit0",
                  {Dx9Ready("READY"), Changed("CHANGED")},
                  0,
                  "[001] READY      : loads as DX9 algorithm 5\n"
                  "[002] CHANGED    : loads as DX9 algorithm 5; operator 1 is dropped; "
                  "pitch envelope is ignored\n"},
        CheckCase{"OneRefusedIsExit1",
                  {Dx9Ready("READY"), WithByte(Dx9Ready("ALG 18"), kAlgorithmByte, 17),
                   WithByte(Dx9Ready("ALG 32"), kAlgorithmByte, 31)},
                  1,
                  "[001] READY      : loads as DX9 algorithm 5\n"
                  "[002] ALG 18     : refused: algorithm 18\n"
                  "[003] ALG 32     : loads as DX9 algorithm 8\n"},
        CheckCase{"OutOfRangeAlgorithmByteIsRefused",
                  {WithByte(Dx9Ready("BAD"), kAlgorithmByte, 0x7F)},
                  1,
                  "[001] BAD        : refused: algorithm 128\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CheckCommand, FileThatCannotBeReadIsExit1) {
    const CliRun run = RunCli(RunCheck, {PathText(folder_ / "missing.syx")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Unable to open file"), std::string::npos) << run.out;
}

TEST_F(CheckCommand, JsonIsWhatImportGivesWithTheVerdictsExitStatus) {
    const auto bank = Write(
        "bank.syx", Dx7BulkDump({Dx9Ready("READY"), WithByte(Dx9Ready("NO"), kAlgorithmByte, 2)}));
    const CliRun check = RunCli(RunCheck, {"--json", PathText(bank)});
    const CliRun import = RunCli(RunImport, {PathText(bank), "--json"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(import.status, 0);
    EXPECT_EQ(check.out, import.out);
    EXPECT_NE(check.out.find(",\"dx9\":{\"loads\":false,\"algorithm\":3,\"dx9Algorithm\":null,"),
              std::string::npos)
        << check.out;
}

struct Dx9JsonCase {
    const char* name;
    PackedVoice voice;
    std::string jsonStart;  // everything before the fingerprint's digits
    friend void PrintTo(const Dx9JsonCase& c, std::ostream* os) { *os << c.name; }
};

class Dx9JsonObject : public ::testing::TestWithParam<Dx9JsonCase> {};

TEST_P(Dx9JsonObject, HoldsTheVerdictChangesAndFingerprint) {
    const Dx9JsonCase& c = GetParam();
    EXPECT_EQ(Dx9Json(c.voice), c.jsonStart + Dx9FingerprintText(Dx9Fingerprint(c.voice)) + "\"}");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Dx9JsonObject,
    ::testing::Values(
        Dx9JsonCase{"LoadsUnchanged", Dx9Ready("A"),
                    "{\"loads\":true,\"algorithm\":5,\"dx9Algorithm\":5,\"changes\":[],"
                    "\"fingerprint\":\""},
        Dx9JsonCase{"LoadsChanged", Changed("B"),
                    "{\"loads\":true,\"algorithm\":5,\"dx9Algorithm\":5,\"changes\":["
                    "\"operator 1 is dropped\",\"pitch envelope is ignored\"],"
                    "\"fingerprint\":\""},
        Dx9JsonCase{"Refused", WithByte(Dx9Ready("C"), kAlgorithmByte, 1),
                    "{\"loads\":false,\"algorithm\":2,\"dx9Algorithm\":null,\"changes\":[],"
                    "\"fingerprint\":\""}),
    [](const auto& info) { return std::string(info.param.name); });

struct UsageCase {
    const char* name;
    Args args;
    std::string reason;
    friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
};

class CheckUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CheckUsage, IsExit2WithTheUsageOnStderr) {
    const CliRun run = RunCli(RunCheck, GetParam().args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "korvane-cli check: " + GetParam().reason +
                           "\nusage: korvane-cli check [--json] FILE...\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckUsage,
                         ::testing::Values(UsageCase{"NoArguments", {}, "no FILE given"},
                                           UsageCase{"OnlyJson", {"--json"}, "no FILE given"},
                                           UsageCase{"ImportOnlyOption",
                                                     {"--auto-select", "a.syx"},
                                                     "unknown option --auto-select"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The real banks: the DX9 refuses exactly the factory voices outside its eight algorithms,
// and loads every voice a DX9 sent.
struct CorpusCheckCase {
    const char* name;
    std::vector<const char*> files;
    int status;
    int loading;
    int refused;
    friend void PrintTo(const CorpusCheckCase& c, std::ostream* os) { *os << c.name; }
};

class CheckCorpus : public ::testing::TestWithParam<CorpusCheckCase> {};

int CountLines(const std::string& text, const std::string& part) {
    int count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        count += line.find(part) != std::string::npos;
    return count;
}

TEST_P(CheckCorpus, CountsLoadingAndRefusedVoices) {
    Args args;
    for (const char* file : GetParam().files) {
        const std::filesystem::path path = std::filesystem::path(KORVANE_CORPUS_DIR) / file;
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << "corpus file absent: " << path;
        args.push_back(PathText(path));
    }
    const CliRun run = RunCli(RunCheck, args);
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_EQ(CountLines(run.out, " : loads as DX9 algorithm "), GetParam().loading);
    EXPECT_EQ(CountLines(run.out, " : refused: algorithm "), GetParam().refused);
    // Each refused line names an algorithm outside the eight.
    for (const char* accepted :
         {" 1\n", " 14\n", " 8\n", " 7\n", " 5\n", " 22\n", " 31\n", " 32\n"})
        EXPECT_EQ(run.out.find(std::string("refused: algorithm") + accepted), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckCorpus,
    ::testing::Values(
        CorpusCheckCase{"Dx7FactoryBanks", {"dx7-bulk-rom1a.syx", "dx7-bulk-rom2a.syx"}, 1, 25, 39},
        CorpusCheckCase{"VoicesSentByADx9", {"dx9-bulk-dx9voice.syx"}, 0, 21, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane::cli
