#include "voice/voice.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace korvane {
namespace {

// The record layout written out independently of voice.h, so that a wrong named offset or
// shift there shows up here. Offsets within an operator block, or within the record for
// the voice parameters.
struct FieldLayout {
    const char* name;
    std::size_t unpackedByte;
    std::size_t packedByte;
    unsigned shift;
    std::uint8_t mask;  // 0xFF for a field that has its byte to itself
};

constexpr std::size_t kPackedBlock = 17;
constexpr std::size_t kUnpackedBlock = 21;

const FieldLayout kOperatorFields[] = {
    {"EgRate1", 0, 0, 0, 0xFF},           {"EgRate2", 1, 1, 0, 0xFF},
    {"EgRate3", 2, 2, 0, 0xFF},           {"EgRate4", 3, 3, 0, 0xFF},
    {"EgLevel1", 4, 4, 0, 0xFF},          {"EgLevel2", 5, 5, 0, 0xFF},
    {"EgLevel3", 6, 6, 0, 0xFF},          {"EgLevel4", 7, 7, 0, 0xFF},
    {"BreakPoint", 8, 8, 0, 0xFF},        {"LeftDepth", 9, 9, 0, 0xFF},
    {"RightDepth", 10, 10, 0, 0xFF},      {"LeftCurve", 11, 11, 0, 0x03},
    {"RightCurve", 12, 11, 2, 0x03},      {"RateScaling", 13, 12, 0, 0x07},
    {"AmpModSens", 14, 13, 0, 0x03},      {"VelocitySens", 15, 13, 2, 0x07},
    {"OutputLevel", 16, 14, 0, 0xFF},     {"OscillatorMode", 17, 15, 0, 0x01},
    {"FrequencyCoarse", 18, 15, 1, 0x3F}, {"FrequencyFine", 19, 16, 0, 0xFF},
    {"Detune", 20, 12, 3, 0x0F},
};

const FieldLayout kVoiceFields[] = {
    {"PitchEgRate1", 126, 102, 0, 0xFF},  {"PitchEgRate4", 129, 105, 0, 0xFF},
    {"PitchEgLevel1", 130, 106, 0, 0xFF}, {"PitchEgLevel4", 133, 109, 0, 0xFF},
    {"Algorithm", 134, 110, 0, 0xFF},     {"Feedback", 135, 111, 0, 0x07},
    {"OscKeySync", 136, 111, 3, 0x01},    {"LfoSpeed", 137, 112, 0, 0xFF},
    {"LfoDelay", 138, 113, 0, 0xFF},      {"LfoPitchDepth", 139, 114, 0, 0xFF},
    {"LfoAmpDepth", 140, 115, 0, 0xFF},   {"LfoKeySync", 141, 116, 0, 0x01},
    {"LfoWave", 142, 116, 1, 0x07},       {"PitchModSens", 143, 116, 4, 0x07},
    {"Transpose", 144, 117, 0, 0xFF},     {"NameFirst", 145, 118, 0, 0xFF},
    {"NameLast", 154, 127, 0, 0xFF},
};

// Setting one field to all ones must set exactly its bits in the other form, and nothing
// else: this catches a wrong offset, shift or mask, and bleeding into a neighbour.
void ExpectFieldMapsAlone(const FieldLayout& field, std::size_t unpackedAt, std::size_t packedAt) {
    SCOPED_TRACE(field.name);
    const auto packedBits = static_cast<std::uint8_t>(field.mask << field.shift);

    UnpackedVoice unpackedVoice{};
    unpackedVoice[unpackedAt] = 0xFF;  // wider than every masked field
    PackedVoice expectedPacked{};
    expectedPacked[packedAt] = packedBits;
    EXPECT_EQ(PackVoice(unpackedVoice), expectedPacked);

    PackedVoice packedVoice{};
    packedVoice[packedAt] = packedBits;
    UnpackedVoice expectedUnpacked{};
    expectedUnpacked[unpackedAt] = field.mask;
    EXPECT_EQ(UnpackVoice(packedVoice), expectedUnpacked);
}

TEST(VoiceLayout, EveryOperatorFieldOfEveryOperatorMapsAlone) {
    for (std::size_t op = 0; op < 6; ++op) {
        SCOPED_TRACE("operator block " + std::to_string(op));
        for (const FieldLayout& field : kOperatorFields) {
            ExpectFieldMapsAlone(field, op * kUnpackedBlock + field.unpackedByte,
                                 op * kPackedBlock + field.packedByte);
        }
    }
}

TEST(VoiceLayout, EveryVoiceFieldMapsAlone) {
    for (const FieldLayout& field : kVoiceFields) {
        ExpectFieldMapsAlone(field, field.unpackedByte, field.packedByte);
    }
}

TEST(VoiceLayout, RateScalingAndDetuneByteOf0x7FInEveryOperator) {
    for (std::size_t op = 0; op < 6; ++op) {
        PackedVoice packedVoice{};
        packedVoice[op * kPackedBlock + 12] = 0x7F;
        const UnpackedVoice voice = UnpackVoice(packedVoice);
        EXPECT_EQ(voice[op * kUnpackedBlock + 13], 7) << "rate scaling, operator block " << op;
        EXPECT_EQ(voice[op * kUnpackedBlock + 20], 15) << "detune, operator block " << op;
        EXPECT_EQ(PackVoice(voice)[op * kPackedBlock + 12], 0x7F);
    }
}

TEST(VoiceLayout, FeedbackByte0xFFLosesItsUnusedBits) {
    PackedVoice packedVoice{};
    packedVoice[111] = 0xFF;
    const UnpackedVoice voice = UnpackVoice(packedVoice);
    EXPECT_EQ(voice[135], 7);  // feedback
    EXPECT_EQ(voice[136], 1);  // oscillator key sync
    EXPECT_EQ(PackVoice(voice)[111], 0x0F);
}

TEST(VoiceLayout, AlgorithmByteIsCopiedWholeBothWays) {
    for (const std::uint8_t value : {std::uint8_t{0x7F}, std::uint8_t{0xFF}, std::uint8_t{0x20}}) {
        PackedVoice packedVoice{};
        packedVoice[110] = value;
        EXPECT_EQ(UnpackVoice(packedVoice)[134], value);
        UnpackedVoice unpackedVoice{};
        unpackedVoice[134] = value;
        EXPECT_EQ(PackVoice(unpackedVoice)[110], value);
    }
}

TEST(VoiceLayout, NameBytesPassThroughUntouched) {
    const std::uint8_t name[10] = {'A', 0x00, 0xE9, 0x80, 0xFF, ' ', 0x7F, 0x00, 'z', 0xF7};
    PackedVoice packedVoice{};
    UnpackedVoice unpackedVoice{};
    for (std::size_t i = 0; i < 10; ++i) {
        packedVoice[118 + i] = name[i];
        unpackedVoice[145 + i] = name[i];
    }
    const UnpackedVoice unpackedOut = UnpackVoice(packedVoice);
    const PackedVoice packedOut = PackVoice(unpackedVoice);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(unpackedOut[145 + i], name[i]) << "name byte " << i;
        EXPECT_EQ(packedOut[118 + i], name[i]) << "name byte " << i;
    }
}

// Bits of the packed record that no field uses, by byte.
PackedVoice UnusedBitsCleared(PackedVoice voice) {
    for (std::size_t op = 0; op < 6; ++op) {
        voice[op * kPackedBlock + 11] &= 0x0F;
        voice[op * kPackedBlock + 12] &= 0x7F;
        voice[op * kPackedBlock + 13] &= 0x1F;
        voice[op * kPackedBlock + 15] &= 0x7F;
    }
    voice[111] &= 0x0F;
    voice[116] &= 0x7F;
    return voice;
}

TEST(VoiceRoundTrip, PackedRecordComesBackWithOnlyUnusedBitsCleared) {
    std::mt19937 random(20210117);
    for (int trial = 0; trial < 200; ++trial) {
        PackedVoice voice;
        for (auto& byte : voice)
            byte = static_cast<std::uint8_t>(random());
        EXPECT_EQ(PackVoice(UnpackVoice(voice)), UnusedBitsCleared(voice)) << "trial " << trial;
    }
}

TEST(VoiceRoundTrip, UnpackedValuesWithinTheirWidthComeBack) {
    std::mt19937 random(1984);
    for (int trial = 0; trial < 200; ++trial) {
        UnpackedVoice voice;
        for (auto& byte : voice)
            byte = static_cast<std::uint8_t>(random());
        for (std::size_t op = 0; op < 6; ++op) {
            for (const FieldLayout& field : kOperatorFields) {
                voice[op * kUnpackedBlock + field.unpackedByte] &= field.mask;
            }
        }
        for (const FieldLayout& field : kVoiceFields)
            voice[field.unpackedByte] &= field.mask;
        EXPECT_EQ(UnpackVoice(PackVoice(voice)), voice) << "trial " << trial;
    }
}

// Real banks use no unused bit, so each of their voices survives unpacking and packing.
TEST(VoiceRoundTrip, RealBankVoicesSurviveUnpackAndPack) {
    const std::filesystem::path corpus = KORVANE_CORPUS_DIR;
    if (!std::filesystem::is_directory(corpus))
        GTEST_SKIP() << "corpus folder absent: " << corpus;
    for (const char* file : {"dx7-bulk-rom1a.syx", "dx9-bulk-dx9voice.syx"}) {
        const std::vector<std::uint8_t> bytes = testing::ReadBytes(corpus / file);
        ASSERT_EQ(bytes.size(), 4104u) << file;
        for (std::size_t k = 0; k < 32; ++k) {
            PackedVoice voice;
            std::copy_n(bytes.begin() + 6 + 128 * k, 128, voice.begin());
            EXPECT_EQ(PackVoice(UnpackVoice(voice)), voice) << file << " voice " << k + 1;
        }
    }
}

}  // namespace
}  // namespace korvane
