#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "convert/four_op.h"
#include "convert/four_op_layout.h"
#include "report/output_sink.h"
#include "support/four_op_dumps.h"
#include "voice/dump.h"

namespace korvane {
namespace {

namespace fu = four_op_unpacked;

using Dx7Block = std::array<std::uint8_t, unpacked::kOperatorBlockSize>;

using four_op_dumps::SingleDump;
using four_op_dumps::SingleOperator;

Dx7Block BlockOf(const UnpackedVoice& voice, std::size_t dx7Block) {
    Dx7Block block;
    std::copy_n(voice.begin() + unpacked::kOperatorBlockSize * dx7Block, block.size(),
                block.begin());
    return block;
}

class SingleConversionTest : public testing::Test {
  protected:
    UnpackedVoice Convert(SingleDump& dump) {
        return ConvertFourOpSingleVoice(dump.Bytes(), {}, sink);
    }

    TextPane pane;
    OutputSink sink{pane};
};

TEST_F(SingleConversionTest, WithoutAdditionalBlockEachOperatorTakesItsBaseRatio) {
    SingleOperator op;
    op.coarse = 0xC5;  // bits 6-7 ignored: coarse 5, ratio 1.41
    SingleDump dump(op);
    const Dx7Block block = BlockOf(Convert(dump), 0);
    EXPECT_EQ(block[unpacked::kCoarse], 1);
    EXPECT_EQ(block[unpacked::kFine], 40);
}

TEST_F(SingleConversionTest, Algorithm3ReordersOperatorsLikeTheBulkVoice) {
    SingleDump dump;
    const std::array<std::uint8_t, 4> levels = {10, 20, 30, 40};  // become 14, 26, 37, 47
    for (std::size_t b = 0; b < 4; ++b) {
        SingleOperator op;
        op.outputLevel = levels[b];
        dump.SetOperator(b, op);
    }
    dump.Voice(fu::kAlgorithm) = 2;
    const UnpackedVoice voice = Convert(dump);
    EXPECT_EQ(BlockOf(voice, 0)[unpacked::kOutputLevel], 37);  // 4-op block 2
    EXPECT_EQ(BlockOf(voice, 1)[unpacked::kOutputLevel], 26);  // block 1
    EXPECT_EQ(BlockOf(voice, 2)[unpacked::kOutputLevel], 14);  // block 0
    EXPECT_EQ(BlockOf(voice, 3)[unpacked::kOutputLevel], 47);  // block 3
    EXPECT_EQ(voice[unpacked::kAlgorithm], 7);
}

struct AmsCase {
    const char* name;
    std::uint8_t enable;
    std::uint8_t sensitivity;
    std::uint8_t expected;
};

void PrintTo(const AmsCase& c, std::ostream* os) {
    *os << c.name;
}

const AmsCase kAmsCases[] = {
    {"Enabled", 1, 3, 3},
    {"Disabled", 0, 3, 0},
    // The enable byte multiplies; the product keeps its low eight bits (200 x 2 = 400).
    {"OutOfRangeEnableMultipliesToEightBits", 2, 200, 144},
};

class SingleAmsTest : public SingleConversionTest, public testing::WithParamInterface<AmsCase> {};

TEST_P(SingleAmsTest, SensitivityTimesEnable) {
    const AmsCase& c = GetParam();
    SingleOperator op;
    op.ampModEnable = c.enable;
    SingleDump dump(op);
    dump.Voice(fu::kAmpModSensitivity) = c.sensitivity;
    EXPECT_EQ(BlockOf(Convert(dump), 0)[unpacked::kAmpModSensitivity], c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SingleAmsTest, testing::ValuesIn(kAmsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SingleConversionTest, InvalidDetune7StaysWholeUntilPacked) {
    SingleOperator op;
    op.detune = 7;
    SingleDump dump(op);
    const UnpackedVoice voice = Convert(dump);
    EXPECT_EQ(BlockOf(voice, 0)[unpacked::kDetune], 128);
    // Packed, only the low four bits survive: DX7 detune 0.
    const PackedVoice packedVoice = PackVoice(voice);
    EXPECT_EQ((packedVoice[packed::kRateScalingDetune] >> 3) & 0x0F, 0);
}

TEST_F(SingleConversionTest, NameEndsAtItsFirstZeroByte) {
    SingleDump dump;
    dump.SetName("AB\0DEFGHIJ");
    const UnpackedVoice voice = Convert(dump);
    const std::array<std::uint8_t, kNameLength> expected = {'A', 'B'};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), voice.begin() + unpacked::kName));
    EXPECT_EQ(pane.Transcript(), "Converting Voice : AB\r\n");
}

// The bulk record's narrower fields cannot hold these (see the typed suite for the rest).
TEST_F(SingleConversionTest, WholeByteFieldsBeyondTheTablesReadTheirLastEntries) {
    SingleOperator op;
    op.rateScaling = 4;
    op.detune = 8;
    SingleDump dump(op);
    dump.Voice(fu::kAlgorithm) = 8;  // read as algorithm 8 (index 7)
    dump.Voice(fu::kLfoWave) = 4;    // read as sample and hold
    const UnpackedVoice voice = Convert(dump);
    const Dx7Block block = BlockOf(voice, 0);
    EXPECT_EQ(block[unpacked::kRateScaling], 7);
    EXPECT_EQ(block[unpacked::kDetune], 128);
    EXPECT_EQ(voice[unpacked::kAlgorithm], 31);
    EXPECT_EQ(voice[unpacked::kLfoWave], 5);
}

TEST_F(SingleConversionTest, BytesMissingFromAShortDumpReadAsZero) {
    SingleDump dump;
    dump.Voice(fu::kAlgorithm) = 4;
    // Cut inside the voice bytes: the algorithm survives, the name and transpose do not. An
    // exact-size copy, so a read past the end is caught by the address sanitizer.
    const std::vector<std::uint8_t> cut(
        dump.Bytes().begin(), dump.Bytes().begin() + four_op_single_dump::kVoice + fu::kLfoSpeed);
    const UnpackedVoice voice = ConvertFourOpSingleVoice(cut, {}, sink);
    EXPECT_EQ(voice[unpacked::kAlgorithm], 4);
    EXPECT_EQ(voice[unpacked::kTranspose], 0);
    EXPECT_EQ(voice[unpacked::kName], 0);
    EXPECT_EQ(pane.Transcript(), "Converting Voice : \r\n");
}

// A 142-byte second-generation dump around a single-voice dump.
std::vector<std::uint8_t> SecondGenDumpOf(SingleDump& inner) {
    std::vector<std::uint8_t> bytes(second_gen_dump::kInnerDump);
    bytes[0] = kSysExStart;
    bytes[1] = kYamahaId;
    bytes[3] = 0x7E;
    std::copy(kSecondGenHeader.begin(), kSecondGenHeader.end(),
              bytes.begin() + second_gen_dump::kTextHeader);
    bytes[second_gen_dump::kInnerDump - 1] = kSysExEnd;
    bytes.insert(bytes.end(), inner.Bytes().begin(), inner.Bytes().end());
    return bytes;
}

// Fine setting of operator block b in the additional block, as a dump offset.
constexpr std::size_t FineOffset(std::size_t block) {
    return second_gen_dump::kAdditionalBlock + additional_block::kOperatorBlockSize * block +
           additional_block::kFine;
}

class SecondGenTest : public testing::Test {
  protected:
    TextPane pane;
    OutputSink sink{pane};
};

TEST_F(SecondGenTest, Smallest142ByteDumpIsConverted) {
    SingleDump inner;
    std::vector<std::uint8_t> dump = SecondGenDumpOf(inner);
    ASSERT_EQ(dump.size(), 142u);
    UnpackedVoice voice{};
    EXPECT_TRUE(ConvertSecondGenDump(dump, voice, sink));
    EXPECT_EQ(pane.Transcript(),
              "SysEx MIDI Channel value (1)\r\n"
              "Single voice data found in 2Gen dump - converting\r\n"
              "Converting Voice : SINGLE ONE\r\n");
    EXPECT_EQ(voice, ConvertFourOpSingleVoice(inner.Bytes(), {}, sink));
}

TEST_F(SecondGenTest, EachOperatorTakesTheFineOfItsOwnAdditionalBlock) {
    SingleDump inner;  // coarse 4 everywhere: ratio 1.00 + fine
    std::vector<std::uint8_t> dump = SecondGenDumpOf(inner);
    // Offsets 18, 23, 28, 33; bits 4-7 are not read. Fines 0, 4, 8, 12 are ratios 1.00,
    // 1.25, 1.50, 1.75.
    ASSERT_EQ(FineOffset(0), 18u);
    ASSERT_EQ(FineOffset(3), 33u);
    const std::array<std::uint8_t, 4> fines = {0xF0, 4, 8, 12};
    for (std::size_t b = 0; b < 4; ++b) {
        dump[FineOffset(b)] = fines[b];
    }
    UnpackedVoice voice{};
    ASSERT_TRUE(ConvertSecondGenDump(dump, voice, sink));
    // Algorithm 1: DX7 blocks 0..3 take 4-op blocks 0, 2, 1, 3.
    const std::array<std::uint8_t, 4> expectedFines = {0, 50, 25, 75};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(BlockOf(voice, i)[unpacked::kCoarse], 1) << "DX7 block " << i;
        EXPECT_EQ(BlockOf(voice, i)[unpacked::kFine], expectedFines[i]) << "DX7 block " << i;
    }
}

struct RefusalCase {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
    const char* transcript;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

const RefusalCase kRefusals[] = {
    {"OneByteShort", [](auto& d) { d.pop_back(); },
     "**** File size (141) is too small for 2Gen Additional + Standard Voice Params\r\n"},
    {"EmptyInput", [](auto& d) { d.clear(); },
     "**** File size (0) is too small for 2Gen Additional + Standard Voice Params\r\n"},
    // One blank after LM; the inner frame is broken as well, but the header is tested first.
    {"HeaderWithOneBlankBeforeInnerFrame",
     [](auto& d) {
         std::memcpy(&d[second_gen_dump::kTextHeader], "LM 8976AE ", kSecondGenHeader.size());
         d[second_gen_dump::kInnerDump] = 0x00;
     },
     "***** 2Gen voice has incorrect text header\r\n"},
    {"HeaderLastCharacterDiffers",
     [](auto& d) { d[second_gen_dump::kTextHeader + kSecondGenHeader.size() - 1] = 'F'; },
     "***** 2Gen voice has incorrect text header\r\n"},
    {"InnerDumpNotSysExBeforeFormat",
     [](auto& d) {
         d[second_gen_dump::kInnerDump] = 0x00;
         d[second_gen_dump::kInnerFormatByte] = 0x04;
     },
     "**** Not a MIDI Sysex file\r\n"
     "**** Invalid SYSEX Format in 2Gen dump , aborting \r\n"},
    {"InnerDumpWithoutEndByte", [](auto& d) { d.back() = 0x00; },
     "SysEx MIDI Channel value (1)\r\n"
     "Invalid Sysex File (incorrect last byte)\r\n"
     "**** Invalid SYSEX Format in 2Gen dump , aborting \r\n"},
    {"InnerFormat0", [](auto& d) { d[second_gen_dump::kInnerFormatByte] = 0x00; },
     "SysEx MIDI Channel value (1)\r\n"
     "***** Format of 2Gen dump is incorrect, aborting \r\n"},
    {"InnerFormat4", [](auto& d) { d[second_gen_dump::kInnerFormatByte] = 0x04; },
     "SysEx MIDI Channel value (1)\r\n"
     "***** Format of 2Gen dump is incorrect, aborting \r\n"},
};

class SecondGenRefusalTest : public SecondGenTest,
                             public testing::WithParamInterface<RefusalCase> {};

TEST_P(SecondGenRefusalTest, ReportsTheFirstFailedCheckAndLeavesVoiceAlone) {
    SingleDump inner;
    std::vector<std::uint8_t> dump = SecondGenDumpOf(inner);
    GetParam().spoil(dump);
    // An exact-size copy, so a read past the end is caught by the address sanitizer.
    const std::vector<std::uint8_t> exact(dump.begin(), dump.end());
    UnpackedVoice voice;
    voice.fill(0xAA);
    EXPECT_FALSE(ConvertSecondGenDump(exact, voice, sink));
    EXPECT_EQ(pane.Transcript(), GetParam().transcript);
    EXPECT_TRUE(std::all_of(voice.begin(), voice.end(), [](auto b) { return b == 0xAA; }));
}

INSTANTIATE_TEST_SUITE_P(Checks, SecondGenRefusalTest, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane
