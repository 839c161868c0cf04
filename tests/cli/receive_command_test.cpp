// korvane-cli receive through the scripted input backend: its options, the files it refuses
// to touch, and each outcome with its exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_common.h"
#include "cli/receive_command.h"
#include "midi/backends/scripted/scripted_midi_input_backend.h"
#include "support/cli_run.h"
#include "support/import_fixture.h"

namespace korvane::cli {
namespace {

using import_test::Bytes;
using import_test::Dx7BulkDump;
using import_test::PathText;
using import_test::TestVoice;

// Each wait plays the next stream in, as the instrument would; with none left, the time is up.
class ScriptedWait : public ArrivalWait {
  public:
    explicit ScriptedWait(ScriptedMidiInputBackend& input) : input_(input) {}
    void Notify() override { ++notifications; }
    bool WaitUntil(std::chrono::steady_clock::time_point) override {
        if (streams.empty())
            return false;
        EXPECT_TRUE(input_.Deliver(streams.front(), 100)) << "the device is open while waiting";
        streams.erase(streams.begin());
        return true;
    }

    std::vector<Bytes> streams;
    int notifications = 0;

  private:
    ScriptedMidiInputBackend& input_;
};

// Four voices as the DX9 sends them back, and the same voices in the user's bank.
std::vector<PackedVoice> Voices(const char* prefix) {
    std::vector<PackedVoice> voices;
    for (int n = 1; n <= 4; ++n)
        voices.push_back(TestVoice(n, std::string(prefix) + std::to_string(n)));
    return voices;
}

class ReceiveCommand : public import_test::ImportTest {
  protected:
    void SetUp() override {
        ImportTest::SetUp();
        input_.devices = {{"Serial MIDI", true}, {"DX9 cable", true}};
    }

    CliRun Run(const Args& args) {
        return RunCli(RunReceiveWith, args, input_, wait_, ReceiveServices{});
    }

    std::string Out() const { return PathText(folder_ / "out.syx"); }

    ScriptedMidiInputBackend input_;
    ScriptedWait wait_{input_};
    const Bytes sent_ = Dx7BulkDump(Voices("DX9. "));
};

struct UsageCase {
    std::string name;
    Args args;
    std::string error;
};

class ReceiveUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(ReceiveUsage, IsRefusedWithStatus2) {
    ScriptedMidiInputBackend input;
    ScriptedWait wait(input);
    const CliRun run = RunCli(RunReceiveWith, GetParam().args, input, wait, ReceiveServices{});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(GetParam().error), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage: korvane-cli receive --device N -o OUT"), std::string::npos);
    EXPECT_TRUE(input.opened.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Args, ReceiveUsage,
    ::testing::Values(
        UsageCase{"NoDevice", {"-o", "x.syx"}, "--device N is required"},
        UsageCase{"NoOutput", {"--device", "0"}, "-o OUT is required"},
        UsageCase{"DeviceNotANumber", {"--device", "one", "-o", "x.syx"}, "--device needs"},
        UsageCase{"OptionWithoutValue", {"--device", "0", "-o"}, "option -o needs a value"},
        UsageCase{"TimeoutZero",
                  {"--device", "0", "-o", "x.syx", "--timeout", "0"},
                  "--timeout needs a number of seconds"},
        UsageCase{"FileBeforeMatch",
                  {"--device", "0", "-o", "x.syx", "bank.syx"},
                  "unexpected argument bank.syx"},
        UsageCase{"UnknownOption",
                  {"--device", "0", "-o", "x.syx", "--bogus"},
                  "unknown option --bogus"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

TEST_F(ReceiveCommand, WritesOutGivesNamesBackAndPrintsTheImport) {
    const auto bank = Write("bank.syx", Dx7BulkDump(Voices("MINE ")));
    Bytes withoutEnd = sent_;
    withoutEnd.pop_back();
    wait_.streams = {{0xF8, 0xF0, 0x43, 0xC0}, withoutEnd};

    const CliRun run = Run({"--device", "1", "-o", Out(), "--match", PathText(bank)});

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(input_.opened, std::vector<int>{1});
    EXPECT_GT(wait_.notifications, 0);
    EXPECT_EQ(testing::ReadBytes(folder_ / "out.syx"), sent_)
        << "what was sent, and the 0xF7 it lacked";
    EXPECT_NE(run.out.find("Waiting for a voice dump from 'DX9 cable'\r\n"), std::string::npos);
    EXPECT_NE(run.out.find("Names written to '" + PathText(folder_ / "out.txt") + "'\r\n"),
              std::string::npos);

    CliLibrary reference;
    ImportDumpFile(reference.Library(), folder_ / "out.syx");
    EXPECT_NE(run.out.find(reference.Transcript()), std::string::npos)
        << "the report of importing OUT";
    EXPECT_TRUE(
        run.out.ends_with("[001] MINE 1    \n[002] MINE 2    \n[003] MINE 3    \n"
                          "[004] MINE 4    \n"))
        << run.out;
}

TEST_F(ReceiveCommand, JsonHoldsTheReportAndTheEntries) {
    wait_.streams = {sent_};
    const CliRun run = Run({"--json", "--device", "0", "-o", Out()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("{\"output\":\"\\r\\n*****")) << run.out;
    EXPECT_NE(run.out.find("\"label\":\"[004] DX9. 4    \",\"selected\":false"), std::string::npos);
    EXPECT_TRUE(run.out.ends_with("}]}\n"));
}

struct FailureCase {
    std::string name;
    std::vector<Bytes> streams;
    std::string error;
    bool written;
};

class ReceiveFailure : public ReceiveCommand, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ReceiveFailure, ExitsWithStatus1SayingWhich) {
    wait_.streams = GetParam().streams;
    const CliRun run = Run({"--device", "0", "-o", Out(), "--timeout", "3"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(GetParam().error), std::string::npos) << run.err;
    EXPECT_EQ(std::filesystem::exists(folder_ / "out.syx"), GetParam().written);
    EXPECT_FALSE(input_.IsOpen());
}

Bytes Damaged() {
    Bytes dump = Dx7BulkDump(Voices("DX9. "));
    dump[100] ^= 0x01;
    return dump;
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ReceiveFailure,
    ::testing::Values(
        FailureCase{
            "NothingArrives", {}, "timed out: no voice dump arrived within 3 seconds", false},
        FailureCase{
            "OnlyOtherMessagesArrive", {{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}}, "timed out", false},
        FailureCase{"TheDumpIsDamaged", {Damaged()}, "the received dump is damaged", true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(ReceiveCommand, RefusesBeforeWaitingWhatItCouldNotFinish) {
    EXPECT_EQ(Run({"--device", "2", "-o", Out()}).err,
              "korvane-cli receive: there is no MIDI input device 2 (korvane-cli devices --input "
              "lists them)\n");

    Write("out.txt", {0x30});
    EXPECT_NE(Run({"--device", "0", "-o", Out()}).err.find("the name file"), std::string::npos);
    Write("out.syx", {0x30});
    const CliRun run = Run({"--device", "0", "-o", Out()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("already exists; it is never replaced"), std::string::npos);
    EXPECT_EQ(testing::ReadBytes(folder_ / "out.syx"), Bytes{0x30});
    EXPECT_TRUE(input_.opened.empty());
}

}  // namespace
}  // namespace korvane::cli
