// Real four-operator dumps made by others, converted end to end.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "convert/four_op.h"
#include "convert/four_op_layout.h"
#include "report/output_sink.h"
#include "support/test_files.h"
#include "voice/dump.h"

namespace korvane {
namespace {

const std::filesystem::path kCorpus = KORVANE_CORPUS_DIR;

std::vector<std::uint8_t> ReadCorpusFile(const std::string& name) {
    return testing::ReadBytes(kCorpus / name);
}

std::string Hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

std::span<const std::uint8_t, kFourOpPackedVoiceSize> BulkRecord(
    const std::vector<std::uint8_t>& dump, std::size_t position) {
    return std::span<const std::uint8_t, kFourOpPackedVoiceSize>(
        dump.data() + kDumpPayloadOffset + kFourOpPackedVoiceSize * position,
        kFourOpPackedVoiceSize);
}

class FourOpCorpusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::is_directory(kCorpus)) {
            GTEST_SKIP() << "corpus folder " << kCorpus << " is absent";
        }
    }

    TextPane pane;
    OutputSink sink{pane};
};

TEST_F(FourOpCorpusTest, Dx21PresetDeepGrandConvertsToPinnedRecord) {
    const std::vector<std::uint8_t> dump = ReadCorpusFile("fourop-bulk-dx21-presets1.syx");
    ASSERT_EQ(dump.size(), kBulkDumpSize);

    const PackedVoice voice = ConvertFourOpBulkVoice(BulkRecord(dump, 0), 0, sink);
    EXPECT_EQ(pane.Transcript(), "Converting Voice (1) : Deep Grand\r\n");

    // Byte 40 is 0x32: algorithm 3 (index 2, DX7 algorithm 8) with feedback 6, so DX7
    // operator 6 takes 4-op block 2. That block is AR 24, D1R 5, D2R 1, RR 3, D1L 0, level
    // scaling 87, output level 50, coarse 22 (ratio 7.00), detune 0, rate scaling 1.
    const std::size_t op6 = 0;
    EXPECT_EQ(voice[op6 + packed::kEgRate1 + 0], 87);
    EXPECT_EQ(voice[op6 + packed::kEgRate1 + 1], 21);
    EXPECT_EQ(voice[op6 + packed::kEgRate1 + 2], 10);
    EXPECT_EQ(voice[op6 + packed::kEgRate1 + 3], 32);
    EXPECT_EQ(voice[op6 + packed::kEgLevel1 + 2], 0);  // D2R is not 0
    EXPECT_EQ(voice[op6 + packed::kRightDepth], 87);
    EXPECT_EQ(voice[op6 + packed::kRateScalingDetune], 2 | (4 << 3));
    EXPECT_EQ(voice[op6 + packed::kOutputLevel], 57);
    EXPECT_EQ(voice[op6 + packed::kModeCoarse], 7 << 1);
    EXPECT_EQ(voice[packed::kAlgorithm], 7);
    EXPECT_EQ(voice[packed::kFeedbackKeySync], 6 | 8);
    EXPECT_EQ(voice[packed::kLfoSpeed], 35);
    EXPECT_EQ(voice[packed::kTranspose], 24);

    EXPECT_EQ(Hex(voice),
              "57150a20630000000f0057042200390e00520a0a26635400000f004b043d00590000570a0a20630000"
              "000f0015044a004002004d1e0a2b635400000f0001043d00630200000000000000000000000000000000"
              "000000000000000000000000000000000000006363636332323232070e23000000001844656570204772"
              "616e64");
}

TEST_F(FourOpCorpusTest, EveryVoiceOfTheRealBanksConverts) {
    for (const char* name : {"fourop-bulk-dx21-presets1.syx", "fourop-bulk-tx81z-01a.syx",
                             "fourop-bulk-badchecksum.syx"}) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> dump = ReadCorpusFile(name);
        ASSERT_EQ(dump.size(), kBulkDumpSize);
        for (std::size_t position = 0; position < 32; ++position) {
            const auto record = BulkRecord(dump, position);
            const PackedVoice voice =
                ConvertFourOpBulkVoice(record, static_cast<unsigned>(position), sink);
            EXPECT_TRUE(std::equal(voice.begin() + packed::kName, voice.end(),
                                   record.begin() + four_op_packed::kName))
                << "voice " << position + 1;
            for (std::size_t op = 0; op < 4; ++op) {
                const std::uint8_t modeCoarse =
                    voice[packed::kOperatorBlockSize * op + packed::kModeCoarse];
                EXPECT_LE(modeCoarse >> 1, 27) << "voice " << position + 1 << " DX7 block " << op;
                EXPECT_EQ(modeCoarse & 1, 0) << "ratio mode";
            }
        }
    }
}

TEST_F(FourOpCorpusTest, Tx81zFilterBassThroughSecondGenDump) {
    const std::vector<std::uint8_t> dump = ReadCorpusFile("fourop-acedvced-tx81z-filterbass.syx");
    ASSERT_EQ(dump.size(), kSecondGenMinSize);

    UnpackedVoice voice{};
    ASSERT_TRUE(ConvertSecondGenDump(dump, voice, sink));
    EXPECT_EQ(pane.Transcript(),
              "SysEx MIDI Channel value (1)\r\n"
              "Single voice data found in 2Gen dump - converting\r\n"
              "Converting Voice : FilterBass\r\n");

    // Algorithm 1 (DX7 algorithm 1): DX7 operator 6 takes 4-op block 0, which is AR 31,
    // D1R 31, D2R 12, RR 9, D1L 15, output level 82, coarse 4 with fine 0 (ratio 1.00), and
    // DX7 operator 5 takes block 2, whose decay 2 rate of 0 holds its decay level.
    const std::size_t op6 = 0;
    const std::size_t op5 = unpacked::kOperatorBlockSize;
    EXPECT_EQ(voice[op6 + unpacked::kEgRate1 + 0], 99);
    EXPECT_EQ(voice[op6 + unpacked::kEgRate1 + 2], 42);
    EXPECT_EQ(voice[op6 + unpacked::kEgRate1 + 3], 65);
    EXPECT_EQ(voice[op6 + unpacked::kEgLevel1 + 2], 0);
    EXPECT_EQ(voice[op6 + unpacked::kOutputLevel], 89);
    EXPECT_EQ(voice[op6 + unpacked::kCoarse], 1);
    EXPECT_EQ(voice[op6 + unpacked::kFine], 0);
    EXPECT_EQ(voice[op5 + unpacked::kEgLevel1 + 2], 99);
    EXPECT_EQ(voice[op5 + unpacked::kOutputLevel], 82);
    EXPECT_EQ(voice[unpacked::kAlgorithm], 0);
    // LFO wave 3 (sample and hold) is DX7 wave 5; transpose 12 is an octave down.
    EXPECT_EQ(voice[unpacked::kLfoWave], 5);
    EXPECT_EQ(voice[unpacked::kPitchModSensitivity], 5);
    EXPECT_EQ(voice[unpacked::kTranspose], 12);

    // The record the store keeps.
    EXPECT_EQ(Hex(PackVoice(voice)),
              "63632a41636300000f000004390059020063630041636363000f000004390052020063630041636363"
              "000f000004390040020063631541636300000f0000043900630200000000000000000000000000000000"
              "000000000000000000000000000000000000006363636332323232000e630023005a0c46696c746572"
              "42617373");
}

}  // namespace
}  // namespace korvane
