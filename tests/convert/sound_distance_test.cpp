#include "convert/sound_distance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "sound/engine.h"
#include "voice/voice.h"

namespace korvane::fit {
namespace {

TEST(DeterministicMath, Log2AndExp2AgreeWithTheLibraryToTheLastBitsAndInvertEachOther) {
    for (const double x : {1e-300, 0.001, 0.5, 0.7071, 1.0, 1.4142135, 2.0, 3.0, 440.0, 1e300}) {
        EXPECT_NEAR(Log2(x), std::log2(x), 1e-13 * std::max(1.0, std::fabs(std::log2(x)))) << x;
        EXPECT_NEAR(Exp2(Log2(x)) / x, 1.0, 1e-13) << x;
    }
    EXPECT_EQ(Log2(1024.0), 10.0);
    EXPECT_EQ(Exp2(-3.0), 0.125);
}

// A sine of `amplitude` at `hz`, `count` samples long.
std::vector<std::int16_t> Sine(double hz, double amplitude, int sampleRate, std::size_t count) {
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<std::int16_t>(
            std::lround(amplitude * std::sin(2.0 * 3.141592653589793 * hz * i / sampleRate)));
    }
    return samples;
}

// The loss's 0 dB: a sine four times as loud as one carrier at full level.
const double kZeroDb = 4.0 * sound::kFullLevelPeak;

TEST(SoundAnalyzer, AZeroDbSineReadsNearZeroDbInItsBandAndTheFloorFarFromIt) {
    const SoundAnalyzer analyzer(kLossMeasure);
    // Bin 40 of 2048 at 44.1 kHz.
    const std::vector<float> levels =
        analyzer.Analyze(Sine(40 * 44100.0 / 2048, kZeroDb, 44100, 4096));
    ASSERT_EQ(levels.size(), 5u * 80u);
    float loudest = kFloorDb;
    for (int band = 0; band < 80; ++band)
        loudest = std::max(loudest, levels[static_cast<std::size_t>(band)]);
    EXPECT_NEAR(loudest, 0.0, 3.0);
    EXPECT_EQ(levels[79], kFloorDb);
    // 20 dB quieter reads 20 dB lower.
    const std::vector<float> quieter =
        analyzer.Analyze(Sine(40 * 44100.0 / 2048, kZeroDb / 10, 44100, 4096));
    float quietest = kFloorDb;
    for (int band = 0; band < 80; ++band)
        quietest = std::max(quietest, quieter[static_cast<std::size_t>(band)]);
    EXPECT_NEAR(loudest - quietest, 20.0, 0.1);
}

TEST(SoundAnalyzer, AQuietSineKeepsItsLevelAboveTheFloorAndAFaintOneReadsTheFloor) {
    const SoundAnalyzer analyzer(kCheckMeasure);
    // Bin 64 of 1024 at 16 kHz: 1 kHz; 55 dB under 0 dB, and 2 about 74 dB.
    const std::vector<float> quiet =
        analyzer.Analyze(Sine(1000.0, kZeroDb * std::pow(10.0, -55.0 / 20), 16000, 2048));
    ASSERT_EQ(quiet.size(), 3u * 40u);
    for (std::size_t frame = 0; frame < 3; ++frame) {
        const auto first = quiet.begin() + static_cast<std::ptrdiff_t>(frame * 40);
        EXPECT_NEAR(*std::max_element(first, first + 40), -55.0, 3.0) << "frame " << frame;
    }
    for (const float level : analyzer.Analyze(Sine(1000.0, 2.0, 16000, 2048)))
        EXPECT_EQ(level, kFloorDb);
}

// Every operator at ratio `coarse` and the organ envelope, released to silence; the carriers
// at full level, the modulators at `modulation`.
PackedVoice Organ(int dx7Algorithm, int modulation, int coarse) {
    PackedVoice v{};
    for (std::size_t op = 0; op < kOperatorCount; ++op) {
        std::uint8_t* o = v.data() + op * packed::kOperatorBlockSize;
        for (std::size_t i = 0; i < 4; ++i)
            o[packed::kEgRate1 + i] = 99;
        o[packed::kEgLevel1] = o[packed::kEgLevel1 + 1] = o[packed::kEgLevel1 + 2] = 99;
        o[packed::kRateScalingDetune] = 7 << 3;
        o[packed::kOutputLevel] = static_cast<std::uint8_t>(op % 2 == 0 ? modulation : 99);
        o[packed::kModeCoarse] = static_cast<std::uint8_t>(coarse << 1);
    }
    v[packed::kAlgorithm] = static_cast<std::uint8_t>(dx7Algorithm - 1);
    v[packed::kFeedbackKeySync] = 5;
    v[packed::kTranspose] = 24;
    return v;
}

TEST(SoundAnalyzer, ListeningToSeveralRecordsAtOnceHearsEachAsListeningToItAlone) {
    const SoundAnalyzer analyzer(kCheckMeasure);
    // Algorithm 4's feedback runs through three operators, sample by sample.
    const std::vector<PackedVoice> records = {Organ(1, 90, 1), Organ(5, 70, 2), Organ(4, 99, 1),
                                              Organ(32, 0, 3), Organ(1, 90, 1)};
    const std::vector<VoiceSound> together = analyzer.ListenAll(records);
    ASSERT_EQ(together.size(), records.size());
    const SoundMeasure& m = analyzer.Measure();
    for (std::size_t i = 0; i < records.size(); ++i) {
        VoiceSound alone;
        for (const int note : kReferenceNotes) {
            const std::vector<std::int16_t> samples =
                sound::RenderNote(records[i], {note, kReferenceVelocity, m.holdMilliseconds,
                                               m.releaseMilliseconds, m.sampleRate});
            const std::vector<float> levels = analyzer.Analyze(samples);
            alone.samples.insert(alone.samples.end(), samples.begin(), samples.end());
            alone.levels.insert(alone.levels.end(), levels.begin(), levels.end());
        }
        EXPECT_EQ(together[i].samples, alone.samples) << "record " << i;
        EXPECT_EQ(together[i].levels, alone.levels) << "record " << i;
        EXPECT_EQ(analyzer.Listen(records[i]).levels, alone.levels) << "record " << i;
    }
    EXPECT_NE(together[0].levels, together[1].levels);
    EXPECT_TRUE(analyzer.ListenAll({}).empty());
}

// Callers on several threads share the helper threads; each caller's notes must still come
// back whole and in its own order.
TEST(SoundAnalyzer, CallersListeningAtOnceEachHearWhatTheyWouldHearAlone) {
    const SoundAnalyzer analyzer(kCheckMeasure);
    const std::vector<std::vector<PackedVoice>> requests = {
        {Organ(1, 90, 1)}, {Organ(5, 70, 2), Organ(4, 99, 1)}, {Organ(32, 0, 3)}};
    std::vector<std::vector<VoiceSound>> alone;
    for (const std::vector<PackedVoice>& records : requests)
        alone.push_back(analyzer.ListenAll(records));
    std::vector<std::vector<std::vector<VoiceSound>>> heard(requests.size());
    std::vector<std::thread> callers;
    for (std::size_t c = 0; c < requests.size(); ++c) {
        callers.emplace_back([&, c] {
            for (int round = 0; round < 4; ++round)
                heard[c].push_back(analyzer.ListenAll(requests[c]));
        });
    }
    for (std::thread& caller : callers)
        caller.join();
    for (std::size_t c = 0; c < requests.size(); ++c) {
        for (const std::vector<VoiceSound>& sounds : heard[c]) {
            ASSERT_EQ(sounds.size(), alone[c].size()) << "caller " << c;
            for (std::size_t i = 0; i < sounds.size(); ++i) {
                EXPECT_EQ(sounds[i].samples, alone[c][i].samples) << "caller " << c;
                EXPECT_EQ(sounds[i].levels, alone[c][i].levels) << "caller " << c;
            }
        }
    }
}

TEST(SoundLoss, IsZeroForTheSameSoundAndOneForSilence) {
    const SoundAnalyzer analyzer(kCheckMeasure);
    VoiceSound tone;
    tone.levels = analyzer.Analyze(Sine(440.0, 10000.0, 16000, 8000));
    VoiceSound silence;
    silence.levels = analyzer.Analyze(std::vector<std::int16_t>(8000, 0));
    EXPECT_EQ(Loss(tone, tone), 0.0);
    EXPECT_DOUBLE_EQ(Loss(tone, silence), 1.0);
    EXPECT_EQ(Loss(silence, silence), 0.0);
    EXPECT_EQ(Loss(silence, tone), 1.0);
}

}  // namespace
}  // namespace korvane::fit
