#include "convert/fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/sound_distance.h"
#include "sound/algorithms.h"
#include "sound/engine.h"
#include "voice/dx9.h"

namespace korvane {
namespace {

// Packed block of DX7 operator `op` (1-6).
std::uint8_t* Op(PackedVoice& v, int op) {
    return v.data() + static_cast<std::size_t>(6 - op) * packed::kOperatorBlockSize;
}
const std::uint8_t* Op(const PackedVoice& v, int op) {
    return v.data() + static_cast<std::size_t>(6 - op) * packed::kOperatorBlockSize;
}

// Every operator silent at ratio 1 with a plain organ envelope and the DX9's own keyboard
// scaling; nothing the DX9 drops is set.
PackedVoice Blank(int dx7Algorithm) {
    PackedVoice v{};
    for (int op = 1; op <= 6; ++op) {
        std::uint8_t* o = Op(v, op);
        for (int i = 0; i < 4; ++i)
            o[packed::kEgRate1 + i] = 99;
        o[packed::kEgLevel1] = o[packed::kEgLevel1 + 1] = o[packed::kEgLevel1 + 2] = 99;
        o[packed::kBreakPoint] = dx9::kBreakPoint;
        o[packed::kCurves] = dx9::kCurves;
        o[packed::kRateScalingDetune] = 7 << 3;
        o[packed::kModeCoarse] = 1 << 1;
    }
    for (int op = 1; op <= 2; ++op) {
        std::fill_n(Op(v, op), packed::kOperatorBlockSize, std::uint8_t{0});
        Op(v, op)[packed::kRateScalingDetune] = dx9::kDroppedOperatorDetune;
    }
    std::fill_n(v.begin() + packed::kPitchEgRate1, 4, dx9::kPitchEgRate);
    std::fill_n(v.begin() + packed::kPitchEgLevel1, 4, dx9::kPitchEgLevel);
    v[packed::kAlgorithm] = static_cast<std::uint8_t>(dx7Algorithm - 1);
    v[packed::kTranspose] = 24;
    const std::string name = "FIT TEST  ";
    std::copy(name.begin(), name.end(), v.begin() + packed::kName);
    return v;
}

// Sets an operator's output level, giving it the organ envelope when it had none.
void Sound(PackedVoice& v, int op, int level, int coarse = 1) {
    std::uint8_t* o = Op(v, op);
    for (int i = 0; i < 4; ++i)
        o[packed::kEgRate1 + i] = 99;
    o[packed::kEgLevel1] = o[packed::kEgLevel1 + 1] = o[packed::kEgLevel1 + 2] = 99;
    o[packed::kBreakPoint] = dx9::kBreakPoint;
    o[packed::kCurves] = dx9::kCurves;
    o[packed::kRateScalingDetune] = 7 << 3;
    o[packed::kOutputLevel] = static_cast<std::uint8_t>(level);
    o[packed::kModeCoarse] = static_cast<std::uint8_t>(coarse << 1);
}

// What the DX9 will take: one of its algorithms, no fixed frequency among operators 6-3, a
// transpose it stores without its faults.
::testing::AssertionResult LoadsAsWritten(const PackedVoice& v) {
    if (!JudgeForDx9(v).loads)
        return ::testing::AssertionFailure() << "algorithm byte " << int{v[packed::kAlgorithm]};
    for (int op = 3; op <= 6; ++op) {
        if (Op(v, op)[packed::kModeCoarse] & 1)
            return ::testing::AssertionFailure() << "operator " << op << " fixed";
    }
    if (v[packed::kTranspose] < 12 || v[packed::kTranspose] > 35)
        return ::testing::AssertionFailure() << "transpose " << int{v[packed::kTranspose]};
    return ::testing::AssertionSuccess();
}

// The voice's loudness in dB over the reference notes: the RMS of each note's held part.
double LoudnessDb(const PackedVoice& v, sound::Playback playback) {
    double sum = 0.0;
    for (const int note : fit::kReferenceNotes) {
        const std::vector<std::int16_t> samples = sound::RenderNote(
            sound::VoiceToRender(v, playback), {note, fit::kReferenceVelocity, 300, 0, 16000});
        double power = 0.0;
        for (const std::int16_t s : samples)
            power += static_cast<double>(s) * s;
        sum += 10.0 * std::log10(power / static_cast<double>(samples.size()) + 1e-9);
    }
    return sum / static_cast<double>(fit::kReferenceNotes.size());
}

// The DX7 operator the result places at DX7 position `position` (3-6), or 0.
int OperatorAt(const FitReport& report, int position) {
    for (const FitKeptOperator& kept : report.kept) {
        if (kept.dx9Operator + 2 == position)
            return kept.dx7Operator;
    }
    return 0;
}

struct VoiceCase {
    const char* name;
    PackedVoice voice;
};

void PrintTo(const VoiceCase& c, std::ostream* os) {
    *os << c.name;
}

std::string CaseName(const ::testing::TestParamInfo<VoiceCase>& info) {
    return info.param.name;
}

// --- Voices that need nothing come back byte for byte ---

std::vector<VoiceCase> NothingNeededCases() {
    PackedVoice stack = Blank(1);
    for (int op = 3; op <= 6; ++op)
        Sound(stack, op, op == 3 ? 99 : 70, op - 2);
    stack[packed::kFeedbackKeySync] = 0x0F;

    PackedVoice quietDroppedOperators = Blank(32);
    Sound(quietDroppedOperators, 3, 90);
    Sound(quietDroppedOperators, 5, 80, 2);
    // Operators 1 and 2 at level 0 with envelopes and scaling of their own: never heard.
    Op(quietDroppedOperators, 1)[packed::kEgRate1] = 40;
    Op(quietDroppedOperators, 2)[packed::kEgLevel1] = 99;
    Op(quietDroppedOperators, 2)[packed::kBreakPoint] = 60;

    PackedVoice flatPitchEnvelope = Blank(5);
    Sound(flatPitchEnvelope, 3, 99);
    Sound(flatPitchEnvelope, 4, 60, 3);
    flatPitchEnvelope[packed::kPitchEgRate1] = 20;  // rates of a flat envelope change nothing

    return {{"StackWithFeedback", stack},
            {"SilentDroppedOperators", quietDroppedOperators},
            {"FlatPitchEnvelope", flatPitchEnvelope}};
}

class FitNothingNeeded : public ::testing::TestWithParam<VoiceCase> {};

TEST_P(FitNothingNeeded, ComesBackByteForByte) {
    const FitResult result = FitToDx9(GetParam().voice);
    EXPECT_EQ(result.report.outcome, FitOutcome::NothingNeeded);
    EXPECT_EQ(result.voice, GetParam().voice);
    EXPECT_EQ(result.report.lossAfter, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Voices, FitNothingNeeded, ::testing::ValuesIn(NothingNeededCases()),
                         CaseName);

// --- Every fit loads, fits to itself and says what it changed ---

std::vector<VoiceCase> FittedCases() {
    PackedVoice refused = Blank(18);  // 2, 3, 4 into 1; 6 -> 5 -> 4; feedback on 3
    Sound(refused, 1, 99);
    Sound(refused, 2, 70, 3);
    Sound(refused, 3, 60, 1);
    Sound(refused, 4, 75, 2);
    Sound(refused, 5, 50, 1);
    Sound(refused, 6, 47, 5);
    refused[packed::kFeedbackKeySync] = 6;
    refused[packed::kTranspose] = 36;

    PackedVoice sixCarriers = Blank(32);
    for (int op = 1; op <= 6; ++op)
        Sound(sixCarriers, op, 80, op);

    PackedVoice outOfRange = Blank(1);
    Sound(outOfRange, 3, 99);
    Sound(outOfRange, 4, 70);
    Op(outOfRange, 3)[packed::kOutputLevel] = 120;
    Op(outOfRange, 4)[packed::kFine] = 0xFF;
    outOfRange[packed::kAlgorithm] = 0x60;  // read as algorithm 32, held to the range
    outOfRange[packed::kTranspose] = 100;   // read as 48, held to the range

    PackedVoice velocityAndPitch = Blank(8);
    Sound(velocityAndPitch, 3, 99);
    Sound(velocityAndPitch, 4, 80, 2);
    Op(velocityAndPitch, 3)[packed::kAmsVelocity] = 7 << 2;
    velocityAndPitch[packed::kPitchEgLevel1] = 70;
    velocityAndPitch[packed::kLfoSyncWavePms] = 0x01;

    return {{"RefusedHighTranspose", refused},
            {"SixCarriers", sixCarriers},
            {"OutOfRangeBytes", outOfRange},
            {"VelocityPitchEgLfoSync", velocityAndPitch}};
}

class FitFitted : public ::testing::TestWithParam<VoiceCase> {};

TEST_P(FitFitted, LoadsAndFitsToItself) {
    const FitResult first = FitToDx9(GetParam().voice);
    EXPECT_TRUE(LoadsAsWritten(first.voice));
    EXPECT_LE(first.report.lossAfter, first.report.lossBefore + 0.02);
    EXPECT_TRUE(std::equal(first.voice.begin() + packed::kName, first.voice.end(),
                           GetParam().voice.begin() + packed::kName));

    const FitResult second = FitToDx9(first.voice);
    EXPECT_EQ(second.voice, first.voice);
    EXPECT_NE(second.report.outcome, FitOutcome::Fitted);

    // On one thread, as the fuzzer fits, the same voice and the same figures.
    FitOptions oneThread;
    oneThread.threads = 1;
    const FitResult alone = FitToDx9(GetParam().voice, oneThread);
    EXPECT_EQ(alone.voice, first.voice);
    EXPECT_EQ(alone.report.lossAfter, first.report.lossAfter);
    EXPECT_EQ(alone.report.lossBefore, first.report.lossBefore);
}

// The tuning keeps the layout, only ever comes closer by the fit's measure, and every level
// it leaves different from the original's is reported.
TEST_P(FitFitted, TuningComesCloserAndReportsEachLevel) {
    FitOptions untunedOptions;
    untunedOptions.tuningRenders = 0;
    const FitResult untuned = FitToDx9(GetParam().voice, untunedOptions);
    FitOptions tunedOptions;
    tunedOptions.tuneAboveLoss = 0.0;
    const FitResult tuned = FitToDx9(GetParam().voice, tunedOptions);
    EXPECT_LE(tuned.report.lossAfter, untuned.report.lossAfter);
    EXPECT_EQ(tuned.report.dx9Algorithm, untuned.report.dx9Algorithm);
    ASSERT_EQ(tuned.report.kept.size(), untuned.report.kept.size());
    for (const FitKeptOperator& kept : tuned.report.kept) {
        const int original = Op(GetParam().voice, kept.dx7Operator)[packed::kOutputLevel];
        const int now = Op(tuned.voice, kept.dx9Operator + 2)[packed::kOutputLevel];
        const auto change = std::find_if(
            tuned.report.levelChanges.begin(), tuned.report.levelChanges.end(),
            [&](const FitLevelChange& c) { return c.dx7Operator == kept.dx7Operator; });
        if (now == std::min(original, 99)) {
            EXPECT_EQ(change, tuned.report.levelChanges.end()) << "operator " << kept.dx7Operator;
        } else {
            ASSERT_NE(change, tuned.report.levelChanges.end()) << "operator " << kept.dx7Operator;
            EXPECT_EQ(change->to, now);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Voices, FitFitted, ::testing::ValuesIn(FittedCases()), CaseName);

// The thorough fit starts from the fast fit and only ever comes closer by the fit's measure;
// its result loads, fits to itself and is the same on one thread.
TEST_P(FitFitted, ThoroughComesCloserAndFitsToItself) {
    const FitResult fast = FitToDx9(GetParam().voice);
    FitOptions thorough;
    thorough.thorough = true;
    const FitResult searched = FitToDx9(GetParam().voice, thorough);
    EXPECT_TRUE(LoadsAsWritten(searched.voice));
    EXPECT_LE(searched.report.lossAfter, fast.report.lossAfter);
    EXPECT_EQ(searched.report.searchMoves == 0, searched.voice == fast.voice);
    EXPECT_NE(FitToDx9(searched.voice, thorough).report.outcome, FitOutcome::Fitted);
    thorough.threads = 1;
    EXPECT_EQ(FitToDx9(GetParam().voice, thorough).voice, searched.voice);
}

TEST(FitOutOfRange, ReadsTheFieldsAsTheDx9WouldAndListsEachByte) {
    const PackedVoice voice = FittedCases()[2].voice;
    const FitResult result = FitToDx9(voice);
    const std::vector<FitOutOfRangeByte> expected = {
        {packed::kOperatorBlockSize * 2 + packed::kFine, 0xFF, 99},
        {packed::kOperatorBlockSize * 3 + packed::kOutputLevel, 120, 99},
        {packed::kAlgorithm, 0x60, 31},
        {packed::kTranspose, 100, 48},
    };
    ASSERT_EQ(result.report.outOfRange.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(result.report.outOfRange[i].offset, expected[i].offset) << i;
        EXPECT_EQ(result.report.outOfRange[i].value, expected[i].value) << i;
        EXPECT_EQ(result.report.outOfRange[i].readAs, expected[i].readAs) << i;
    }
    EXPECT_EQ(result.report.dx7Algorithm, 32);
}

// --- Levels: what the DX9 drops is folded into what it keeps ---

std::vector<VoiceCase> LevelCases() {
    PackedVoice velocity = Blank(32);
    Sound(velocity, 6, 90);
    Op(velocity, 6)[packed::kAmsVelocity] = 7 << 2;

    PackedVoice leftScaling = Blank(32);
    Sound(leftScaling, 6, 90);
    Op(leftScaling, 6)[packed::kBreakPoint] = 60;  // C4 as the DX7 counts
    Op(leftScaling, 6)[packed::kLeftDepth] = 99;
    Op(leftScaling, 6)[packed::kCurves] = 3 | (0 << 2);  // left +LIN, right -LIN

    PackedVoice rightScaling = Blank(32);
    Sound(rightScaling, 6, 95);
    Op(rightScaling, 6)[packed::kBreakPoint] = 39;
    Op(rightScaling, 6)[packed::kRightDepth] = 70;
    Op(rightScaling, 6)[packed::kCurves] = 0 | (1 << 2);

    // Six equal carriers: the four kept are raised to the loudness of all six.
    PackedVoice sixCarriers = FittedCases()[1].voice;

    PackedVoice threePairs = Blank(5);
    for (int op = 1; op <= 6; ++op)
        Sound(threePairs, op, op % 2 == 1 ? 85 : 60, op % 2 == 1 ? 1 : 2);

    return {{"Velocity7", velocity},
            {"LeftScaling", leftScaling},
            {"RightScalingElsewhere", rightScaling},
            {"SixCarriersLoseTwo", sixCarriers},
            {"ThreePairsLoseOne", threePairs}};
}

class FitLevels : public ::testing::TestWithParam<VoiceCase> {};

TEST_P(FitLevels, KeepLoudness) {
    const PackedVoice& voice = GetParam().voice;
    const FitResult result = FitToDx9(voice);
    const double original = LoudnessDb(voice, sound::Playback::Original);
    const double fitted = LoudnessDb(result.voice, sound::Playback::AsDx9);
    EXPECT_NEAR(fitted, original, 1.5)
        << "today on the DX9: " << LoudnessDb(Dx9PlaysToday(voice), sound::Playback::AsDx9);
}

INSTANTIATE_TEST_SUITE_P(Voices, FitLevels, ::testing::ValuesIn(LevelCases()), CaseName);

TEST(FitCarrierMakeUp, RaisesOnlyKeptCarriersAndReportsEachChange) {
    // The make-up alone: the tuning after it may take a level back down.
    FitOptions makeUpOnly;
    makeUpOnly.tuningRenders = 0;
    const FitResult result = FitToDx9(LevelCases()[3].voice, makeUpOnly);
    ASSERT_EQ(result.report.dropped.size(), 2u);
    ASSERT_FALSE(result.report.levelChanges.empty());
    for (const FitLevelChange& change : result.report.levelChanges) {
        EXPECT_EQ(change.from, 80) << "operator " << change.dx7Operator;
        EXPECT_GT(change.to, change.from) << "operator " << change.dx7Operator;
    }
}

// --- Fixed frequencies become ratios at the reference key ---

struct FixedCase {
    const char* name;
    int coarse;  // fixed: 0-3 for 1, 10, 100, 1000 Hz
    int fine;
    int transpose;
    bool silenced;
    int ratioCoarse;
    int ratioFine;
};

void PrintTo(const FixedCase& c, std::ostream* os) {
    *os << c.name;
}

const FixedCase kFixedCases[] = {
    // 100 Hz x 10^0.42 = 263.0 Hz against middle C's 261.6: ratio 1.005, nearest 1.01.
    {"NearMiddleC", 2, 42, 24, false, 1, 1},
    // 1000 Hz: 3.822 times middle C, nearest 2 x 1.91.
    {"ThousandHertz", 3, 0, 24, false, 2, 91},
    // An octave of transpose down doubles the ratio the same frequency needs: 7.644, 4 x 1.91.
    {"OctaveDownDoubles", 3, 0, 12, false, 4, 91},
    // 1 Hz is below every ratio (the lowest is 0.5 x 130.8 Hz at C2).
    {"OneHertzSilenced", 0, 0, 24, true, 0, 0},
};

class FitFixedFrequency : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FitFixedFrequency, NearestRatioOrSilence) {
    const FixedCase& c = GetParam();
    PackedVoice voice = Blank(32);
    // A fixed frequency does not follow the keys: kept as a ratio it is right at the reference
    // key only, so a second carrier would often sound closer alone. It is there only where
    // the fixed one cannot stay.
    if (c.silenced)
        Sound(voice, 3, 99);
    Sound(voice, 6, 90);
    Op(voice, 6)[packed::kModeCoarse] = static_cast<std::uint8_t>(1 | (c.coarse << 1));
    Op(voice, 6)[packed::kFine] = static_cast<std::uint8_t>(c.fine);
    voice[packed::kTranspose] = static_cast<std::uint8_t>(c.transpose);
    const FitResult result = FitToDx9(voice);
    ASSERT_TRUE(LoadsAsWritten(result.voice));
    ASSERT_EQ(result.report.frequencyMoves.size(), 1u);
    const FitFrequencyMove& move = result.report.frequencyMoves[0];
    EXPECT_EQ(move.dx7Operator, 6);
    EXPECT_EQ(move.silenced, c.silenced);
    if (c.silenced) {
        EXPECT_EQ(OperatorAt(result.report, 3), 3);
        for (int position = 3; position <= 6; ++position)
            EXPECT_NE(OperatorAt(result.report, position), 6);
        return;
    }
    EXPECT_EQ(move.coarse, c.ratioCoarse);
    EXPECT_EQ(move.fine, c.ratioFine);
    int position = 0;
    for (int p = 3; p <= 6; ++p)
        position = OperatorAt(result.report, p) == 6 ? p : position;
    ASSERT_NE(position, 0);
    EXPECT_EQ(Op(result.voice, position)[packed::kModeCoarse], c.ratioCoarse << 1);
    EXPECT_EQ(Op(result.voice, position)[packed::kFine], c.ratioFine);
}

INSTANTIATE_TEST_SUITE_P(Cases, FitFixedFrequency, ::testing::ValuesIn(kFixedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Where the original sounds, the fitted voice sounds ---

bool SilentOnDx9(const PackedVoice& v) {
    static const fit::SoundAnalyzer analyzer(fit::kCheckMeasure);
    return fit::DistanceToSilence(
               analyzer.Listen(sound::VoiceToRender(v, sound::Playback::AsDx9))) == 0.0;
}

std::vector<VoiceCase> NeverSilentCases() {
    // An electric piano whose two carriers are fixed at 1 Hz: what sounds is the modulators'
    // output, passed through. No ratio lies within a quarter semitone of 1 Hz, and silencing
    // both carriers leaves nothing.
    PackedVoice fixedCarriers = Blank(5);  // 2 -> 1, 4 -> 3, 6 -> 5
    for (const int carrier : {3, 5}) {
        Sound(fixedCarriers, carrier, 99);
        Op(fixedCarriers, carrier)[packed::kModeCoarse] = 1;  // fixed, 1 Hz
        Sound(fixedCarriers, carrier + 1, 85, carrier == 3 ? 1 : 14);
        Op(fixedCarriers, carrier + 1)[packed::kEgRate1 + 1] = 40;
        Op(fixedCarriers, carrier + 1)[packed::kEgLevel1 + 2] = 60;
    }

    // The same with one carrier fixed at 1 Hz alone on its algorithm's only carrier.
    PackedVoice fixedStack = Blank(1);  // 2 -> 1; 6 -> 5 -> 4 -> 3
    Sound(fixedStack, 3, 99);
    Op(fixedStack, 3)[packed::kModeCoarse] = 1;
    Sound(fixedStack, 4, 90, 2);
    Sound(fixedStack, 5, 60, 3);

    // Everything heard in operators 1 and 2, which the DX9 drops: today it plays nothing.
    PackedVoice onlyDropped = Blank(32);
    Sound(onlyDropped, 1, 99);
    Sound(onlyDropped, 2, 90, 2);

    return {{"TwoCarriersFixedAtOneHertz", fixedCarriers},
            {"StackOnACarrierAtOneHertz", fixedStack},
            {"SoundOnlyInOperatorsOneAndTwo", onlyDropped}};
}

class FitNeverSilent : public ::testing::TestWithParam<VoiceCase> {};

TEST_P(FitNeverSilent, SoundsWhereTheOriginalSounds) {
    const PackedVoice& voice = GetParam().voice;
    static const fit::SoundAnalyzer analyzer(fit::kCheckMeasure);
    ASSERT_GT(fit::DistanceToSilence(analyzer.Listen(voice)), 0.0);
    const FitResult result = FitToDx9(voice);
    EXPECT_TRUE(LoadsAsWritten(result.voice));
    EXPECT_FALSE(SilentOnDx9(result.voice));
    const FitResult again = FitToDx9(result.voice);
    EXPECT_EQ(again.voice, result.voice);
}

INSTANTIATE_TEST_SUITE_P(Voices, FitNeverSilent, ::testing::ValuesIn(NeverSilentCases()), CaseName);

// --- A voice the DX9 loads changes only where the fit comes closer by more than the margin ---

// Operators 3-6 as carriers on DX7 algorithm 32, which the DX9 loads, and operator 1, which it
// drops, at `dropped`; the fit gains by bringing operator 1 in where it is loud.
PackedVoice DroppedCarrier(int dropped) {
    PackedVoice v = Blank(32);
    for (int op = 3; op <= 6; ++op)
        Sound(v, op, op == 3 ? 90 : 75, op == 3 ? 1 : op - 2);
    Sound(v, 1, dropped, 1);
    return v;
}

struct MarginCase {
    const char* name;
    PackedVoice voice;
    double margin;
    bool fitted;
};

void PrintTo(const MarginCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<MarginCase> MarginCases() {
    return {
        // Today's sound is the closest the fit finds (loss 0.018).
        {"NothingCloser", DroppedCarrier(70), 0.0, false},
        // The fit gains 0.068 by its measure: more than the default margin, less than 0.1.
        {"GainAboveTheMargin", DroppedCarrier(99), FitOptions{}.noFitMargin, true},
        {"GainBelowTheMargin", DroppedCarrier(99), 0.1, false},
    };
}

class FitMargin : public ::testing::TestWithParam<MarginCase> {};

TEST_P(FitMargin, ReplacesOnlyWhatComesCloserByMore) {
    const MarginCase& c = GetParam();
    ASSERT_TRUE(JudgeForDx9(c.voice).loads);
    FitOptions options;
    options.noFitMargin = c.margin;
    const FitResult result = FitToDx9(c.voice, options);
    if (c.fitted) {
        EXPECT_EQ(result.report.outcome, FitOutcome::Fitted);
        EXPECT_LT(result.report.lossAfter, result.report.lossBefore - c.margin);
        EXPECT_TRUE(LoadsAsWritten(result.voice));
        return;
    }
    EXPECT_EQ(result.report.outcome, FitOutcome::NoCloserFit);
    EXPECT_EQ(result.voice, c.voice);
    EXPECT_EQ(result.report.lossAfter, result.report.lossBefore);
    EXPECT_GT(result.report.lossBefore, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Voices, FitMargin, ::testing::ValuesIn(MarginCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Transpose outside 12-35 moves by octaves into the ratios, or is clamped ---

struct TransposeCase {
    const char* name;
    int transpose;
    int coarse;  // of the one carrier
    int expectedTranspose;
    int expectedCoarse;
    int expectedFine;
    int ratioErrorCents;
    bool clamped;
};

void PrintTo(const TransposeCase& c, std::ostream* os) {
    *os << c.name;
}

const TransposeCase kTransposeCases[] = {
    {"DownHalvesFour", 0, 4, 12, 2, 0, 0, false},
    {"DownOneToHalf", 0, 1, 12, 0, 0, 0, false},
    {"UpDoubles", 40, 1, 28, 2, 0, 0, false},
    // 3 halved has no coarse setting, but 1.50 is exact.
    {"OddHalvedByFine", 5, 3, 17, 1, 50, 0, false},
    // 62 is past every ratio; 31 x 1.99 is the nearest, 9 cents below it.
    {"ThirtyOneDoubledToNearest", 36, 31, 24, 31, 99, 9, false},
    // Two octaves up from 31 is past every ratio.
    {"ThirtyOneClampedDown", 48, 31, 35, 31, 0, 0, true},
};

class FitTranspose : public ::testing::TestWithParam<TransposeCase> {};

TEST_P(FitTranspose, OctavesOrClamp) {
    const TransposeCase& c = GetParam();
    PackedVoice voice = Blank(32);
    Sound(voice, 6, 99, c.coarse);
    voice[packed::kTranspose] = static_cast<std::uint8_t>(c.transpose);
    const FitResult result = FitToDx9(voice);
    ASSERT_TRUE(LoadsAsWritten(result.voice));
    ASSERT_TRUE(result.report.transpose.has_value());
    EXPECT_EQ(result.report.transpose->from, c.transpose);
    EXPECT_EQ(result.report.transpose->to, c.expectedTranspose);
    EXPECT_EQ(result.report.transpose->clamped, c.clamped);
    EXPECT_EQ(result.report.transpose->ratioErrorCents, c.ratioErrorCents);
    EXPECT_EQ(result.voice[packed::kTranspose], c.expectedTranspose);
    int position = 0;
    for (int p = 3; p <= 6; ++p)
        position = OperatorAt(result.report, p) == 6 ? p : position;
    ASSERT_NE(position, 0);
    EXPECT_EQ(Op(result.voice, position)[packed::kModeCoarse] >> 1, c.expectedCoarse);
    EXPECT_EQ(Op(result.voice, position)[packed::kFine], c.expectedFine);
}

INSTANTIATE_TEST_SUITE_P(Cases, FitTranspose, ::testing::ValuesIn(kTransposeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Feedback stays only on the operator that had it, in the DX9's feedback slot ---

std::vector<VoiceCase> FeedbackCases() {
    PackedVoice algorithm18 = FittedCases()[0].voice;
    algorithm18[packed::kTranspose] = 24;

    PackedVoice algorithm4Loop = Blank(4);  // 6 -> 5 -> 4, feedback from 4 into 6
    for (int op = 1; op <= 6; ++op)
        Sound(algorithm4Loop, op, op == 1 || op == 4 ? 99 : 75, op);
    algorithm4Loop[packed::kFeedbackKeySync] = 7;

    PackedVoice algorithm16 = Blank(16);  // feedback on 6, which modulates 5 -> 1
    for (int op = 1; op <= 6; ++op)
        Sound(algorithm16, op, op == 1 ? 99 : 72, op);
    algorithm16[packed::kFeedbackKeySync] = 5;

    return {{"Alg18OnOperator3", algorithm18},
            {"Alg4LoopFrom4", algorithm4Loop},
            {"Alg16OnOperator6", algorithm16}};
}

class FitFeedback : public ::testing::TestWithParam<VoiceCase> {};

TEST_P(FitFeedback, KeptOnlyOnItsSlot) {
    const PackedVoice& voice = GetParam().voice;
    const FitResult result = FitToDx9(voice);
    const sound::Algorithm& original = sound::kAlgorithms[voice[packed::kAlgorithm]];
    const sound::Algorithm& fitted = sound::kAlgorithms[result.voice[packed::kAlgorithm]];
    const bool onTheSlot = OperatorAt(result.report, fitted.feedbackFrom) == original.feedbackFrom;
    const int feedback = voice[packed::kFeedbackKeySync] & 7;
    EXPECT_EQ(result.voice[packed::kFeedbackKeySync] & 7, onTheSlot ? feedback : 0);
    EXPECT_EQ(result.report.feedback.has_value(), !onTheSlot);
}

INSTANTIATE_TEST_SUITE_P(Voices, FitFeedback, ::testing::ValuesIn(FeedbackCases()), CaseName);

// --- The same bytes on every system ---

// The fits of every voice above, records and losses, hashed: the test programs built for
// Linux and for Windows (run under Wine) must both give this value. It changes with the
// method or the engine; update it from a Linux run when either changes on purpose.
TEST(FitDeterminism, EverySystemFitsToTheSameBytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    const auto mix = [&hash](std::uint64_t value) {
        for (int i = 0; i < 8; ++i) {
            hash ^= (value >> (8 * i)) & 0xFF;
            hash *= 0x100000001b3ULL;
        }
    };
    std::vector<VoiceCase> all = FittedCases();
    for (const VoiceCase& c : LevelCases())
        all.push_back(c);
    for (const VoiceCase& c : FeedbackCases())
        all.push_back(c);
    for (const VoiceCase& c : NeverSilentCases())
        all.push_back(c);
    for (const MarginCase& c : MarginCases())
        all.push_back({c.name, c.voice});
    for (const VoiceCase& c : all) {
        const FitResult result = FitToDx9(c.voice);
        for (const std::uint8_t byte : result.voice)
            mix(byte);
        mix(std::bit_cast<std::uint64_t>(result.report.lossBefore));
        mix(std::bit_cast<std::uint64_t>(result.report.lossAfter));
    }
    FitOptions thorough;
    thorough.thorough = true;
    for (const VoiceCase& c : FittedCases()) {
        const FitResult result = FitToDx9(c.voice, thorough);
        for (const std::uint8_t byte : result.voice)
            mix(byte);
        mix(std::bit_cast<std::uint64_t>(result.report.lossAfter));
    }
    EXPECT_EQ(Dx9FingerprintText(hash), "d0be912399a8fd1e");
}

}  // namespace
}  // namespace korvane
