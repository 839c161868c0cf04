#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "sound/engine.h"
#include "sound/wav.h"
#include "tests/library/import_fixture.h"

namespace korvane::cli {
namespace {

using import_test::Dx7BulkDump;
using import_test::PathText;
using import_test::TestVoice;

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

CliRun RunRenderWith(const Args& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunRender(args, out, err);
    return {status, out.str(), err.str()};
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::uint32_t Little(const std::vector<std::uint8_t>& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

// The samples of a 16-bit mono 44.1 kHz PCM WAV file, after checking every header field.
std::vector<std::int16_t> WavSamples(const std::vector<std::uint8_t>& wav) {
    std::vector<std::int16_t> samples;
    EXPECT_GE(wav.size(), sound::kWavHeaderSize);
    if (wav.size() < sound::kWavHeaderSize)
        return samples;
    const std::string text(wav.begin(), wav.end());
    EXPECT_EQ(text.substr(0, 4), "RIFF");
    EXPECT_EQ(Little(wav, 4, 4), wav.size() - 8);
    EXPECT_EQ(text.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Little(wav, 16, 4), 16u);     // the PCM format chunk's length
    EXPECT_EQ(Little(wav, 20, 2), 1u);      // PCM
    EXPECT_EQ(Little(wav, 22, 2), 1u);      // mono
    EXPECT_EQ(Little(wav, 24, 4), 44100u);  // samples per second
    EXPECT_EQ(Little(wav, 28, 4), 88200u);  // bytes per second
    EXPECT_EQ(Little(wav, 32, 2), 2u);      // bytes per frame
    EXPECT_EQ(Little(wav, 34, 2), 16u);     // bits per sample
    EXPECT_EQ(text.substr(36, 4), "data");
    EXPECT_EQ(Little(wav, 40, 4), wav.size() - sound::kWavHeaderSize);
    for (std::size_t at = sound::kWavHeaderSize; at + 1 < wav.size(); at += 2)
        samples.push_back(static_cast<std::int16_t>(Little(wav, at, 2)));
    return samples;
}

class RenderCommand : public import_test::ImportTest {
  protected:
    const std::vector<PackedVoice> voices_ = {TestVoice(1, "ALPHA"), TestVoice(2, "BETA"),
                                              TestVoice(3, "GAMMA")};
    std::filesystem::path WriteBank() { return Write("bank.syx", Dx7BulkDump(voices_)); }
};

struct RenderCase {
    const char* name;
    Args options;
    sound::Playback playback;
    sound::RenderRequest request;
};

void PrintTo(const RenderCase& c, std::ostream* out) {
    *out << c.name;
}

class RenderedNote : public RenderCommand, public ::testing::WithParamInterface<RenderCase> {};

TEST_P(RenderedNote, WavHoldsTheEntrysSamples) {
    const RenderCase& c = GetParam();
    const auto bank = WriteBank();
    const auto wav = folder_ / "note.wav";
    std::ofstream(wav) << "an older file";
    Args args = {"--select", "2", "-o", PathText(wav), PathText(bank)};
    args.insert(args.begin(), c.options.begin(), c.options.end());

    const CliRun run = RunRenderWith(args);

    ASSERT_EQ(run.status, 0) << run.err;
    const auto expected =
        sound::RenderNote(sound::VoiceToRender(voices_[1], c.playback), c.request);
    EXPECT_EQ(WavSamples(ReadBytes(wav)), expected);
    const std::string as =
        c.playback == sound::Playback::AsDx9 ? " as the DX9 plays it" : " as the DX7 plays it";
    EXPECT_NE(run.out.find("rendered [002] BETA      " + as + " to " + PathText(wav) + "\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 2)
        << "a temporary file was left beside the WAV";
}

using sound::Playback;
INSTANTIATE_TEST_SUITE_P(
    Options, RenderedNote,
    ::testing::Values(
        RenderCase{"C3AtVelocity100AsDx9", {}, Playback::AsDx9, {60, 100, 1000, 500}},
        RenderCase{"AsGiven",
                   {"--note", "72", "--velocity", "30", "--hold", "0.25", "--release", ".1"},
                   Playback::AsDx9,
                   {72, 30, 250, 100}},
        RenderCase{"Dx7FourthDecimalRounds",
                   {"--as", "dx7", "--hold", "0", "--release", "0.0125"},
                   Playback::Original,
                   {60, 100, 0, 13}},
        RenderCase{
            "HighestValues",
            {"--note", "127", "--velocity", "127", "--hold", "10", "--release", "0", "--as", "dx9"},
            Playback::AsDx9,
            {127, 127, 10000, 0}},
        RenderCase{"LowestValues",
                   {"--note", "0", "--velocity", "1", "--hold", "0.5", "--release", "10.000"},
                   Playback::AsDx9,
                   {0, 1, 500, 10000}}),
    [](const ::testing::TestParamInfo<RenderCase>& info) { return info.param.name; });

struct UsageCase {
    const char* name;
    Args options;       // besides -o OUT and the bank
    const char* error;  // after "korvane-cli render: "
};

void PrintTo(const UsageCase& c, std::ostream* out) {
    *out << c.name;
}

class RenderUsage : public RenderCommand, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(RenderUsage, RefusedWithReasonAndUsage) {
    const auto wav = folder_ / "never.wav";
    Args args = GetParam().options;
    for (const std::string& more : {std::string("-o"), PathText(wav), PathText(WriteBank())})
        args.push_back(more);

    const CliRun run = RunRenderWith(args);

    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind(std::string("korvane-cli render: ") + GetParam().error + "\n" +
                                "usage: korvane-cli render --select N",
                            0),
              0u)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(wav));
}

INSTANTIATE_TEST_SUITE_P(
    Options, RenderUsage,
    ::testing::Values(
        UsageCase{"NoSelect", {}, "--select N is required"},
        UsageCase{"SelectAList",
                  {"--select", "1,2"},
                  "--select needs one entry number from 1, not \"1,2\""},
        UsageCase{"SelectZero",
                  {"--select", "0"},
                  "--select needs entry numbers from 1 and ranges, e.g. 1,3,5-8, not \"0\""},
        UsageCase{"NoteAbove127",
                  {"--select", "1", "--note", "128"},
                  "--note needs a MIDI note from 0 to 127"},
        UsageCase{"NoteNegative",
                  {"--select", "1", "--note", "-1"},
                  "--note needs a MIDI note from 0 to 127"},
        UsageCase{"VelocityZero",
                  {"--select", "1", "--velocity", "0"},
                  "--velocity needs a velocity from 1 to 127"},
        UsageCase{"VelocityAbove127",
                  {"--select", "1", "--velocity", "128"},
                  "--velocity needs a velocity from 1 to 127"},
        UsageCase{"HoldJustOver10",
                  {"--select", "1", "--hold", "10.001"},
                  "--hold needs seconds from 0 to 10"},
        UsageCase{"HoldAsAnExponent",
                  {"--select", "1", "--hold", "1e1"},
                  "--hold needs seconds from 0 to 10"},
        UsageCase{"ReleaseNegative",
                  {"--select", "1", "--release", "-0.5"},
                  "--release needs seconds from 0 to 10"},
        UsageCase{"ReleaseOnlyAPoint",
                  {"--select", "1", "--release", "."},
                  "--release needs seconds from 0 to 10"},
        UsageCase{"AsAnotherModel",
                  {"--select", "1", "--as", "dx11"},
                  "--as takes dx9 or dx7, not \"dx11\""}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

TEST_F(RenderCommand, WithoutOutputOrFilesIsAUsageError) {
    const auto bank = PathText(WriteBank());
    EXPECT_EQ(RunRenderWith({"--select", "1", bank})
                  .err.rfind("korvane-cli render: no output file given (-o OUT.wav)\n", 0),
              0u);
    EXPECT_EQ(RunRenderWith({"--select", "1", "-o", PathText(folder_ / "x.wav")})
                  .err.rfind("korvane-cli render: no FILE given\n", 0),
              0u);
}

TEST_F(RenderCommand, AnEntryBeyondTheFilesFailsAfterTheReportAndWritesNothing) {
    const auto wav = folder_ / "never.wav";
    const CliRun run = RunRenderWith({"--select", "4", "-o", PathText(wav), PathText(WriteBank())});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("bank.syx"), std::string::npos) << "no import report: " << run.out;
    EXPECT_EQ(run.err, "korvane-cli render: there is no entry 4 (the files hold 3 entries)\n");
    EXPECT_FALSE(std::filesystem::exists(wav));
}

TEST_F(RenderCommand, AFileThatCannotBeWrittenFailsNamingIt) {
    const auto wav = folder_ / "missing folder" / "note.wav";
    const CliRun run = RunRenderWith({"--select", "1", "-o", PathText(wav), PathText(WriteBank())});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "korvane-cli render: " + PathText(wav) + " could not be written\n");
}

// Written out from the file format's own layout, so that the encoder is checked against it
// rather than against itself.
TEST(WavEncoding, HeaderAndLittleEndianSamplesByteForByte) {
    const std::int16_t samples[] = {1, -2, 0x1234};
    const std::vector<std::uint8_t> expected = {
        'R', 'I', 'F', 'F', 42,  0,   0, 0,    'W',  'A', 'V', 'E',  'f',  'm',  't',  ' ', 16,
        0,   0,   0,   1,   0,   1,   0, 0x22, 0x56, 0,   0,   0x44, 0xAC, 0,    0,    2,   0,
        16,  0,   'd', 'a', 't', 'a', 6, 0,    0,    0,   1,   0,    0xFE, 0xFF, 0x34, 0x12};
    EXPECT_EQ(sound::EncodeWav(samples, 22050), expected);
}

}  // namespace
}  // namespace korvane::cli
