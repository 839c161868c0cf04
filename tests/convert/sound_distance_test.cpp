#include "convert/sound_distance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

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

TEST(SoundAnalyzer, AFullScaleSineReadsNearZeroDbInItsBandAndTheFloorFarFromIt) {
    const SoundAnalyzer analyzer(kLossMeasure);
    // Bin 40 of 2048 at 44.1 kHz.
    const std::vector<float> levels =
        analyzer.Analyze(Sine(40 * 44100.0 / 2048, 32767.0, 44100, 4096));
    ASSERT_EQ(levels.size(), 5u * 80u);
    float loudest = kFloorDb;
    for (int band = 0; band < 80; ++band)
        loudest = std::max(loudest, levels[static_cast<std::size_t>(band)]);
    EXPECT_NEAR(loudest, 0.0, 3.0);
    EXPECT_EQ(levels[79], kFloorDb);
    // 20 dB quieter reads 20 dB lower.
    const std::vector<float> quieter =
        analyzer.Analyze(Sine(40 * 44100.0 / 2048, 3276.7, 44100, 4096));
    float quietest = kFloorDb;
    for (int band = 0; band < 80; ++band)
        quietest = std::max(quietest, quieter[static_cast<std::size_t>(band)]);
    EXPECT_NEAR(loudest - quietest, 20.0, 0.1);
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
