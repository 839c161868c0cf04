// The engine against facts about the DX7: pitch, the level and envelope tables, the
// algorithms' carriers and links, feedback, LFO, velocity and keyboard scaling, and that
// any record renders safely.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "sound/algorithms.h"
#include "sound/engine.h"
#include "voice/voice.h"

namespace korvane::sound {
namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

std::uint8_t* Op(PackedVoice& voice, int n) {
    return voice.data() + (6 - n) * packed::kOperatorBlockSize;
}

// A plain voice: every operator at ratio 1.00, rates 99, levels 99 99 99 0, output level 0,
// algorithm 32, no LFO, pitch envelope flat.
PackedVoice PlainVoice() {
    PackedVoice voice{};
    for (int n = 1; n <= 6; ++n) {
        std::uint8_t* op = Op(voice, n);
        for (int i = 0; i < 4; ++i)
            op[packed::kEgRate1 + i] = 99;
        op[packed::kEgLevel1] = op[packed::kEgLevel1 + 1] = op[packed::kEgLevel1 + 2] = 99;
        op[packed::kBreakPoint] = 39;
        op[packed::kRateScalingDetune] = 7 << 3;
        op[packed::kModeCoarse] = 1 << 1;
    }
    for (int i = 0; i < 4; ++i) {
        voice[packed::kPitchEgRate1 + i] = 99;
        voice[packed::kPitchEgLevel1 + i] = 50;
    }
    voice[packed::kAlgorithm] = 31;
    voice[packed::kTranspose] = 24;
    return voice;
}

// The plain voice with operator 1 alone sounding at `level`.
PackedVoice Carrier(int level = 99) {
    PackedVoice voice = PlainVoice();
    Op(voice, 1)[packed::kOutputLevel] = static_cast<std::uint8_t>(level);
    return voice;
}

std::vector<std::int16_t> Render(const PackedVoice& voice, int note = 69, int holdMs = 1000,
                                 int releaseMs = 0, int velocity = 100, int rate = kRate) {
    return RenderNote(voice, {note, velocity, holdMs, releaseMs, rate});
}

// Frequency from upward zero crossings, interpolated, over [from, to).
double Frequency(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to, int rate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double t = (i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings < 2 ? 0 : (crossings - 1) * rate / (last - first);
}

double Rms(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
}

double Db(double ratio) {
    return 20 * std::log10(ratio);
}

struct PitchCase {
    const char* name;
    int note;
    int coarse;  // with bit 5 (32) for fixed frequency
    int fine;
    int transpose;
    int rate;
    double hz;
};

void PrintTo(const PitchCase& c, std::ostream* os) {
    *os << c.name;
}

class Pitch : public testing::TestWithParam<PitchCase> {};

TEST_P(Pitch, ALoneCarrierSoundsAtItsFrequencyWithinOneCent) {
    const PitchCase& c = GetParam();
    PackedVoice voice = Carrier();
    const bool fixed = (c.coarse & 32) != 0;
    Op(voice, 1)[packed::kModeCoarse] = static_cast<std::uint8_t>(((c.coarse & 31) << 1) | fixed);
    Op(voice, 1)[packed::kFine] = static_cast<std::uint8_t>(c.fine);
    voice[packed::kTranspose] = static_cast<std::uint8_t>(c.transpose);
    const auto samples = Render(voice, c.note, 1000, 0, 100, c.rate);
    const double hz = Frequency(samples, samples.size() / 10, samples.size(), c.rate);
    EXPECT_NEAR(1200 * std::log2(hz / c.hz), 0.0, 1.0) << hz << " Hz";
}

const double kA4 = 440.0;
INSTANTIATE_TEST_SUITE_P(
    Engine, Pitch,
    testing::Values(PitchCase{"A4", 69, 1, 0, 24, kRate, kA4},
                    PitchCase{"C3", 60, 1, 0, 24, kRate, kA4* std::pow(2, -9 / 12.0)},
                    PitchCase{"C1", 36, 1, 0, 24, kRate, kA4* std::pow(2, -33 / 12.0)},
                    PitchCase{"C7", 108, 1, 0, 24, kRate, kA4* std::pow(2, 39 / 12.0)},
                    PitchCase{"Ratio0_50", 69, 0, 0, 24, kRate, kA4 / 2},
                    PitchCase{"Ratio3_00", 69, 3, 0, 24, kRate, kA4 * 3},
                    PitchCase{"Ratio1_41", 69, 1, 41, 24, kRate, kA4 * 1.41},
                    PitchCase{"TransposeUpOctave", 69, 1, 0, 36, kRate, kA4 * 2},
                    PitchCase{"TransposeDown2Octaves", 69, 1, 0, 0, kRate, kA4 / 4},
                    PitchCase{"At48kHz", 69, 1, 0, 24, 48000, kA4},
                    PitchCase{"Fixed100Hz", 69, 32 | 2, 0, 24, kRate, 100},
                    // A fixed fine step is 136/4096 octave (a factor of 1.0233).
                    PitchCase{"Fixed3161HzAnyKey", 40, 32 | 3, 50, 24, kRate,
                              1000 * std::pow(2.0, 136 * 50 / 4096.0)},
                    PitchCase{"Fixed1HzTimes10", 69, 32 | 4, 99, 0, kRate,
                              std::pow(2.0, 136 * 99 / 4096.0)}),
    [](const testing::TestParamInfo<PitchCase>& info) { return info.param.name; });

TEST(Engine, OutputLevelZeroIsSilentAndTheLevelTableStepsBy0_75Db) {
    const auto silent = Render(Carrier(0));
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](std::int16_t s) { return s == 0; }));
    // Output levels map to the chip's 0.75 dB steps: 20-99 one step each, below 20 by table.
    struct Step {
        int high, low;
        double db;
    };
    // (Levels far below that drop under the 16-bit output's last bit as carriers.)
    const double kStep = 0.7526;  // 32 steps of 1/256 octave
    for (const Step& step : {Step{99, 98, kStep}, Step{99, 89, 10 * kStep},
                             Step{70, 50, 20 * kStep}, Step{55, 45, 10 * kStep}}) {
        const auto a = Render(Carrier(step.high));
        const auto b = Render(Carrier(step.low));
        EXPECT_NEAR(Db(Rms(a, 4410, a.size()) / Rms(b, 4410, b.size())), step.db, 0.05)
            << step.high << " against " << step.low;
    }
    // Full level peaks at 5/64 of full scale, so that six carriers at full level struck
    // hard still fit.
    EXPECT_NEAR(Db(Rms(Render(Carrier()), 4410, 44100) * std::sqrt(2.0) / 32768), -22.1, 0.2);
}

TEST(Engine, PitchEnvelopeHoldsAtLevel3AndReleasesToLevel4) {
    // Levels 1-3 at 74 (9 semitones up), level 4 at 50 (the key's pitch); the carrier's own
    // envelope holds through the release.
    PackedVoice voice = Carrier();
    Op(voice, 1)[packed::kEgLevel1 + 3] = 99;
    for (int i = 0; i < 3; ++i)
        voice[packed::kPitchEgLevel1 + i] = 74;
    const auto s = Render(voice, 69, 500, 500);
    EXPECT_NEAR(1200 * std::log2(Frequency(s, 11025, 22050, kRate) / kA4), 900.0, 2.0);
    EXPECT_NEAR(1200 * std::log2(Frequency(s, 33075, 44100, kRate) / kA4), 0.0, 2.0);
}

TEST(Engine, ReleaseSettlesAtLevel4) {
    // Held at level 99, released to level 70: it ends where a note held at 70 sits.
    PackedVoice released = Carrier();
    Op(released, 1)[packed::kEgLevel1 + 3] = 70;
    Op(released, 1)[packed::kEgRate1 + 3] = 60;
    PackedVoice held = Carrier();
    for (int i = 0; i < 3; ++i)
        Op(held, 1)[packed::kEgLevel1 + i] = 70;
    Op(held, 1)[packed::kEgLevel1 + 3] = 70;
    const auto a = Render(released, 69, 500, 2000);
    const auto b = Render(held, 69, 2500);
    EXPECT_GT(Rms(a, 4410, 22050), 2 * Rms(b, 4410, 22050));  // louder while held
    EXPECT_NEAR(Db(Rms(a, a.size() - 4410, a.size()) / Rms(b, b.size() - 4410, b.size())), 0.0,
                0.1);
    // Released to level 0 it falls silent.
    const auto c = Render(Carrier(), 69, 200, 1000);
    EXPECT_EQ(Rms(c, c.size() - 4410, c.size()), 0.0);
}

// The carriers of each algorithm, as the DX7's panel draws them.
constexpr const char* kCarriers[kAlgorithmCount] = {
    "13",   "13",    "14",    "14",  "135", "135", "13",   "13",   "13",    "14",    "14",
    "13",   "13",    "13",    "13",  "1",   "1",   "1",    "145",  "124",   "1245",  "1345",
    "1245", "12345", "12345", "124", "124", "136", "1235", "1236", "12345", "123456"};

TEST(Engine, EachAlgorithmSoundsExactlyItsCarriers) {
    for (int algorithm = 0; algorithm < kAlgorithmCount; ++algorithm) {
        for (int n = 1; n <= 6; ++n) {
            PackedVoice voice = PlainVoice();
            voice[packed::kAlgorithm] = static_cast<std::uint8_t>(algorithm);
            Op(voice, n)[packed::kOutputLevel] = 99;
            const auto samples = Render(voice, 69, 100);
            const bool carrier =
                std::string(kCarriers[algorithm]).find(char('0' + n)) != std::string::npos;
            EXPECT_EQ(Rms(samples, 0, samples.size()) > 100, carrier)
                << "algorithm " << algorithm + 1 << ", operator " << n;
        }
    }
}

TEST(Engine, EachModulatorChangesTheCarrierItFeeds) {
    for (int algorithm = 0; algorithm < kAlgorithmCount; ++algorithm) {
        const Algorithm& graph = kAlgorithms[static_cast<std::size_t>(algorithm)];
        for (int target = 1; target <= 6; ++target) {
            if (!(graph.carriers & (1 << (target - 1))))
                continue;
            for (int modulator = 1; modulator <= 6; ++modulator) {
                PackedVoice voice = PlainVoice();
                voice[packed::kAlgorithm] = static_cast<std::uint8_t>(algorithm);
                Op(voice, target)[packed::kOutputLevel] = 99;
                const auto alone = Render(voice, 69, 50);
                if (modulator == target)
                    continue;
                Op(voice, modulator)[packed::kOutputLevel] = 80;
                const bool feeds =
                    (graph.modulators[static_cast<std::size_t>(target - 1)] >> (modulator - 1)) & 1;
                const bool sounds = (graph.carriers >> (modulator - 1)) & 1;
                if (sounds)
                    continue;  // its own sound would change the output anyway
                EXPECT_EQ(Render(voice, 69, 50) != alone, feeds)
                    << "algorithm " << algorithm + 1 << ": " << modulator << " -> " << target;
            }
        }
    }
}

// The energy of harmonics 2-20 against the fundamental, in dB.
double Harmonics(const std::vector<std::int16_t>& s, double hz) {
    auto power = [&](double f) {
        double re = 0, im = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double w = 0.5 - 0.5 * std::cos(2 * kPi * i / s.size());
            re += w * s[i] * std::cos(2 * kPi * f * i / kRate);
            im += w * s[i] * std::sin(2 * kPi * f * i / kRate);
        }
        return re * re + im * im;
    };
    double upper = 0;
    for (int h = 2; h <= 20; ++h)
        upper += power(hz * h);
    return 10 * std::log10(upper / power(hz));
}

TEST(Engine, FeedbackAddsHarmonics) {
    std::vector<double> harmonics;
    for (int feedback = 0; feedback <= 7; ++feedback) {
        PackedVoice voice = PlainVoice();
        Op(voice, 6)[packed::kOutputLevel] = 99;  // algorithm 32 feeds operator 6 back
        voice[packed::kFeedbackKeySync] = static_cast<std::uint8_t>(feedback);
        const auto s = Render(voice, 69, 300);
        harmonics.push_back(Harmonics({s.begin() + 4410, s.end()}, 440));
    }
    EXPECT_LT(harmonics[0], -60);
    EXPECT_GT(harmonics[7], -12);
    // At 7 a full-level operator breaks into noise, spreading its energy past the 20th
    // harmonic, as the DX7's does.
    for (int feedback = 1; feedback <= 6; ++feedback)
        EXPECT_GT(harmonics[feedback], harmonics[feedback - 1]) << feedback;
    // Algorithm 4 closes its loop from operator 4 back to 6: feedback changes its sound.
    PackedVoice loop = PlainVoice();
    loop[packed::kAlgorithm] = 3;
    Op(loop, 4)[packed::kOutputLevel] = 99;
    Op(loop, 5)[packed::kOutputLevel] = 70;
    Op(loop, 6)[packed::kOutputLevel] = 70;
    const auto open = Render(loop, 69, 100);
    loop[packed::kFeedbackKeySync] = 7;
    EXPECT_NE(Render(loop, 69, 100), open);
}

TEST(Engine, VelocityAndKeyboardScalingMoveTheLevelTheRightWay) {
    auto level = [](const PackedVoice& voice, int note, int velocity) {
        const auto s = Render(voice, note, 300, 0, velocity);
        return Db(Rms(s, 4410, s.size()));
    };
    PackedVoice sensitive = Carrier();
    Op(sensitive, 1)[packed::kAmsVelocity] = 7 << 2;
    EXPECT_GT(level(sensitive, 60, 127), level(sensitive, 60, 100));
    EXPECT_GT(level(sensitive, 60, 100) - 10, level(sensitive, 60, 40));
    const PackedVoice deaf = Carrier();
    EXPECT_NEAR(level(deaf, 60, 127), level(deaf, 60, 20), 0.01);

    // Break point C3 (39); curves: 0 -LIN, 1 -EXP, 2 +EXP, 3 +LIN.
    struct Case {
        const char* name;
        bool right;
        int curve;
        double sign;
    };
    for (const Case c : {Case{"right -LIN", true, 0, -1}, Case{"right -EXP", true, 1, -1},
                         Case{"left +EXP", false, 2, 1}, Case{"left +LIN", false, 3, 1},
                         Case{"left -LIN", false, 0, -1}}) {
        PackedVoice voice = Carrier(80);
        std::uint8_t* op = Op(voice, 1);
        op[c.right ? packed::kLeftDepth + 1 : packed::kLeftDepth] = 60;
        op[packed::kCurves] = static_cast<std::uint8_t>(c.right ? c.curve << 2 : c.curve);
        const int away = c.right ? 84 : 36;
        const double change = level(voice, away, 100) - level(Carrier(80), away, 100);
        EXPECT_GT(change * c.sign, 3.0) << c.name;
        EXPECT_NEAR(level(voice, 60, 100), level(Carrier(80), 60, 100), 0.01) << c.name;
    }
}

TEST(Engine, RendersInPiecesExactlyAsWhole) {
    PackedVoice voice = PlainVoice();
    voice[packed::kAlgorithm] = 4;  // a loop through several operators
    voice[packed::kFeedbackKeySync] = 6;
    voice[packed::kLfoSpeed] = 40;
    voice[packed::kLfoPitchDepth] = 20;
    voice[packed::kLfoSyncWavePms] = (5 << 4) | (5 << 1);  // sample and hold
    for (int n = 1; n <= 6; ++n)
        Op(voice, n)[packed::kOutputLevel] = static_cast<std::uint8_t>(60 + 6 * n);
    const auto whole = RenderNote(voice, {60, 100, 300, 200, kRate});
    NoteRenderer renderer(voice, 60, 100, kRate);
    std::vector<std::int16_t> pieces(whole.size());
    const std::size_t hold = kRate * 300 / 1000;
    std::size_t at = 0;
    for (std::size_t piece = 1; at < pieces.size(); piece = piece * 3 % 1000 + 7) {
        std::size_t n = std::min(piece, pieces.size() - at);
        if (at < hold)
            n = std::min(n, hold - at);
        renderer.Render(pieces.data() + at, n);
        at += n;
        if (at == hold)
            renderer.ReleaseKey();
    }
    EXPECT_EQ(pieces, whole);
}

TEST(Engine, AnyRecordRendersWithinRangeAndEnds) {
    // Bytes far outside their fields: 8-bit data, an algorithm byte of 127, levels of 255.
    std::uint32_t seed = 12345;
    for (int round = 0; round < 40; ++round) {
        PackedVoice voice;
        for (auto& byte : voice) {
            seed = seed * 1103515245u + 12345u;
            byte = round == 0 ? 0xFF : static_cast<std::uint8_t>(seed >> 16);
        }
        const auto samples = RenderNote(voice, {round * 3, round * 3 + 1, 100, 50, kRate});
        EXPECT_EQ(samples.size(), std::size_t(kRate * 150 / 1000));
    }
    // Out-of-range requests are held to their ranges.
    EXPECT_EQ(RenderNote(Carrier(), {300, 500, 10, 10, 1}).size(), std::size_t(160));
}

// The samples of records of every algorithm with the other bytes at random, as a DX7 and as a
// DX9 play them, hashed. The engine is integer arithmetic: every system, and any faster way
// of computing the same thing, must give this value; it changes only with what is played.
TEST(Engine, RendersTheSameSamplesOnEverySystem) {
    std::uint32_t seed = 2026;
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    int audible = 0;
    for (int algorithm = 0; algorithm < 32; ++algorithm) {
        PackedVoice voice;
        for (auto& byte : voice) {
            seed = seed * 1103515245u + 12345u;
            byte = static_cast<std::uint8_t>((seed >> 16) & 0x7F);
        }
        voice[packed::kAlgorithm] = static_cast<std::uint8_t>(algorithm);
        voice[packed::kTranspose] = 24;
        for (const Playback playback : {Playback::Original, Playback::AsDx9}) {
            const auto samples = RenderNote(VoiceToRender(voice, playback),
                                            {36 + algorithm * 2, 100, 300, 200, 16000});
            audible += std::any_of(samples.begin(), samples.end(),
                                   [](std::int16_t sample) { return sample != 0; });
            for (const std::int16_t sample : samples) {
                const auto bits = static_cast<std::uint16_t>(sample);
                hash = (hash ^ (bits & 0xFF)) * 0x100000001b3ULL;
                hash = (hash ^ (bits >> 8)) * 0x100000001b3ULL;
            }
        }
    }
    EXPECT_GT(audible, 32);
    EXPECT_EQ(hash, 0x8631bd86ec85fefdULL) << std::hex << hash;
}

TEST(Engine, AsTheDx9PlaysItDropsOperatorsOneAndTwo) {
    PackedVoice voice = PlainVoice();  // algorithm 32: all six carriers
    Op(voice, 1)[packed::kOutputLevel] = 99;
    EXPECT_GT(Rms(Render(VoiceToRender(voice, Playback::Original)), 0, 4410), 1000);
    EXPECT_EQ(Rms(Render(VoiceToRender(voice, Playback::AsDx9)), 0, 4410), 0.0);
    Op(voice, 3)[packed::kOutputLevel] = 99;
    EXPECT_GT(Rms(Render(VoiceToRender(voice, Playback::AsDx9)), 0, 4410), 1000);
}

}  // namespace
}  // namespace korvane::sound
