#include "voice/dx9.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace korvane {
namespace {

// Offsets written out here rather than taken from voice.h, so that a wrong name there shows.
constexpr std::size_t kBlock = 17;
constexpr std::size_t kOp3 = 3 * kBlock;  // the last operator the DX9 keeps
constexpr std::size_t kOp2 = 4 * kBlock;
constexpr std::size_t kOp1 = 5 * kBlock;
constexpr std::size_t kAlgorithmByte = 110;
constexpr std::size_t kLfoByte = 116;
constexpr std::size_t kTransposeByte = 117;
constexpr std::size_t kNameByte = 118;

using Edits = std::vector<std::pair<std::size_t, std::uint8_t>>;

PackedVoice With(PackedVoice voice, const Edits& edits) {
    for (const auto& [offset, value] : edits)
        voice[offset] = value;
    return voice;
}

// A voice exactly as a DX9 sends it back from memory 1: every field the DX9 does not keep
// already holds the DX9's own value, so the DX9 changes nothing in it.
PackedVoice Dx9Voice() {
    PackedVoice voice{};
    for (std::size_t op = 0; op < 4; ++op) {
        std::uint8_t* p = voice.data() + op * kBlock;
        for (std::size_t i = 0; i < 8; ++i)
            p[i] = static_cast<std::uint8_t>(90 - 10 * op - i);  // rates and levels
        p[8] = 15;                                               // break point
        p[9] = 0;                                                // left depth
        p[10] = static_cast<std::uint8_t>(20 + op);              // right depth
        p[11] = 0x04;                                            // left curve 0, right curve 1
        p[12] = static_cast<std::uint8_t>((7 << 3) | 2);         // detune 7, rate scaling 2
        p[13] = 1;                                               // AMS 1, velocity 0
        p[14] = static_cast<std::uint8_t>(99 - op);              // output level
        p[15] = static_cast<std::uint8_t>((op + 1) << 1);        // coarse, ratio mode
        p[16] = static_cast<std::uint8_t>(op * 5);               // fine
    }
    voice[kOp2 + 12] = 0x38;
    voice[kOp1 + 12] = 0x38;
    for (std::size_t i = 102; i < 106; ++i)
        voice[i] = 99;
    for (std::size_t i = 106; i < 110; ++i)
        voice[i] = 50;
    voice[kAlgorithmByte] = 4;  // DX7 algorithm 5
    voice[111] = 0x0F;          // feedback 7, oscillator key sync
    voice[112] = 35;
    voice[113] = 10;
    voice[114] = 5;
    voice[115] = 2;
    voice[kLfoByte] = (2 << 4) | (4 << 1);  // PMS 2, wave 4, key sync off
    voice[kTransposeByte] = 24;
    const std::string name = "DX9. 1    ";
    std::copy(name.begin(), name.end(), voice.begin() + kNameByte);
    return voice;
}

std::vector<std::string> Texts(const std::vector<Dx9Change>& changes) {
    std::vector<std::string> texts;
    for (const Dx9Change change : changes)
        texts.emplace_back(Dx9ChangeText(change));
    return texts;
}

TEST(Dx9Voice, TheHandBuiltDx9VoiceIsItsOwnRoundTrip) {
    EXPECT_EQ(Dx9RoundTrip(Dx9Voice(), 1), Dx9Voice());
    EXPECT_TRUE(Dx9Changes(Dx9Voice()).empty());
}

struct VerdictCase {
    const char* name;
    std::uint8_t algorithmByte;
    bool loads;
    int algorithm;
    std::optional<int> dx9Algorithm;
    friend void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }
};

class Dx9Verdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Dx9Verdicts, FollowTheWholeAlgorithmByte) {
    const VerdictCase& c = GetParam();
    const Dx9Verdict verdict = JudgeForDx9(With(Dx9Voice(), {{kAlgorithmByte, c.algorithmByte}}));
    EXPECT_EQ(verdict.loads, c.loads);
    EXPECT_EQ(verdict.algorithm, c.algorithm);
    EXPECT_EQ(verdict.dx9Algorithm, c.dx9Algorithm);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Dx9Verdicts,
    ::testing::Values(VerdictCase{"Dx7Algorithm1IsDx9Algorithm1", 0, true, 1, 1},
                      VerdictCase{"Dx7Algorithm14IsDx9Algorithm2", 13, true, 14, 2},
                      VerdictCase{"Dx7Algorithm8IsDx9Algorithm3", 7, true, 8, 3},
                      VerdictCase{"Dx7Algorithm7IsDx9Algorithm4", 6, true, 7, 4},
                      VerdictCase{"Dx7Algorithm5IsDx9Algorithm5", 4, true, 5, 5},
                      VerdictCase{"Dx7Algorithm22IsDx9Algorithm6", 21, true, 22, 6},
                      VerdictCase{"Dx7Algorithm31IsDx9Algorithm7", 30, true, 31, 7},
                      VerdictCase{"Dx7Algorithm32IsDx9Algorithm8", 31, true, 32, 8},
                      VerdictCase{"Dx7Algorithm2IsRefused", 1, false, 2, std::nullopt},
                      VerdictCase{"Dx7Algorithm18IsRefused", 17, false, 18, std::nullopt},
                      // The DX9 compares the whole byte it receives: high bits make an
                      // accepted number a refused one, but the eighth bit never reaches it.
                      VerdictCase{"Byte0x20IsRefused", 0x20, false, 33, std::nullopt},
                      VerdictCase{"Byte0x7FIsRefused", 0x7F, false, 128, std::nullopt},
                      VerdictCase{"Byte0x80ArrivesAs0", 0x80, true, 1, 1},
                      VerdictCase{"Byte0xFFArrivesAs0x7F", 0xFF, false, 128, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The eight, and the same eight with the top bit that no SysEx data byte carries.
TEST(Dx9Verdicts, ExactlyEightSevenBitValuesLoad) {
    int loading = 0;
    for (int byte = 0; byte < 256; ++byte) {
        loading +=
            JudgeForDx9(With(Dx9Voice(), {{kAlgorithmByte, static_cast<std::uint8_t>(byte)}}))
                .loads;
    }
    EXPECT_EQ(loading, 16);
}

// One rule a row: the edits made to the DX9 voice, what the DX9 is said to change, and how
// the round trip differs from the unedited voice (a kept field comes back as edited, a
// dropped one as the DX9's own value).
struct RuleCase {
    const char* name;
    Edits edits;
    std::vector<std::string> changes;
    Edits backEdits;
    friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }
};

class Dx9Rules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(Dx9Rules, ListTheChangeAndSendBackTheDx9sValue) {
    const RuleCase& c = GetParam();
    const PackedVoice voice = With(Dx9Voice(), c.edits);
    EXPECT_EQ(Texts(Dx9Changes(voice)), c.changes);
    const PackedVoice back = Dx9RoundTrip(voice, 1);
    EXPECT_EQ(back, With(Dx9Voice(), c.backEdits));
    EXPECT_EQ(Dx9RoundTrip(back, 1), back) << "a second trip changes nothing";
    EXPECT_EQ(Dx9Fingerprint(back), Dx9Fingerprint(voice));
    EXPECT_TRUE(Dx9Changes(back).empty());
}

const RuleCase kRules[] = {
    {"Operator1Dropped", {{kOp1 + 14, 99}}, {"operator 1 is dropped"}, {}},
    {"Operator2Dropped", {{kOp2 + 0, 50}}, {"operator 2 is dropped"}, {}},
    {"BothDroppedOperatorsInOneText",
     {{kOp1 + 14, 99}, {kOp2 + 16, 3}},
     {"operators 1 and 2 are dropped"},
     {}},
    {"DroppedOperatorDetuneOtherThan7", {{kOp2 + 12, 0x30}}, {"operator 2 is dropped"}, {}},
    {"FixedFrequencyOfOperator3BecomesRatio",
     {{kOp3 + 15, 0x03}},
     {"fixed frequency becomes ratio"},
     {{kOp3 + 15, 0x02}}},
    {"FixedFrequencyOfDroppedOperatorIsNoSeparateChange",
     {{kOp1 + 15, 0x01}},
     {"operator 1 is dropped"},
     {}},
    {"BreakPoint", {{8, 39}}, {"keyboard scaling break point is reset"}, {}},
    {"LeftDepth", {{kBlock + 9, 40}}, {"left keyboard scaling depth is dropped"}, {}},
    {"LeftCurve", {{11, 0x05}}, {"keyboard scaling curves are reset"}, {}},
    {"RightCurve", {{kOp3 + 11, 0x0C}}, {"keyboard scaling curves are reset"}, {}},
    {"VelocitySensitivity",
     {{2 * kBlock + 13, (3 << 2) | 1}},
     {"key velocity sensitivity is dropped"},
     {}},
    {"PitchEnvelopeRate", {{104, 98}}, {"pitch envelope is ignored"}, {}},
    {"PitchEnvelopeLevel", {{109, 51}}, {"pitch envelope is ignored"}, {}},
    {"LfoKeySync", {{kLfoByte, 0x29}}, {"LFO key sync is dropped"}, {}},
    {"TransposeTwoOctavesDown",
     {{kTransposeByte, 0}},
     {"transpose below -1 octave comes back as -1 octave"},
     {{kTransposeByte, 12}}},
    {"TransposeJustBelowOneOctaveDown",
     {{kTransposeByte, 11}},
     {"transpose below -1 octave comes back as -1 octave"},
     {{kTransposeByte, 12}}},
    {"TransposeOneOctaveDownIsKept", {{kTransposeByte, 12}}, {}, {{kTransposeByte, 12}}},
    {"TransposeJustBelowOneOctaveUpKeepsTheLfo",
     {{kTransposeByte, 35}},
     {},
     {{kTransposeByte, 35}}},
    {"TransposeOneOctaveUpReplacesTheLfo",
     {{kTransposeByte, 36}},
     {"at +1 octave or more the DX9 replaces the LFO wave and pitch modulation sensitivity"},
     {{kTransposeByte, 36}, {kLfoByte, 0x30}}},
    {"TransposeTwoOctavesUpWithTheDx9sOwnLfoIsNoChange",
     {{kTransposeByte, 48}, {kLfoByte, 0x30}},
     {},
     {{kTransposeByte, 48}, {kLfoByte, 0x30}}},
    {"TransposeUpWithLfoKeySyncListsBoth",
     {{kTransposeByte, 40}, {kLfoByte, 0x31}},
     {"LFO key sync is dropped"},
     {{kTransposeByte, 40}, {kLfoByte, 0x30}}},
    {"KeptFieldsComeBackAsTheyWere",
     {{0, 1},
      {kOp3 + 10, 77},
      {kOp3 + 12, 0x77},
      {kOp3 + 14, 0},
      {kOp3 + 16, 99},
      {111, 0x00},
      {112, 99},
      {115, 0}},
     {},
     {{0, 1},
      {kOp3 + 10, 77},
      {kOp3 + 12, 0x77},
      {kOp3 + 14, 0},
      {kOp3 + 16, 99},
      {111, 0x00},
      {112, 99},
      {115, 0}}},
    // A value above its range comes back as the value played: the top of the range.
    {"OutOfRangeValuesComeBackAsPlayed",
     {{4, 120}, {kOp3 + 14, 0xFF}, {kOp3 + 12, 0x7F}, {kTransposeByte, 0x41}},
     {"at +1 octave or more the DX9 replaces the LFO wave and pitch modulation sensitivity"},
     {{4, 99}, {kOp3 + 14, 99}, {kOp3 + 12, 0x77}, {kTransposeByte, 48}, {kLfoByte, 0x30}}},
    {"UnusedBitsAreClearedWithoutAText", {{kOp3 + 13, 0xE1}, {kOp3 + 15, 0x88}}, {}, {}},
    {"RefusedVoiceStillHasItsRoundTrip",
     {{kAlgorithmByte, 0x7F}, {8, 0}},
     {"keyboard scaling break point is reset"},
     {{kAlgorithmByte, 0x7F}}},
    {"EveryRuleAtOnceInListOrder",
     {{kOp1, 1},
      {kOp2, 1},
      {15, 0x01},
      {8, 0},
      {9, 1},
      {11, 0},
      {13, 0x1F},
      {102, 0},
      {kLfoByte, 0x7F},
      {kTransposeByte, 3}},
     {"operators 1 and 2 are dropped", "fixed frequency becomes ratio",
      "keyboard scaling break point is reset", "left keyboard scaling depth is dropped",
      "keyboard scaling curves are reset", "key velocity sensitivity is dropped",
      "pitch envelope is ignored", "LFO key sync is dropped",
      "transpose below -1 octave comes back as -1 octave"},
     {{15, 0x00}, {13, 0x03}, {kLfoByte, 0x7A}, {kTransposeByte, 12}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Dx9Rules, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return std::string(info.param.name); });

struct NameCase {
    const char* name;
    int memory;
    std::string sent;
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
};

class Dx9Names : public ::testing::TestWithParam<NameCase> {};

TEST_P(Dx9Names, ShowTheMemoryInTwoColumns) {
    const PackedVoice back = Dx9RoundTrip(With(Dx9Voice(), {{kNameByte, 'X'}}), GetParam().memory);
    EXPECT_EQ(std::string(back.begin() + kNameByte, back.end()), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(Cases, Dx9Names,
                         ::testing::Values(NameCase{"Memory1", 1, "DX9. 1    "},
                                           NameCase{"Memory9", 9, "DX9. 9    "},
                                           NameCase{"Memory10", 10, "DX9.10    "},
                                           NameCase{"Memory32", 32, "DX9.32    "},
                                           NameCase{"Memory100WrapsToZero", 100, "DX9. 0    "},
                                           NameCase{"NegativeMemory", -1, "DX9.99    "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Dx9Fingerprint, IgnoresTheNameAndWhatTheDx9DropsButNotWhatItKeeps) {
    const std::uint64_t base = Dx9Fingerprint(Dx9Voice());
    EXPECT_EQ(Dx9Fingerprint(With(Dx9Voice(), {{kNameByte, 'Z'}, {127, 0x00}})), base);
    EXPECT_EQ(Dx9Fingerprint(With(Dx9Voice(), {{kOp1 + 14, 99}, {105, 0}})), base);
    EXPECT_NE(Dx9Fingerprint(With(Dx9Voice(), {{kOp3 + 14, 98}})), base);
    EXPECT_NE(Dx9Fingerprint(With(Dx9Voice(), {{kAlgorithmByte, 0}})), base);
    EXPECT_NE(Dx9Fingerprint(With(Dx9Voice(), {{kTransposeByte, 25}})), base);
}

TEST(Dx9Fingerprint, IsFnv1aOfTheRoundTripWithoutItsName) {
    // FNV-1a 64 computed here byte by byte, as any other program would.
    const PackedVoice back = Dx9RoundTrip(Dx9Voice(), 1);
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::size_t i = 0; i < kNameByte; ++i)
        hash = (hash ^ back[i]) * 1099511628211ULL;
    EXPECT_EQ(Dx9Fingerprint(Dx9Voice()), hash);
}

TEST(Dx9Fingerprint, TextIsSixteenLowercaseHexDigits) {
    EXPECT_EQ(Dx9FingerprintText(0), "0000000000000000");
    EXPECT_EQ(Dx9FingerprintText(0x1ULL), "0000000000000001");
    EXPECT_EQ(Dx9FingerprintText(0xCBF29CE484222325ULL), "cbf29ce484222325");
    EXPECT_EQ(Dx9FingerprintText(~0ULL), "ffffffffffffffff");
}

TEST(Dx9RoundTrip, OfAnyRecordIsStableAndKeepsTheFingerprint) {
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int n = 0; n < 2000; ++n) {
        PackedVoice voice;
        for (std::uint8_t& b : voice)
            b = static_cast<std::uint8_t>(byte(random));
        const PackedVoice back = Dx9RoundTrip(voice, 1 + n % 32);
        ASSERT_EQ(Dx9RoundTrip(back, 1 + n % 32), back) << "record " << n;
        ASSERT_EQ(Dx9Fingerprint(back), Dx9Fingerprint(voice)) << "record " << n;
        ASSERT_TRUE(Dx9Changes(back).empty()) << "record " << n;
    }
}

// The records of a 32-voice bulk dump file from the corpus, or nothing when it is absent.
std::vector<PackedVoice> CorpusBank(const char* file) {
    const std::vector<std::uint8_t> bytes =
        testing::ReadBytes(std::filesystem::path(KORVANE_CORPUS_DIR) / file);
    std::vector<PackedVoice> voices;
    if (bytes.size() < 6 + 32 * 128)
        return voices;
    for (std::size_t k = 0; k < 32; ++k) {
        PackedVoice voice;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(6 + 128 * k), 128, voice.begin());
        voices.push_back(voice);
    }
    return voices;
}

TEST(Dx9Corpus, VoicesSentByADx9LoadAndComeBackUnchangedButForTheName) {
    const std::vector<PackedVoice> voices = CorpusBank("dx9-bulk-dx9voice.syx");
    if (voices.empty())
        GTEST_SKIP() << "corpus file dx9-bulk-dx9voice.syx absent";
    for (std::size_t k = 0; k < voices.size(); ++k) {
        SCOPED_TRACE("voice " + std::to_string(k + 1));
        const PackedVoice& voice = voices[k];
        EXPECT_TRUE(JudgeForDx9(voice).loads);
        EXPECT_EQ(Texts(Dx9Changes(voice)), std::vector<std::string>{});
        const PackedVoice back = Dx9RoundTrip(voice, static_cast<int>(k) + 1);
        EXPECT_TRUE(std::equal(voice.begin(), voice.begin() + kNameByte, back.begin()));
        EXPECT_EQ(Dx9RoundTrip(back, static_cast<int>(k) + 1), back);
        EXPECT_EQ(Dx9Fingerprint(back), Dx9Fingerprint(voice));
    }
}

TEST(Dx9Corpus, TheDx7FactoryBanksHave39VoicesTheDx9Refuses) {
    std::vector<PackedVoice> voices = CorpusBank("dx7-bulk-rom1a.syx");
    const std::vector<PackedVoice> second = CorpusBank("dx7-bulk-rom2a.syx");
    if (voices.empty() || second.empty())
        GTEST_SKIP() << "corpus files dx7-bulk-rom1a.syx, dx7-bulk-rom2a.syx absent";
    voices.insert(voices.end(), second.begin(), second.end());
    const auto refused = std::count_if(voices.begin(), voices.end(),
                                       [](const PackedVoice& v) { return !JudgeForDx9(v).loads; });
    EXPECT_EQ(refused, 39);
}

}  // namespace
}  // namespace korvane
