#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ostream>
#include <string>

#include "convert/four_op.h"
#include "convert/four_op_layout.h"
#include "report/output_sink.h"
#include "support/four_op_dumps.h"

namespace korvane {
namespace {

namespace fp = four_op_packed;

using Dx7Block = std::array<std::uint8_t, packed::kOperatorBlockSize>;
using four_op_dumps::BulkOperator;
using four_op_dumps::BulkRecord;
using four_op_dumps::RecordOf;
using four_op_dumps::SetOperator;

Dx7Block BlockOf(const PackedVoice& voice, std::size_t dx7Block) {
    Dx7Block block;
    std::copy_n(voice.begin() + packed::kOperatorBlockSize * dx7Block, block.size(), block.begin());
    return block;
}

class BulkConversionTest : public testing::Test {
  protected:
    PackedVoice Convert(const BulkRecord& record, unsigned position = 0) {
        return ConvertFourOpBulkVoice(record, position, sink);
    }

    TextPane pane;
    OutputSink sink{pane};
};

struct OrderCase {
    const char* name;
    std::uint8_t algorithm;
    std::array<std::size_t, 4> sourceBlocks;  // for DX7 blocks 0..3
    std::uint8_t dx7Algorithm;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

const OrderCase kOrderCases[] = {
    {"Algorithm1", 0, {0, 2, 1, 3}, 0},          {"Algorithm2", 1, {0, 2, 1, 3}, 13},
    {"Algorithm3Reordered", 2, {2, 1, 0, 3}, 7}, {"Algorithm4", 3, {0, 2, 1, 3}, 6},
    {"Algorithm5", 4, {0, 2, 1, 3}, 4},          {"Algorithm6", 5, {0, 2, 1, 3}, 21},
    {"Algorithm7", 6, {0, 2, 1, 3}, 30},         {"Algorithm8", 7, {0, 2, 1, 3}, 31},
};

class BulkOperatorOrderTest : public BulkConversionTest,
                              public testing::WithParamInterface<OrderCase> {};

TEST_P(BulkOperatorOrderTest, PlacesEachOperatorWithItsOwnFine) {
    const OrderCase& c = GetParam();
    // Each 4-op block carries its own output level and fine setting, so a DX7 block that
    // takes the fine of the wrong 4-op block shows up. Levels 10, 20, 30, 40 become 14, 26,
    // 37, 47; fines 0, 4, 8, 12 on coarse 4 are ratios 1.00, 1.25, 1.50, 1.75.
    const std::array<std::uint8_t, 4> levels = {10, 20, 30, 40};
    const std::array<std::uint8_t, 4> dx7Levels = {14, 26, 37, 47};
    const std::array<std::uint8_t, 4> fines = {0, 4, 8, 12};
    const std::array<std::uint8_t, 4> dx7Fines = {0, 25, 50, 75};
    BulkRecord record = RecordOf();
    for (std::size_t b = 0; b < 4; ++b) {
        BulkOperator op;
        op.outputLevel = levels[b];
        op.fineByte = fines[b];
        SetOperator(record, b, op);
    }
    record[fp::kAlgorithmFeedback] = c.algorithm;

    const PackedVoice voice = Convert(record);
    for (std::size_t i = 0; i < 4; ++i) {
        const Dx7Block block = BlockOf(voice, i);
        EXPECT_EQ(block[packed::kOutputLevel], dx7Levels[c.sourceBlocks[i]]) << "DX7 block " << i;
        EXPECT_EQ(block[packed::kFine], dx7Fines[c.sourceBlocks[i]]) << "DX7 block " << i;
    }
    EXPECT_EQ(voice[packed::kAlgorithm], c.dx7Algorithm);
}

INSTANTIATE_TEST_SUITE_P(Algorithms, BulkOperatorOrderTest, testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct FrequencyCase {
    const char* name;
    std::uint8_t coarseByte;
    std::uint8_t fineByte;
    std::uint8_t modeCoarse;  // packed byte 15: coarse in bits 1-5, mode 0
    std::uint8_t fine;
};

void PrintTo(const FrequencyCase& c, std::ostream* os) {
    *os << c.name;
}

const FrequencyCase kFrequencyCases[] = {
    {"Ratio141", 5, 0, 2, 40},
    {"HalfRowFine9IsItsBase", 0, 9, 0, 0},
    {"CoarseBits6And7Ignored", 0x44, 0, 2, 0},
    {"FineBits4To7Ignored", 4, 0x7F, 2, 92},  // ratio 1.93
    {"LargestRatio", 63, 15, 54, 2},          // 27.57: coarse 27
    {"Ratio1Point50", 4, 8, 2, 50},
};

class BulkFrequencyTest : public BulkConversionTest,
                          public testing::WithParamInterface<FrequencyCase> {};

TEST_P(BulkFrequencyTest, MatchesRatioFromBelow) {
    const FrequencyCase& c = GetParam();
    BulkOperator op;
    op.coarseByte = c.coarseByte;
    op.fineByte = c.fineByte;
    const Dx7Block block = BlockOf(Convert(RecordOf(op)), 0);
    EXPECT_EQ(block[packed::kModeCoarse], c.modeCoarse);
    EXPECT_EQ(block[packed::kFine], c.fine);
}

INSTANTIATE_TEST_SUITE_P(Frequencies, BulkFrequencyTest, testing::ValuesIn(kFrequencyCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ScalingDetuneCase {
    const char* name;
    std::uint8_t detuneAndScaling;
    std::uint8_t packedByte12;  // rate scaling bits 0-2, detune bits 3-6
};

void PrintTo(const ScalingDetuneCase& c, std::ostream* os) {
    *os << c.name;
}

const ScalingDetuneCase kScalingDetuneCases[] = {
    {"NoDetune", 0x03, 1 | (7 << 3)},
    {"LowestDetune", 0x00, 1 | (4 << 3)},
    {"HighestDetune", 0x06, 1 | (10 << 3)},
    {"InvalidDetune7LeavesDetuneBitsZero", 0x07, 1},
    {"HighestRateScaling", 0x18 | 0x03, 7 | (7 << 3)},
    {"BitsAbove4Ignored", 0xE0 | 0x08 | 0x03, 2 | (7 << 3)},
};

class BulkScalingDetuneTest : public BulkConversionTest,
                              public testing::WithParamInterface<ScalingDetuneCase> {};

TEST_P(BulkScalingDetuneTest, SharesPackedByte12) {
    const ScalingDetuneCase& c = GetParam();
    BulkOperator op;
    op.detuneAndScaling = c.detuneAndScaling;
    EXPECT_EQ(BlockOf(Convert(RecordOf(op)), 0)[packed::kRateScalingDetune], c.packedByte12);
}

INSTANTIATE_TEST_SUITE_P(Fields, BulkScalingDetuneTest, testing::ValuesIn(kScalingDetuneCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BulkConversionTest, EnvelopeLevel3FollowsLevel2OnlyWithoutDecay2) {
    BulkOperator held;
    held.decay1Level = 8;  // 66
    held.decay2Rate = 0;
    BulkOperator decaying = held;
    decaying.decay2Rate = 1;  // 10
    const Dx7Block heldBlock = BlockOf(Convert(RecordOf(held)), 0);
    const Dx7Block decayingBlock = BlockOf(Convert(RecordOf(decaying)), 0);
    EXPECT_EQ(heldBlock[packed::kEgLevel1 + 1], 66);
    EXPECT_EQ(heldBlock[packed::kEgLevel1 + 2], 66);
    EXPECT_EQ(decayingBlock[packed::kEgRate1 + 2], 10);
    EXPECT_EQ(decayingBlock[packed::kEgLevel1 + 1], 66);
    EXPECT_EQ(decayingBlock[packed::kEgLevel1 + 2], 0);
}

TEST_F(BulkConversionTest, AmplitudeModulationSensitivityOnlyWhereEnableBitIsSet) {
    BulkRecord record = RecordOf();
    BulkOperator on;
    on.ampModByte = 0x40;
    BulkOperator otherBitsOnly;
    otherBitsOnly.ampModByte = 0xBF;
    SetOperator(record, 0, on);             // DX7 block 0
    SetOperator(record, 1, otherBitsOnly);  // DX7 block 2
    record[fp::kLfoWaveSensitivities] = 2 << 2;
    const PackedVoice voice = Convert(record);
    EXPECT_EQ(BlockOf(voice, 0)[packed::kAmsVelocity], 2);
    EXPECT_EQ(BlockOf(voice, 2)[packed::kAmsVelocity], 0);
}

TEST_F(BulkConversionTest, NameKeepsAllTenBytesWhileReportShowsTextUpToZero) {
    BulkRecord record = RecordOf();
    const std::uint8_t name[kNameLength] = {0x80, 'u', 'r', 'o', 0, 'x', 'y', 'z', 0xFF, '!'};
    std::copy_n(name, kNameLength, record.begin() + fp::kName);
    const PackedVoice voice = Convert(record, 31);
    EXPECT_TRUE(std::equal(name, name + kNameLength, voice.begin() + packed::kName));
    EXPECT_EQ(pane.Transcript(), "Converting Voice (32) : \xE2\x82\xACuro\r\n");
}

TEST_F(BulkConversionTest, ReportNumbersFromOne) {
    Convert(RecordOf(), 0);
    EXPECT_EQ(pane.Transcript(), "Converting Voice (1) : BULK VOICE\r\n");
}

}  // namespace
}  // namespace korvane
