// The engine's modulation, pitch envelope, envelope timing and detune measured on renders of
// one-operator voices, against what the DX7's firmware computes (its LFO, delay, depths and
// pitch envelope stepped at its control tick of 372.3 Hz), the envelope chip's timing as
// measured on a DX7, and the chip's detune, at 44.1 and 48 kHz. Each row prints what it
// measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "sound/engine.h"
#include "voice/voice.h"

namespace korvane::sound {
namespace {

std::uint8_t* Op1(PackedVoice& voice) {
    return voice.data() + 5 * packed::kOperatorBlockSize;
}

// Operator 1 alone at output level 99 (algorithm 32), its envelope at once to 99, the pitch
// envelope flat, the LFO key-synced; `coarse` its frequency ratio.
PackedVoice OneCarrier(int coarse = 1) {
    PackedVoice voice{};
    for (int n = 0; n < 6; ++n) {
        std::uint8_t* op = voice.data() + n * packed::kOperatorBlockSize;
        for (int i = 0; i < 4; ++i)
            op[packed::kEgRate1 + i] = 99;
        op[packed::kEgLevel1] = op[packed::kEgLevel1 + 1] = op[packed::kEgLevel1 + 2] = 99;
        op[packed::kBreakPoint] = 39;
        op[packed::kRateScalingDetune] = 7 << 3;
        op[packed::kModeCoarse] = 1 << 1;
    }
    Op1(voice)[packed::kOutputLevel] = 99;
    Op1(voice)[packed::kModeCoarse] = static_cast<std::uint8_t>(coarse << 1);
    for (int i = 0; i < 4; ++i) {
        voice[packed::kPitchEgRate1 + i] = 99;
        voice[packed::kPitchEgLevel1 + i] = 50;
    }
    voice[packed::kAlgorithm] = 31;
    voice[packed::kTranspose] = 24;
    voice[packed::kLfoSyncWavePms] = 1;
    return voice;
}

enum Wave { kTriangle = 0, kSquare = 3 };

// The carrier at ratio 8 (3520 Hz at note 69), amplitude-modulated at sensitivity 3.
PackedVoice AmVoice(int depth, int speed, int delay, Wave wave) {
    PackedVoice voice = OneCarrier(8);
    Op1(voice)[packed::kAmsVelocity] = 3;
    voice[packed::kLfoAmpDepth] = static_cast<std::uint8_t>(depth);
    voice[packed::kLfoSpeed] = static_cast<std::uint8_t>(speed);
    voice[packed::kLfoDelay] = static_cast<std::uint8_t>(delay);
    voice[packed::kLfoSyncWavePms] = static_cast<std::uint8_t>(1 | (wave << 1));
    return voice;
}

std::vector<std::int16_t> Render(const PackedVoice& voice, double seconds, int rate,
                                 int note = 69) {
    return RenderNote(voice, {note, 100, static_cast<int>(seconds * 1000), 0, rate});
}

// RMS of successive windows of seven cycles of a 3520 Hz carrier.
struct Envelope {
    std::vector<double> rms;
    double seconds;  // one window
};
Envelope AmplitudeOf(const std::vector<std::int16_t>& s, int rate) {
    const auto window = static_cast<std::size_t>(std::lround(7.0 * rate / 3520));
    Envelope e{{}, double(window) / rate};
    for (std::size_t i = 0; i + window <= s.size(); i += window) {
        double sum = 0;
        for (std::size_t k = i; k < i + window; ++k)
            sum += double(s[k]) * s[k];
        e.rms.push_back(std::sqrt(sum / double(window)));
    }
    return e;
}

// Frequency from upward zero crossings, interpolated, over [from, to) seconds.
double FrequencyAt(const std::vector<std::int16_t>& s, double from, double to, int rate) {
    double first = -1, last = -1;
    int crossings = 0;
    const auto end = std::min(s.size(), static_cast<std::size_t>(to * rate));
    for (auto i = static_cast<std::size_t>(from * rate) + 1; i < end; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double t = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings < 2 ? 0 : (crossings - 1) * rate / (last - first);
}

double Cents(double hz, double reference) {
    return 1200 * std::log2(hz / reference);
}

// LFO frequency: a square wave's rising edges in the amplitude, first to last.
double LfoHz(int speed, int rate) {
    const double seconds = speed < 40 ? 6 : 3;
    const Envelope e = AmplitudeOf(Render(AmVoice(99, speed, 0, kSquare), seconds, rate), rate);
    const auto [low, high] = std::minmax_element(e.rms.begin() + 10, e.rms.end());
    const double middle = std::sqrt(*low * *high);
    double first = -1, last = -1;
    int edges = 0;
    for (std::size_t i = 11; i < e.rms.size(); ++i) {
        if (e.rms[i - 1] < middle && e.rms[i] >= middle) {
            last = double(i) * e.seconds;
            if (first < 0)
                first = last;
            ++edges;
        }
    }
    return edges < 2 ? 0 : (edges - 1) / (last - first);
}

// The LFO's depth over time after a delay: 1 - lowest/highest amplitude over the last LFO
// period (a square wave at speed 80, 25.75 Hz). It grows linearly with the fade; returns
// the times it passes 2 % and 98 % of its final depth.
std::pair<double, double> DelayTimes(int delay, int rate) {
    const Envelope e =
        AmplitudeOf(Render(AmVoice(99, 80, delay, kSquare), delay > 80 ? 4.5 : 2.0, rate), rate);
    const auto period = static_cast<std::size_t>(std::ceil(1 / (25.75 * e.seconds)));
    std::vector<double> depth(e.rms.size(), 0.0);
    for (std::size_t i = period; i < e.rms.size(); ++i) {
        const auto [low, high] =
            std::minmax_element(e.rms.begin() + static_cast<std::ptrdiff_t>(i - period),
                                e.rms.begin() + static_cast<std::ptrdiff_t>(i + 1));
        depth[i] = 1 - *low / *high;
    }
    const double full = depth.back();
    // The attack's first windows are skipped: no delay tested fades in before 0.2 s.
    const auto settled = depth.begin() + static_cast<std::ptrdiff_t>(0.2 / e.seconds);
    const auto when = [&](double share) {
        const auto at =
            std::find_if(settled, depth.end(), [&](double d) { return d > share * full; });
        // The depth shows over the period before it: its middle is the time.
        return (double(at - depth.begin()) - double(period) / 2) * e.seconds;
    };
    return {when(0.02), when(0.98)};
}

// The swing of a triangle LFO's amplitude modulation, highest over lowest level, in dB.
double AmSwingDb(int depth, int rate) {
    const Envelope e = AmplitudeOf(Render(AmVoice(depth, 35, 0, kTriangle), 1.5, rate), rate);
    const auto [low, high] = std::minmax_element(e.rms.begin() + 20, e.rms.end());
    return 20 * std::log10(*high / *low);
}

// The pitch envelope's speed, semitones a second, rising from level 50 towards 99 at `rate`.
double PitchEgSpeed(int egRate, double expected, int rate) {
    PackedVoice voice = OneCarrier();
    voice[packed::kPitchEgRate1] = static_cast<std::uint8_t>(egRate);
    voice[packed::kPitchEgLevel1] = 99;
    const double span = std::min(2.0, 30 / expected);
    const auto s = Render(voice, 0.2 + span, rate);
    const double start = FrequencyAt(s, 0.05, 0.1, rate);
    const double end = FrequencyAt(s, 0.05 + span, 0.1 + span, rate);
    return Cents(end, start) / 100 / span;
}

// Seconds from key-on to within 0.26 dB of full level, at envelope rate `egRate`.
double AttackSeconds(int egRate, double expected, int rate) {
    PackedVoice voice = OneCarrier(8);
    Op1(voice)[packed::kEgRate1] = static_cast<std::uint8_t>(egRate);
    const Envelope e = AmplitudeOf(Render(voice, 1.5 * expected + 0.2, rate), rate);
    const double full = e.rms.back();
    const auto at =
        std::find_if(e.rms.begin(), e.rms.end(), [&](double r) { return r >= 0.97 * full; });
    return double(at - e.rms.begin()) * e.seconds;
}

// Seconds for the level to fall by 60 dB from full, at envelope rate `egRate`.
double DecaySeconds(int egRate, double expected, int rate) {
    PackedVoice voice = OneCarrier(8);
    Op1(voice)[packed::kEgLevel1 + 1] = Op1(voice)[packed::kEgLevel1 + 2] = 0;
    Op1(voice)[packed::kEgRate1 + 1] = static_cast<std::uint8_t>(egRate);
    const Envelope e = AmplitudeOf(Render(voice, 1.3 * expected + 0.1, rate), rate);
    const auto top = std::max_element(e.rms.begin(), e.rms.end());
    const auto fallen = std::find_if(top, e.rms.end(), [&](double r) { return r <= *top / 1000; });
    return double(fallen - top) * e.seconds;
}

// Cents between detune 7 + `steps` and no detune at `note`.
double DetuneCents(int steps, int note, int rate) {
    PackedVoice voice = OneCarrier();
    const auto plain = Render(voice, 1.0, rate, note);
    Op1(voice)[packed::kRateScalingDetune] = static_cast<std::uint8_t>((7 + steps) << 3);
    const auto detuned = Render(voice, 1.0, rate, note);
    return Cents(FrequencyAt(detuned, 0.1, 1.0, rate), FrequencyAt(plain, 0.1, 1.0, rate));
}

// Peak pitch offset of a square LFO at PMD 99 and sensitivity `pms`, in cents: up, then down.
std::pair<double, double> PitchModCents(int pms, int rate) {
    PackedVoice voice = OneCarrier();
    voice[packed::kLfoPitchDepth] = 99;
    voice[packed::kLfoSpeed] = 10;  // 1.56 Hz
    voice[packed::kLfoSyncWavePms] = static_cast<std::uint8_t>(1 | (kSquare << 1) | (pms << 4));
    const auto s = Render(voice, 0.7, rate);
    // Key sync: the low half first (0-0.32 s), then the high one.
    return {Cents(FrequencyAt(s, 0.4, 0.6, rate), 440),
            Cents(FrequencyAt(s, 0.05, 0.3, rate), 440)};
}

struct Figure {
    const char* name;
    double (*measure)(int rate);
    double expected;
    double tolerance;  // relative
};

void PrintTo(const Figure& f, std::ostream* os) {
    *os << f.name;
}

// Firmware figures at its tick of 372.3 Hz; envelope times from the chip's measured timing
// (0.2819 dB/s at chip rate 0, doubling every 4 rates; attacks by the same steps slowed by
// their curve); detune as the chip scales it at note 60.
const Figure kFigures[] = {
    {"LfoSpeed10", [](int r) { return LfoHz(10, r); }, 1.562, 0.03},
    {"LfoSpeed35", [](int r) { return LfoHz(35, r); }, 5.624, 0.03},
    {"LfoSpeed50", [](int r) { return LfoHz(50, r); }, 7.999, 0.03},
    {"LfoSpeed60", [](int r) { return LfoHz(60, r); }, 9.623, 0.03},
    {"LfoSpeed70", [](int r) { return LfoHz(70, r); }, 16.36, 0.03},
    {"LfoDelay60Onset", [](int r) { return DelayTimes(60, r).first; }, 0.481, 0.10},
    {"LfoDelay60Full", [](int r) { return DelayTimes(60, r).second; }, 1.163, 0.10},
    {"LfoDelay99Onset", [](int r) { return DelayTimes(99, r).first; }, 2.750, 0.10},
    {"LfoDelay99Full", [](int r) { return DelayTimes(99, r).second; }, 3.433, 0.10},
    // 0.188 dB a register step at sensitivity 3; the allowed ranges are those the measured
    // models give around it (4.5-8.5 dB at depth 50, 1-3 dB at depth 20).
    {"AmSwingDepth99", [](int r) { return AmSwingDb(99, r); }, 42.1, 0.10},
    {"AmSwingDepth50", [](int r) { return AmSwingDb(50, r); }, 6.5, 0.30},
    {"AmSwingDepth20", [](int r) { return AmSwingDb(20, r); }, 2.0, 0.50},
    {"PitchModPms7Up", [](int r) { return PitchModCents(7, r).first; }, 1172.0, 0.03},
    {"PitchModPms7Down", [](int r) { return PitchModCents(7, r).second; }, -1181.3, 0.03},
    {"PitchModPms3Up", [](int r) { return PitchModCents(3, r).first; }, 148.8, 0.03},
    {"PitchEgRate0", [](int r) { return PitchEgSpeed(0, 0.545, r); }, 0.545, 0.03},
    {"PitchEgRate14", [](int r) { return PitchEgSpeed(14, 4.91, r); }, 4.908, 0.03},
    {"PitchEgRate25", [](int r) { return PitchEgSpeed(25, 7.64, r); }, 7.634, 0.03},
    {"PitchEgRate50", [](int r) { return PitchEgSpeed(50, 22.4, r); }, 22.36, 0.03},
    {"PitchEgRate70", [](int r) { return PitchEgSpeed(70, 43.1, r); }, 43.08, 0.03},
    {"PitchEgRate99", [](int r) { return PitchEgSpeed(99, 139, r); }, 139.0, 0.03},
    {"AttackRate50", [](int r) { return AttackSeconds(50, 0.153, r); }, 0.153, 0.05},
    {"AttackRate20", [](int r) { return AttackSeconds(20, 4.90, r); }, 4.90, 0.05},
    {"AttackRate49", [](int r) { return AttackSeconds(49, 0.175, r); }, 0.175, 0.05},
    {"AttackRate72", [](int r) { return AttackSeconds(72, 0.0128, r); }, 0.0128, 0.15},
    {"DecayRate24Fall60Db", [](int r) { return DecaySeconds(24, 15.20, r); }, 15.20, 0.05},
    {"DecayRate50Fall60Db", [](int r) { return DecaySeconds(50, 0.831, r); }, 0.831, 0.05},
    {"DecayRate71Fall60Db", [](int r) { return DecaySeconds(71, 0.0831, r); }, 0.0831, 0.10},
    {"DetunePlus7Note60", [](int r) { return DetuneCents(7, 60, r); }, 8.4, 0.03},
    {"DetuneMinus7Note84", [](int r) { return DetuneCents(-7, 84, r); }, -4.7, 0.05},
};

class FirmwareFigure : public testing::TestWithParam<std::tuple<Figure, int>> {};

TEST_P(FirmwareFigure, RendersWithinItsTolerance) {
    const auto& [figure, rate] = GetParam();
    const double measured = figure.measure(rate);
    std::printf("%-22s %6d Hz: measured %9.4g, expected %9.4g\n", figure.name, rate, measured,
                figure.expected);
    EXPECT_NEAR(measured / figure.expected, 1.0, figure.tolerance) << measured;
}

INSTANTIATE_TEST_SUITE_P(Engine, FirmwareFigure,
                         testing::Combine(testing::ValuesIn(kFigures),
                                          testing::Values(44100, 48000)),
                         [](const testing::TestParamInfo<std::tuple<Figure, int>>& info) {
                             return std::string(std::get<0>(info.param).name) + "At" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace korvane::sound
