// What a four-operator voice becomes does not depend on how it came: a single-voice dump (a
// byte a parameter) and a bulk dump's record (several parameters a byte) convert the same
// fields to the same DX7 voice. Each test runs once for each format.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "convert/four_op.h"
#include "convert/four_op_layout.h"
#include "report/output_sink.h"
#include "support/four_op_dumps.h"
#include "voice/voice.h"

namespace korvane {
namespace {

using namespace four_op_dumps;

// A voice's fields in the ranges the bulk record's bit fields can hold; every operator gets
// `envelope`.
struct FourOpFields {
    Envelope envelope;
    std::uint8_t algorithm = 0;  // 0..7
    std::uint8_t feedback = 0;   // 0..7
    std::uint8_t lfoSpeed = 0;
    std::uint8_t lfoDelay = 0;
    std::uint8_t pitchModDepth = 0;
    std::uint8_t ampModDepth = 0;
    std::uint8_t lfoWave = 0;              // 0..3: saw up, square, triangle, sample and hold
    std::uint8_t pitchModSensitivity = 0;  // 0..7
    std::uint8_t transpose = 0;
};

struct SingleFormat {
    static constexpr std::string_view kReport = "Converting Voice : SINGLE ONE\r\n";

    static UnpackedVoice Convert(const FourOpFields& f, OutputSink& out) {
        namespace fu = four_op_unpacked;
        SingleOperator op;
        static_cast<Envelope&>(op) = f.envelope;
        SingleDump dump(op);
        dump.Voice(fu::kAlgorithm) = f.algorithm;
        dump.Voice(fu::kFeedback) = f.feedback;
        dump.Voice(fu::kLfoSpeed) = f.lfoSpeed;
        dump.Voice(fu::kLfoDelay) = f.lfoDelay;
        dump.Voice(fu::kPitchModDepth) = f.pitchModDepth;
        dump.Voice(fu::kAmpModDepth) = f.ampModDepth;
        dump.Voice(fu::kLfoWave) = f.lfoWave;
        dump.Voice(fu::kPitchModSensitivity) = f.pitchModSensitivity;
        dump.Voice(fu::kTranspose) = f.transpose;
        return ConvertFourOpSingleVoice(dump.Bytes(), {}, out);
    }
};

struct BulkFormat {
    static constexpr std::string_view kReport = "Converting Voice (1) : BULK VOICE\r\n";

    static UnpackedVoice Convert(const FourOpFields& f, OutputSink& out) {
        namespace fp = four_op_packed;
        BulkOperator op;
        static_cast<Envelope&>(op) = f.envelope;
        BulkRecord record = RecordOf(op);
        // The bits no parameter uses (6 and 7 of the algorithm byte, 7 of the LFO wave byte)
        // are set, so that a conversion reading them shows.
        record[fp::kAlgorithmFeedback] =
            static_cast<std::uint8_t>(0xC0 | (f.feedback << 3) | f.algorithm);
        record[fp::kLfoSpeed] = f.lfoSpeed;
        record[fp::kLfoDelay] = f.lfoDelay;
        record[fp::kPitchModDepth] = f.pitchModDepth;
        record[fp::kAmpModDepth] = f.ampModDepth;
        record[fp::kLfoWaveSensitivities] =
            static_cast<std::uint8_t>(0x80 | (f.pitchModSensitivity << 4) | f.lfoWave);
        record[fp::kTranspose] = f.transpose;
        const PackedVoice packed = ConvertFourOpBulkVoice(record, 0, out);
        const UnpackedVoice voice = UnpackVoice(packed);
        // Compared unpacked, as the single voice is; packed again, it must give the same bytes,
        // so that a bit set outside every field still shows.
        EXPECT_EQ(PackVoice(voice), packed);
        return voice;
    }
};

using Dx7Block = std::array<std::uint8_t, unpacked::kOperatorBlockSize>;

Dx7Block BlockOf(const UnpackedVoice& voice, std::size_t dx7Block) {
    Dx7Block block;
    std::copy_n(voice.begin() + unpacked::kOperatorBlockSize * dx7Block, block.size(),
                block.begin());
    return block;
}

// A format: its name, the line its conversion reports, and the conversion.
struct Format {
    const char* name;
    std::string_view report;
    UnpackedVoice (*convert)(const FourOpFields& fields, OutputSink& out);
};

void PrintTo(const Format& format, std::ostream* os) {
    *os << format.name;
}

const Format kFormats[] = {
    {"Single", SingleFormat::kReport, SingleFormat::Convert},
    {"Bulk", BulkFormat::kReport, BulkFormat::Convert},
};

class FourOpFormatTest : public testing::TestWithParam<Format> {
  protected:
    UnpackedVoice Convert(const FourOpFields& fields) { return GetParam().convert(fields, sink); }

    TextPane pane;
    OutputSink sink{pane};
};

TEST_P(FourOpFormatTest, PlainOperatorBecomesFullLevelRatioOperator) {
    const UnpackedVoice voice = Convert({});
    // AR 31, RR 15, D1L 15 and output level 99 all reach 99; a zero decay 2 rate holds the
    // decay level (level 3 = level 2); curves 0 and 1, rate scaling 1, coarse 1 (ratio 1.00),
    // detune 7 (none).
    const Dx7Block expected = {99, 0, 0, 99, 99, 99, 99, 0, 15, 0, 0,
                               0,  1, 1, 0,  0,  99, 0,  1, 0,  7};
    for (std::size_t b = 0; b < kFourOpOperatorCount; ++b) {
        EXPECT_EQ(BlockOf(voice, b), expected) << "DX7 block " << b;
    }
    EXPECT_EQ(BlockOf(voice, 4), Dx7Block{}) << "operator 2 is silent";
    EXPECT_EQ(BlockOf(voice, 5), Dx7Block{}) << "operator 1 is silent";
    EXPECT_EQ(pane.Transcript(), GetParam().report);
}

TEST_P(FourOpFormatTest, VoiceBytesAreTranslatedOrCopied) {
    FourOpFields fields;
    fields.algorithm = 5;
    fields.feedback = 6;
    fields.lfoSpeed = 35;
    fields.lfoDelay = 12;
    fields.pitchModDepth = 7;
    fields.ampModDepth = 98;
    fields.lfoWave = 2;  // triangle
    fields.pitchModSensitivity = 4;
    fields.transpose = 30;
    const UnpackedVoice voice = Convert(fields);

    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(voice[unpacked::kPitchEgRate1 + i], 99);
        EXPECT_EQ(voice[unpacked::kPitchEgLevel1 + i], 50);
    }
    EXPECT_EQ(voice[unpacked::kAlgorithm], 21);  // algorithm 6 becomes 22
    EXPECT_EQ(voice[unpacked::kFeedback], 6);
    EXPECT_EQ(voice[unpacked::kOscKeySync], 1);
    EXPECT_EQ(voice[unpacked::kLfoSpeed], 35);
    EXPECT_EQ(voice[unpacked::kLfoDelay], 12);
    EXPECT_EQ(voice[unpacked::kLfoPitchDepth], 7);
    EXPECT_EQ(voice[unpacked::kLfoAmpDepth], 98);
    EXPECT_EQ(voice[unpacked::kLfoKeySync], 0);
    EXPECT_EQ(voice[unpacked::kLfoWave], 0);
    EXPECT_EQ(voice[unpacked::kPitchModSensitivity], 4);
    EXPECT_EQ(voice[unpacked::kTranspose], 30);
}

TEST_P(FourOpFormatTest, EachLfoWaveBecomesItsDx7Wave) {
    // Saw up, square, triangle, sample and hold -> DX7 saw up, square, triangle, S/H.
    const std::array<std::uint8_t, 4> dx7Waves = {2, 3, 0, 5};
    for (std::uint8_t wave = 0; wave < dx7Waves.size(); ++wave) {
        FourOpFields fields;
        fields.lfoWave = wave;
        EXPECT_EQ(Convert(fields)[unpacked::kLfoWave], dx7Waves[wave]) << "wave " << +wave;
    }
}

TEST_P(FourOpFormatTest, ValuesBeyondTheTablesReadTheirLastEntries) {
    // Just past each table, and far past it: AR, D1R, D2R, RR, D1L, level scaling, output level.
    const Envelope beyond[] = {
        {32, 255, 40, 16, 16, 0, 100},
        {32, 255, 200, 16, 0xF0, 0, 100},
    };
    for (const Envelope& envelope : beyond) {
        FourOpFields fields;
        fields.envelope = envelope;
        const Dx7Block block = BlockOf(Convert(fields), 0);
        SCOPED_TRACE(testing::Message() << "decay 2 rate " << +envelope.decay2Rate);
        EXPECT_EQ(block[unpacked::kEgRate1 + 0], 99);
        EXPECT_EQ(block[unpacked::kEgRate1 + 1], 99);
        EXPECT_EQ(block[unpacked::kEgRate1 + 2], 99);
        EXPECT_EQ(block[unpacked::kEgRate1 + 3], 99);
        EXPECT_EQ(block[unpacked::kEgLevel1 + 1], 99);
        EXPECT_EQ(block[unpacked::kEgLevel1 + 2], 0);  // decay 2 rate is not 0
        EXPECT_EQ(block[unpacked::kOutputLevel], 99);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, FourOpFormatTest, testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane
