/*
 * Runs the show and set commands on a bank of two entries: the first is a voice the DX9 refuses,
 * the second one it loads although two of its bytes are out of range. The show tests compare what
 * is printed with the bytes in the record. The set test writes a new file, reads it back through
 * show and byte by byte, and compares it with the same edits made directly on the voice. The error
 * cases also check that a failed set leaves no output file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "support/cli_run.h"
#include "support/import_fixture.h"
#include "voice/dump.h"
#include "voice/dx9.h"
#include "voice/parameters.h"

namespace korvane::cli {
namespace {

using import_test::Dx7BulkDump;
using import_test::PathText;

// A voice the DX9 loads (DX7 algorithm 5, its algorithm 5) with its transpose byte above the
// range (0x41) and an output level of 120 on DX9 operator 2 (DX7 operator 4).
PackedVoice OddVoice() {
    // The two odd bytes have known kept values: transpose 65 is limited to 48, shown as C5, and
    // level 120 to 99. Operator blocks run from operator 6 down, so index 2 is DX7 operator 4.
    PackedVoice voice = import_test::TestVoice(4, "ODD");
    voice[packed::kAlgorithm] = 4;
    voice[packed::kTranspose] = 0x41;
    voice[2 * packed::kOperatorBlockSize + packed::kOutputLevel] = 120;
    return voice;
}

class EditCommands : public import_test::ImportTest {
  protected:
    // The order matters to the tests: entry 2 is the one to show and edit, and entry 1 serves the
    // case of a refused voice.
    std::filesystem::path WriteBank() {
        return Write("bank.syx", Dx7BulkDump({import_test::TestVoice(1, "FIRST"), OddVoice()}));
    }
};

TEST_F(EditCommands, ShowPrintsWhatTheDx9KeepsAndMarksWhatTheRecordHoldsOtherwise) {
    const CliRun run = RunCli(RunShow, {"--select", "2", PathText(WriteBank())});
    ASSERT_EQ(run.status, 0) << run.err;
    // Takes the first two lines with their line ends. If either is missing, find gives npos,
    // adding 1 wraps to 0, and the empty result fails the comparison instead of throwing.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n', run.out.find('\n') + 1) + 1),
              "[002] ODD       \nname=ODD       \n");
    // The leading line end ties each text to the start of a line. The first three also end with
    // one, so a missing or unexpected remark fails; the two LFO lines are left open because a
    // remark may follow the value.
    for (const char* line : {"\nalgorithm=5\n", "\ntranspose=C5  # the record holds 65\n",
                             "\nop2.level=99  # the record holds 120\n",
                             // LFO wave and PMS as the DX9 replaces them at C4 and above
                             "\nlfo.wave=TRIANGLE", "\nlfo.pms=3"}) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    }
    EXPECT_EQ(run.out.find("breakpoint"), std::string::npos) << "a field the DX9 drops";
    // One line for each of the DX9's 10 voice and 4 x 15 operator parameters, the label and
    // the name.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2 + 10 + 60);
}

TEST_F(EditCommands, ShowJsonGivesEachParametersValueFormAndRecordByte) {
    const CliRun run = RunCli(RunShow, {"--json", "--select", "2", PathText(WriteBank())});
    ASSERT_EQ(run.status, 0) << run.err;
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(run.out.rfind("{\"label\":\"[002] ODD       \",\"dx9\":{\"loads\":true,", 0), 0u)
        << run.out;
    // The value is what the DX9 keeps and the record is the byte as stored, so 48 and 65 stand
    // side by side where the text form adds a remark.
    EXPECT_NE(run.out.find("{\"name\":\"transpose\",\"panel\":\"TRANSPOSE\",\"value\":48,"
                           "\"shown\":\"C5\",\"record\":65,\"atNextNote\":false}"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("{\"name\":\"op2.level\",\"panel\":\"OUTPUT LEVEL\",\"value\":99,"
                           "\"shown\":\"99\",\"record\":120,\"atNextNote\":true}"),
              std::string::npos);
}

TEST_F(EditCommands, SetWritesTheEntryAsTheDx9KeepsItWithTheChanges) {
    const auto out = folder_ / "edited.syx";
    // Assignments and options may be mixed. The edit of op1 leaves op2.level alone, so its stored
    // 120 must come out limited without having been named.
    const CliRun run = RunCli(
        RunSet, {"--select", "2", "op1.level=90", "algorithm=2", "lfo.speed=35", "transpose=C3",
                 "op4.detune=+3", "name=NEW NAME", "-o", PathText(out), PathText(WriteBank())});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("[002] NEW NAME  \nname=NEW NAME  \nalgorithm=2\n"), std::string::npos)
        << run.out;

    // The file holds only the edited voice, so entry 2 of the bank is entry 1 here. No remark
    // means that the written bytes equal what the DX9 keeps.
    const CliRun shown = RunCli(RunShow, {"--select", "1", PathText(out)});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out.find("# the record"), std::string::npos) << shown.out;
    // The changes made to the voice as read, then kept as the DX9 keeps it: at C3 the DX9
    // keeps the LFO it replaced at C5.
    PackedVoice edited = ReadVoice(OddVoice());
    for (const char* assignment : {"op1.level=90", "algorithm=2", "lfo.speed=35", "transpose=C3",
                                   "op4.detune=+3", "name=NEW NAME"})
        ASSERT_EQ(AssignParameter(edited, assignment), std::nullopt);
    // Must come after the assignments: what the DX9 keeps of the LFO depends on the transpose,
    // which they change.
    const PackedVoice expected = Dx9KeptVoice(edited);
    // One entry is written as a single-voice dump, in the unpacked layout.
    const auto bytes = testing::ReadBytes(out);
    // Guards the copy below, which would otherwise read past the end of a short file.
    ASSERT_GE(bytes.size(), kDumpPayloadOffset + kUnpackedVoiceSize);
    UnpackedVoice single;
    std::copy_n(bytes.begin() + kDumpPayloadOffset, kUnpackedVoiceSize, single.begin());
    // Packed again so that it can be compared with the expected record, which is in the bank
    // layout.
    const PackedVoice written = PackVoice(single);
    EXPECT_EQ(written, expected);
    // These values are written out because the expected voice comes from the library's own
    // functions, and a mistake shared with the command would pass the comparison above.
    EXPECT_EQ(ReadParameter(written, *FindParameter("op1.level")), 90);
    EXPECT_EQ(written[packed::kAlgorithm], 13);  // DX7 algorithm 14, the DX9's 2
    EXPECT_EQ(written[packed::kTranspose], 24);
    EXPECT_EQ(ReadParameter(written, *FindParameter("op2.level")), 99);
}

struct SetErrorCase {
    const char* name;
    Args args;  // before the bank
    int status;
    // A part of the error text, not the whole of it.
    std::string message;
};

void PrintTo(const SetErrorCase& c, std::ostream* out) {
    *out << c.name;
}

class SetErrors : public EditCommands, public ::testing::WithParamInterface<SetErrorCase> {};

TEST_P(SetErrors, NameTheParameterAndItsRange) {
    const SetErrorCase& c = GetParam();
    Args args = c.args;
    const auto out = folder_ / "out.syx";
    // The case's own arguments stay in front, and the bank is the last one, as the FILE.
    args.insert(args.end(), {"-o", PathText(out), PathText(WriteBank())});
    const CliRun run = RunCli(RunSet, args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // An error must be found before anything is written, even when the bank itself was read
    // without trouble.
    EXPECT_FALSE(std::filesystem::exists(out));
}

// Status 2 is for arguments that are wrong for any bank, status 1 for a proper request that this
// bank cannot meet. The transpose range for an assignment ends at C4, although show prints C5 for
// this voice. "ELEVEN CHARS" has 12 characters with its space, over the limit of 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetErrors,
    ::testing::Values(
        SetErrorCase{"UnknownName",
                     {"--select", "2", "op5.level=3"},
                     2,
                     "korvane-cli set: unknown parameter \"op5.level\""},
        SetErrorCase{"AboveTheRange",
                     {"--select", "2", "op1.level=100"},
                     2,
                     "op1.level: \"100\" is out of range (0-99)"},
        SetErrorCase{"TransposeOutsideTheDx9s",
                     {"--select", "2", "transpose=C1"},
                     2,
                     "transpose: \"C1\" is out of range (C2-C4)"},
        SetErrorCase{"AnAlgorithmTheDx9Lacks",
                     {"--select", "2", "algorithm=9"},
                     2,
                     "algorithm: \"9\" is out of range (1-8)"},
        SetErrorCase{"NotANumber",
                     {"--select", "2", "op3.detune=left"},
                     2,
                     "op3.detune: \"left\" is out of range (-7 to +7)"},
        SetErrorCase{"AFieldTheDx9Drops",
                     {"--select", "2", "op1.breakpoint=C3"},
                     2,
                     "op1.breakpoint is not kept by the DX9"},
        SetErrorCase{
            "NameTooLong", {"--select", "2", "name=ELEVEN CHARS"}, 2, "longer than 10 characters"},
        SetErrorCase{"NoAssignment", {"--select", "2"}, 2, "no NAME=VALUE given"},
        SetErrorCase{"NoSelect", {"op1.level=3"}, 2, "--select N is required"},
        SetErrorCase{"NoSuchEntry", {"--select", "3", "op1.level=3"}, 1, "there is no entry 3"},
        // TestVoice 1's algorithm byte is 15 (DX7 algorithm 16), which the DX9 refuses.
        SetErrorCase{"ARefusedVoice", {"--select", "1", "op1.level=3"}, 1, "fit it first"}),
    [](const ::testing::TestParamInfo<SetErrorCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvane::cli
