#include "sound/engine.h"

#include <algorithm>
#include <array>

#include "sound/algorithms.h"
#include "sound/tables.h"
#include "voice/dx9.h"
#include "voice/parameters.h"

namespace korvane::sound {

namespace {

// Levels are kept as the chip keeps them: on a log scale in 1/256 of an octave (about
// 0.0235 dB a step; 4096 steps span 96 dB). An operator at envelope level 99 and output
// level 99 sits at kFullLevel, where its output swings by two whole cycles of phase when it
// modulates another operator (a modulation index of 4 pi).
constexpr int kLevelStep = 1 << 16;  // envelope levels carry 16 fraction bits
constexpr int kFullLevel = 3840;
// An attack starts no lower than this (about 50 dB below full): the chip jumps there.
constexpr int kAttackJump = 1716;
// The attack approaches this level, slowing as it nears it: 17 octaves on the log scale.
constexpr std::int32_t kAttackCeiling = 17 << 24;
// A level below this is silence; an envelope never goes lower.
constexpr int kLowestLevel = 16;
// Envelope targets are output level plus envelope level less this offset, both on the
// chip's 0-127 scale times 32.
constexpr int kLevelOffset = 4256;

// Envelope and LFO speeds are defined at this rate and scaled to the one rendered.
constexpr int kReferenceRate = 44100;
// Pitch (LFO, pitch envelope) is updated once per block of this many samples, as the chip
// updates it at a control rate below the sample rate.
constexpr int kControlBlock = 32;

// log2 frequencies with 16 fraction bits.
constexpr std::int32_t kLog2Of440Hz = 575495;
constexpr std::int32_t kLog2Of10 = 217706;
constexpr std::int32_t kOctave = 1 << 16;

// Output level and envelope levels (0-99) on the chip's 0-127 scale of 0.75 dB steps.
constexpr std::array<std::uint8_t, 20> kLowLevels = {0,  5,  9,  13, 17, 20, 23, 25, 27, 29,
                                                     31, 33, 35, 37, 39, 41, 42, 43, 45, 46};
int ScaledLevel(int level) {
    return level >= 20 ? 28 + level : kLowLevels[static_cast<std::size_t>(level)];
}

// The exponential keyboard level scaling curves, by groups of three keys from the break
// point.
constexpr std::array<std::uint8_t, 33> kExponentialScaling = {
    0,  1,  2,  3,  4,  5,  6,   7,   8,   9,   11,  14,  16,  19,  23,  27, 33,
    39, 47, 56, 66, 80, 94, 110, 126, 142, 158, 174, 190, 206, 222, 238, 250};

// Key velocity (by pairs of velocities) on the scale whose value 239 leaves the level alone.
constexpr std::array<std::uint8_t, 64> kVelocityCurve = {
    0,   70,  86,  97,  106, 114, 121, 126, 132, 138, 142, 148, 152, 156, 160, 163,
    166, 170, 173, 174, 178, 181, 184, 186, 189, 190, 194, 196, 198, 200, 202, 205,
    206, 209, 211, 214, 216, 218, 220, 222, 224, 225, 227, 229, 230, 232, 233, 235,
    237, 238, 240, 241, 242, 243, 244, 246, 246, 248, 249, 250, 251, 252, 253, 254};
constexpr int kVelocityUnity = 239;

constexpr std::array<std::uint8_t, 8> kPitchModSensitivity = {0, 10, 20, 33, 55, 92, 153, 255};
constexpr std::array<std::uint8_t, 4> kAmpModSensitivity = {0, 66, 109, 255};
// Full LFO amplitude modulation (depth 99, sensitivity 3) lowers the level by up to this
// much: 8 octaves, about 48 dB.
constexpr int kFullAmpModulation = 2048;

// Pitch envelope levels (0-99) in 1/32 octave: 50 is the key's own pitch, 0 and 99 about
// four octaves down and up.
constexpr std::array<std::int8_t, 100> kPitchLevels = {
    -128, -116, -104, -95, -85, -76, -68, -61, -56, -52, -49, -46, -43, -41, -39, -37, -35,
    -33,  -32,  -31,  -30, -29, -28, -27, -26, -25, -24, -23, -22, -21, -20, -19, -18, -17,
    -16,  -15,  -14,  -13, -12, -11, -10, -9,  -8,  -7,  -6,  -5,  -4,  -3,  -2,  -1,  0,
    1,    2,    3,    4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,
    18,   19,   20,   21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,
    35,   38,   40,   43,  46,  49,  53,  58,  65,  73,  82,  92,  103, 115, 127};

enum class LfoWave { Triangle, SawDown, SawUp, Square, Sine, SampleAndHold };

// The operator's output stage as two lookups a sample, the tables unfolded once: -log2(sin)
// over the whole cycle, and the magnitude of every attenuation 0-4095 (the chip's exponent
// table shifted by whole octaves). The results are those of the packed tables.
constexpr std::uint32_t kCycleSteps = 4096;
constexpr int kHighestAttenuation = 4095;
// Below this log level every phase gives magnitude 0, so an operator there is silent.
constexpr std::int32_t kAudibleLevel = 256;

struct OutputTables {
    std::array<std::uint16_t, kCycleSteps> logSine{};
    std::array<std::int32_t, kHighestAttenuation + 1> magnitude{};
    int highestLogSine = 0;
};

OutputTables MakeOutputTables() {
    OutputTables t;
    for (std::uint32_t index = 0; index < kCycleSteps; ++index) {
        std::uint32_t quarter = index & 1023;
        if (index & 1024)
            quarter = 1023 - quarter;
        t.logSine[index] = tables::kLogSine[quarter];
        t.highestLogSine = std::max<int>(t.highestLogSine, t.logSine[index]);
    }
    for (int value = 1; value <= kHighestAttenuation; ++value) {
        t.magnitude[static_cast<std::size_t>(value)] =
            (static_cast<std::int32_t>(tables::kExp2Fraction[value & 255]) << (value >> 8)) >> 15;
    }
    return t;
}

const OutputTables& Output() {
    static const OutputTables tables = MakeOutputTables();
    return tables;
}

struct OperatorSettings {
    std::array<int, 4> rates{};
    std::array<int, 4> levels{};
    int breakPoint = 0;
    int leftDepth = 0;
    int rightDepth = 0;
    int leftCurve = 0;
    int rightCurve = 0;
    int rateScaling = 0;
    int ampModSensitivity = 0;
    int velocitySensitivity = 0;
    int outputLevel = 0;
    bool fixedFrequency = false;
    int coarse = 0;
    int fine = 0;
    int detune = 7;
};

// Operator n (1-6) of a packed record, each field as the parameter table reads it.
OperatorSettings ReadOperator(const PackedVoice& voice, int n) {
    const auto read = [&](std::size_t field) {
        return ReadParameter(voice, OperatorParameter(n, field));
    };
    OperatorSettings s;
    for (std::size_t i = 0; i < 4; ++i) {
        s.rates[i] = read(unpacked::kEgRate1 + i);
        s.levels[i] = read(unpacked::kEgLevel1 + i);
    }
    s.breakPoint = read(unpacked::kBreakPoint);
    s.leftDepth = read(unpacked::kLeftDepth);
    s.rightDepth = read(unpacked::kRightDepth);
    s.leftCurve = read(unpacked::kLeftCurve);
    s.rightCurve = read(unpacked::kRightCurve);
    s.rateScaling = read(unpacked::kRateScaling);
    s.detune = read(unpacked::kDetune);
    s.ampModSensitivity = read(unpacked::kAmpModSensitivity);
    s.velocitySensitivity = read(unpacked::kVelocitySensitivity);
    s.outputLevel = read(unpacked::kOutputLevel);
    s.fixedFrequency = read(unpacked::kOscillatorMode) != 0;
    s.coarse = read(unpacked::kCoarse);
    s.fine = read(unpacked::kFine);
    return s;
}

// The level change, on the 0-127 scale, that keyboard level scaling makes at `note`.
int KeyboardScaling(const OperatorSettings& s, int note) {
    const int offset = note - (s.breakPoint + 21);  // break point 0 is A-1, MIDI note 21
    const bool right = offset >= 0;
    const int depth = right ? s.rightDepth : s.leftDepth;
    const int curve = right ? s.rightCurve : s.leftCurve;
    const int group = ((right ? offset : -offset) + 1) / 3;
    const bool linear = curve == 0 || curve == 3;
    const int amount =
        linear
            ? (group * depth * 329) >> 12
            : (kExponentialScaling[static_cast<std::size_t>(std::min(group, 32))] * depth * 329) >>
                  15;
    return curve < 2 ? -amount : amount;  // curves 0 and 1 fall away from the break point
}

// The level change, in 1/256 octave, that key velocity makes.
int VelocityLevel(int velocity, int sensitivity) {
    const int value = kVelocityCurve[static_cast<std::size_t>(velocity >> 1)] - kVelocityUnity;
    return ((sensitivity * value + 7) >> 3) * 16;
}

// The rate an envelope runs at on `note`: rate scaling speeds it up towards the top of the
// keyboard, by up to about 14 rate steps a sensitivity step on the chip's 64-step scale.
int ScaledRate(int rate, int note, int rateScaling) {
    const int keyGroup = std::clamp(note / 3 - 7, 0, 31);
    const int quickSteps = (rateScaling * keyGroup) >> 3;
    return std::min(99, rate + (quickSteps * 64 + 20) / 41);
}

// Detune in log2 frequency: about 3 cents a step at the bottom of the keyboard, falling to
// half a cent at the top.
std::int32_t DetuneLog(int detune, int note) {
    const int clamped = std::clamp(note, 0, 127);
    const std::int32_t perStep = (164 * 127 - clamped * 137) / 127;
    return (detune - 7) * perStep;
}

// 2^(log2/65536) Hz as a phase step per sample (2^32 a cycle), times num / den.
std::uint32_t PhaseStep(std::int32_t log2Frequency, int sampleRate, std::uint32_t num,
                        std::uint32_t den) {
    const std::int32_t clamped = std::clamp<std::int32_t>(log2Frequency, 0, 17 * kOctave);
    const int whole = clamped >> 16;
    const int fraction = clamped & 0xFFFF;
    const std::size_t index = static_cast<std::size_t>(fraction >> 6);
    const std::uint64_t low = tables::kExp2Fine[index];
    const std::uint64_t high = tables::kExp2Fine[index + 1];
    const std::uint64_t mantissa =
        low + (((high - low) * static_cast<unsigned>(fraction & 63)) >> 6);
    // mantissa is the frequency's 2^whole-free part with 30 fraction bits.
    const std::uint64_t step =
        ((mantissa << (whole + 2)) * num) / (static_cast<std::uint64_t>(sampleRate) * den);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(step, 0x7FFFFFFF));
}

struct Operator {
    // Fixed for the note.
    std::array<std::int32_t, 4> targets{};    // envelope target of each stage, log scale
    std::array<std::int32_t, 4> riseSteps{};  // level change a sample at each stage's rate
    std::array<std::int32_t, 4> fallSteps{};
    bool fixedFrequency = false;
    std::int32_t logFrequency = 0;  // fixed: the frequency; ratio: detune only
    std::uint32_t ratio = 200;      // frequency multiple, in 1/200
    int ampModSensitivity = 0;
    // Changing.
    std::int32_t level = 0;  // log scale with 16 fraction bits
    int stage = 0;           // 0-2 key down, 3 released
    bool rising = false;
    bool moving = true;
    std::uint32_t phase = 0;
    std::uint32_t step = 0;
    std::int32_t stepLog = -1;  // the log frequency `step` was computed for
    int ampMod = 0;             // this block's LFO attenuation, 1/256 octave

    void StartStage(int next) {
        stage = next;
        const std::int32_t target = targets[static_cast<std::size_t>(next)] * kLevelStep;
        rising = target > level;
        moving = target != level;
        if (rising && level < kAttackJump * kLevelStep)
            level = kAttackJump * kLevelStep;
        if (!moving)
            Arrive();
    }

    void Arrive() {
        moving = false;
        if (stage < 2)
            StartStage(stage + 1);
    }

    // Moves the envelope on by `samples` samples (one control block).
    void AdvanceEnvelope(int samples) {
        if (!moving)
            return;
        const std::int32_t target = targets[static_cast<std::size_t>(stage)] * kLevelStep;
        const std::int32_t speed =
            (rising ? riseSteps : fallSteps)[static_cast<std::size_t>(stage)] * samples;
        if (rising) {
            level += ((kAttackCeiling - level) >> 24) * speed;
            if (level >= target) {
                level = target;
                Arrive();
            }
        } else {
            level -= speed;
            if (level <= target) {
                level = target;
                Arrive();
            }
        }
    }

    // One output sample at log level `logLevel` (1/256 octave, 16 fraction bits) for a phase
    // offset of `modulation` (2^32 a cycle), on the scale where 8192 is one cycle of phase.
    std::int32_t Sample(const OutputTables& out, std::uint32_t modulation, std::int32_t logLevel) {
        const std::int32_t sample = SampleAt(out, phase + modulation, logLevel);
        phase += step;
        return sample;
    }

    // The output at phase `at`. The block loops keep the phase in a local: written back to
    // the operator every sample, it would be stored and loaded again each time, as the
    // compiler cannot tell the output buffer from it.
    // Within the table (see WithinTable), the attenuation needs no clamping.
    template <bool kWithinTable = false>
    static std::int32_t SampleAt(const OutputTables& out, std::uint32_t at, std::int32_t logLevel) {
        const std::uint32_t index = at >> 20;
        int value = (logLevel >> 16) - out.logSine[index];
        if constexpr (!kWithinTable)
            value = std::clamp(value, 0, kHighestAttenuation);
        const std::int32_t magnitude = out.magnitude[static_cast<std::size_t>(value)];
        return (index & 2048) ? -magnitude : magnitude;
    }

    // Whether every level of a block gliding from `from` by `slope` a sample, less any entry
    // of the log-sine table, is an attenuation of the table: so for operators within about
    // 28 dB of full level, which most sounding blocks are.
    static bool WithinTable(const OutputTables& out, std::int32_t from, std::int32_t slope) {
        const std::int32_t last = from + slope * (kControlBlock - 1);
        return (std::min(from, last) >> 16) >= out.highestLogSine &&
               (std::max(from, last) >> 16) <= kHighestAttenuation;
    }

    // Whether every sample of a block gliding from `from` by `slope` a sample is 0 whatever
    // the phase; the glide is a straight line, so its two ends decide.
    static bool SilentBlock(std::int32_t from, std::int32_t slope) {
        const std::int32_t last = from + slope * (kControlBlock - 1);
        return std::max(from, last) < kAudibleLevel * kLevelStep;
    }
};

}  // namespace

struct NoteRenderer::State {
    int sampleRate = kDefaultSampleRate;
    int note = 60;                               // after transpose
    std::array<Operator, kOperatorCount> ops{};  // ops[0] is operator 1
    Algorithm algorithm{};
    // For each operator, the operators (0-based) whose outputs it takes.
    std::array<std::array<std::uint8_t, kOperatorCount>, kOperatorCount> inputs{};
    std::array<std::uint8_t, kOperatorCount> inputCount{};
    int feedbackInto = 5;
    int feedbackFrom = 5;
    int feedback = 0;
    std::array<std::int32_t, 2> feedbackHistory{};
    std::array<std::array<std::int32_t, kControlBlock>, kOperatorCount> outputs{};
    std::array<std::int32_t, kOperatorCount> levelFrom{};
    std::array<std::int32_t, kOperatorCount> levelSlope{};
    std::array<std::int16_t, kControlBlock> block{};
    int blockUsed = kControlBlock;

    // Pitch envelope, in 1/32 octave with 8 fraction bits.
    std::array<std::int32_t, 4> pitchTargets{};
    std::array<std::int32_t, 4> pitchSpeeds{};  // change a control block
    std::int32_t pitch = 0;
    int pitchStage = 0;

    // LFO.
    LfoWave wave = LfoWave::Triangle;
    std::uint32_t lfoPhase = 0;
    std::uint32_t lfoBlockStep = 0;
    std::int64_t lfoDelay = 0;  // samples before the LFO fades in
    std::int64_t lfoFade = 1;   // samples it takes to fade in
    std::int64_t samplesPlayed = 0;
    int pitchModDepth = 0;
    int pitchModSensitivity = 0;
    int ampModDepth = 0;
    std::uint32_t random = 0x2545F491;
    std::int32_t heldValue = 0;

    void StartPitchStage(int next) { pitchStage = next; }

    void AdvancePitch() {
        const std::int32_t target = pitchTargets[static_cast<std::size_t>(pitchStage)];
        const std::int32_t speed = pitchSpeeds[static_cast<std::size_t>(pitchStage)];
        if (pitch < target)
            pitch = std::min(target, pitch + speed);
        else if (pitch > target)
            pitch = std::max(target, pitch - speed);
        if (pitch == target && pitchStage < 2)
            pitchStage += 1;
    }

    // The LFO's value this block, -32768 to 32767.
    std::int32_t LfoValue() {
        const std::uint32_t before = lfoPhase;
        lfoPhase += lfoBlockStep;
        if (lfoPhase < before || samplesPlayed == 0) {
            random = random * 1664525u + 1013904223u;
            heldValue = static_cast<std::int32_t>(random >> 16) - 32768;
        }
        switch (wave) {
            case LfoWave::Triangle:
                return lfoPhase < 0x80000000u
                           ? static_cast<std::int32_t>(lfoPhase >> 15) - 32768
                           : 32767 - static_cast<std::int32_t>((lfoPhase - 0x80000000u) >> 15);
            case LfoWave::SawDown:
                return 32767 - static_cast<std::int32_t>(lfoPhase >> 16);
            case LfoWave::SawUp:
                return static_cast<std::int32_t>(lfoPhase >> 16) - 32768;
            case LfoWave::Square:
                return lfoPhase < 0x80000000u ? 32767 : -32768;
            case LfoWave::Sine: {
                const std::uint32_t index = lfoPhase >> 20;
                std::uint32_t quarter = index & 1023;
                if (index & 1024)
                    quarter = 1023 - quarter;
                const int logLevel = 15 * 256 - tables::kLogSine[quarter];
                const std::int32_t magnitude =
                    logLevel <= 0
                        ? 0
                        : std::min<std::int32_t>(
                              32767,
                              (static_cast<std::int32_t>(tables::kExp2Fraction[logLevel & 255])
                               << (logLevel >> 8)) >>
                                  14);
                return (index & 2048) ? -magnitude : magnitude;
            }
            case LfoWave::SampleAndHold:
                return heldValue;
        }
        return 0;
    }

    // Once a control block: LFO, pitch envelope, and each operator's phase step.
    void UpdateControls() {
        const std::int32_t lfo = LfoValue();
        std::int64_t fade = 65536;
        if (samplesPlayed < lfoDelay)
            fade = 0;
        else if (samplesPlayed < lfoDelay + lfoFade)
            fade = (samplesPlayed - lfoDelay) * 65536 / lfoFade;
        // Depth 99 at sensitivity 7 swings the pitch an octave either way.
        const std::int64_t pitchMod = static_cast<std::int64_t>(lfo) * pitchModDepth *
                                      pitchModSensitivity * 2 / (99 * 255) * fade / 65536;
        const std::int64_t unipolar = static_cast<std::int64_t>(lfo) + 32768;
        const std::int64_t ampMod =
            unipolar * ampModDepth * kFullAmpModulation / (99 * 65536) * fade / 65536;

        AdvancePitch();
        // 1/32 octave with 8 fraction bits is 2^13 to the octave.
        const std::int32_t pitchLog = pitch * 8 + static_cast<std::int32_t>(pitchMod);
        const std::int32_t keyLog =
            kLog2Of440Hz + static_cast<std::int32_t>((note - 69) * kOctave / 12);
        for (Operator& op : ops) {
            op.ampMod = static_cast<int>(
                ampMod * kAmpModSensitivity[static_cast<std::size_t>(op.ampModSensitivity)] / 255);
            const std::int32_t log =
                op.fixedFrequency ? op.logFrequency : keyLog + pitchLog + op.logFrequency;
            if (log != op.stepLog) {
                op.step = PhaseStep(log, sampleRate, op.ratio, 200);
                op.stepLog = log;
            }
        }
    }

    // Operator `index`'s samples this block into its outputs, from `input` (the sum of its
    // modulators' outputs) or none, with the feedback loop closed on it when `fed`.
    template <bool kWithinTable>
    void RunOperator(const OutputTables& table, std::size_t index, bool fed,
                     const std::int32_t* input) {
        Operator& op = ops[index];
        auto& out = outputs[index];
        std::int32_t level = levelFrom[index];
        const std::int32_t slope = levelSlope[index];
        std::uint32_t phase = op.phase;
        const std::uint32_t step = op.step;
        if (fed) {
            std::array<std::int32_t, 2> history = feedbackHistory;
            for (int n = 0; n < kControlBlock; ++n) {
                const std::uint32_t modulation =
                    (input != nullptr ? static_cast<std::uint32_t>(input[n]) << 19 : 0u) +
                    FeedbackPhase(history);
                out[n] = Operator::SampleAt<kWithinTable>(table, phase + modulation, level);
                phase += step;
                history = {out[n], history[0]};
                level += slope;
            }
            feedbackHistory = history;
        } else if (input != nullptr) {
            for (int n = 0; n < kControlBlock; ++n) {
                out[n] = Operator::SampleAt<kWithinTable>(
                    table, phase + (static_cast<std::uint32_t>(input[n]) << 19), level);
                phase += step;
                level += slope;
            }
        } else {
            for (int n = 0; n < kControlBlock; ++n) {
                out[n] = Operator::SampleAt<kWithinTable>(table, phase, level);
                phase += step;
                level += slope;
            }
        }
        op.phase = phase;
    }

    // Renders the next control block into `block`: the LFO, pitch and envelopes move once
    // at its start, and each operator's level glides to its new value across it.
    void RenderBlock() {
        UpdateControls();
        samplesPlayed += kControlBlock;
        for (std::size_t i = 0; i < kOperatorCount; ++i) {
            Operator& op = ops[i];
            levelFrom[i] = op.level - op.ampMod * kLevelStep;
            op.AdvanceEnvelope(kControlBlock);
            levelSlope[i] = (op.level - op.ampMod * kLevelStep - levelFrom[i]) / kControlBlock;
        }
        const OutputTables& table = Output();
        std::array<std::int32_t, kControlBlock> mix;  // the first carrier writes it
        bool mixed = false;
        // An operator too quiet to move any sample this block is skipped; only its phase runs
        // on, as the chip's would.
        std::array<bool, kOperatorCount> silent{};
        for (std::size_t i = 0; i < kOperatorCount; ++i)
            silent[i] = Operator::SilentBlock(levelFrom[i], levelSlope[i]);
        if (feedbackInto == feedbackFrom) {
            // Operator by operator: every modulator is finished before the operators it feeds.
            for (int i = kOperatorCount - 1; i >= 0; --i) {
                const auto index = static_cast<std::size_t>(i);
                Operator& op = ops[index];
                auto& out = outputs[index];
                if (silent[index]) {
                    op.phase += op.step * static_cast<std::uint32_t>(kControlBlock);
                    if (i == feedbackInto)
                        feedbackHistory = {};
                    continue;
                }
                // The sum of the audible modulators' outputs; a single one is read in place.
                std::array<std::int32_t, kControlBlock> sum;
                const std::int32_t* input = nullptr;
                for (std::size_t k = 0; k < inputCount[index]; ++k) {
                    const auto from = static_cast<std::size_t>(inputs[index][k]);
                    if (silent[from])
                        continue;
                    if (input == nullptr) {
                        input = outputs[from].data();
                    } else {
                        if (input != sum.data()) {
                            std::copy_n(input, kControlBlock, sum.begin());
                            input = sum.data();
                        }
                        for (int n = 0; n < kControlBlock; ++n)
                            sum[n] += outputs[from][n];
                    }
                }
                const bool fed = i == feedbackInto && feedback > 0;
                if (Operator::WithinTable(table, levelFrom[index], levelSlope[index]))
                    RunOperator<true>(table, index, fed, input);
                else
                    RunOperator<false>(table, index, fed, input);
                if (algorithm.carriers & (1u << i)) {
                    if (mixed) {
                        for (int n = 0; n < kControlBlock; ++n)
                            mix[n] += out[n];
                    } else {
                        mix = out;
                        mixed = true;
                    }
                }
            }
        } else {
            // A feedback loop through several operators (algorithms 4 and 6): sample by sample,
            // the first operator of the loop taking the last one's earlier outputs.
            std::array<std::int32_t, kOperatorCount> level = levelFrom;
            mix.fill(0);
            mixed = true;
            for (int n = 0; n < kControlBlock; ++n) {
                for (int i = kOperatorCount - 1; i >= 0; --i) {
                    const auto index = static_cast<std::size_t>(i);
                    Operator& op = ops[index];
                    std::int32_t out = 0;
                    if (silent[index]) {
                        op.phase += op.step;
                    } else {
                        std::int32_t input = 0;
                        for (std::size_t k = 0; k < inputCount[index]; ++k)
                            input += outputs[inputs[index][k]][static_cast<std::size_t>(n)];
                        std::uint32_t modulation = static_cast<std::uint32_t>(input) << 19;
                        if (i == feedbackInto && feedback > 0)
                            modulation += FeedbackPhase();
                        out = op.Sample(table, modulation, level[index]);
                    }
                    outputs[index][static_cast<std::size_t>(n)] = out;
                    level[index] += levelSlope[index];
                    if (i == feedbackFrom)
                        PushFeedback(out);
                    if (algorithm.carriers & (1u << i))
                        mix[static_cast<std::size_t>(n)] += out;
                }
            }
        }
        if (!mixed)
            mix.fill(0);
        for (int n = 0; n < kControlBlock; ++n)
            block[static_cast<std::size_t>(n)] = static_cast<std::int16_t>(
                std::clamp(mix[static_cast<std::size_t>(n)] >> 1, -32768, 32767));
        blockUsed = 0;
    }

    // The average of the fed-back operator's last two outputs, scaled by the feedback
    // setting: at 7 a full-level operator adds a cycle of phase.
    std::uint32_t FeedbackPhase() const { return FeedbackPhase(feedbackHistory); }
    std::uint32_t FeedbackPhase(const std::array<std::int32_t, 2>& history) const {
        return static_cast<std::uint32_t>(history[0] + history[1]) << (feedback + 10);
    }

    void PushFeedback(std::int32_t out) {
        feedbackHistory[1] = feedbackHistory[0];
        feedbackHistory[0] = out;
    }
};

NoteRenderer::NoteRenderer(const PackedVoice& voice, int note, int velocity, int sampleRate)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.sampleRate = std::clamp(sampleRate, kLowestSampleRate, kHighestSampleRate);
    const int key = std::clamp(note, 0, 127);
    const int strength = std::clamp(velocity, 1, 127);
    const int transpose = ReadParameter(voice, unpacked::kTranspose);
    s.note = key + transpose - 24;

    s.algorithm = kAlgorithms[static_cast<std::size_t>(ReadParameter(voice, unpacked::kAlgorithm))];
    s.feedbackInto = s.algorithm.feedbackInto - 1;
    s.feedbackFrom = s.algorithm.feedbackFrom - 1;
    s.feedback = ReadParameter(voice, unpacked::kFeedback);
    for (std::size_t i = 0; i < kOperatorCount; ++i) {
        for (std::size_t j = 0; j < kOperatorCount; ++j) {
            if (s.algorithm.modulators[i] & (1u << j))
                s.inputs[i][s.inputCount[i]++] = static_cast<std::uint8_t>(j);
        }
    }

    const std::int64_t rateScale = s.sampleRate;
    for (int n = 1; n <= static_cast<int>(kOperatorCount); ++n) {
        const OperatorSettings settings = ReadOperator(voice, n);
        Operator& op = s.ops[static_cast<std::size_t>(n - 1)];
        const int scaledOutput = std::clamp(
            ScaledLevel(settings.outputLevel) + KeyboardScaling(settings, s.note), 0, 127);
        const int outputLevel =
            scaledOutput * 32 + VelocityLevel(strength, settings.velocitySensitivity);
        for (std::size_t stage = 0; stage < 4; ++stage) {
            const int envelope = (ScaledLevel(settings.levels[stage]) >> 1) * 64;
            op.targets[stage] = std::max(kLowestLevel, envelope + outputLevel - kLevelOffset);
            const auto rate = static_cast<std::size_t>(
                ScaledRate(settings.rates[stage], s.note, settings.rateScaling));
            op.riseSteps[stage] = static_cast<std::int32_t>(std::max<std::int64_t>(
                1, std::int64_t{tables::kRiseSpeed[rate]} * kReferenceRate / rateScale));
            op.fallSteps[stage] = static_cast<std::int32_t>(std::max<std::int64_t>(
                1, std::int64_t{tables::kDecaySpeed[rate]} * kReferenceRate / rateScale));
        }
        op.fixedFrequency = settings.fixedFrequency;
        if (settings.fixedFrequency) {
            op.logFrequency = ((settings.coarse & 3) * 100 + settings.fine) * kLog2Of10 / 100 +
                              DetuneLog(settings.detune, s.note);
            op.ratio = 200;
        } else {
            op.logFrequency = DetuneLog(settings.detune, s.note);
            const std::uint32_t coarse =
                settings.coarse == 0 ? 1u : 2u * static_cast<unsigned>(settings.coarse);
            op.ratio = coarse * static_cast<std::uint32_t>(100 + settings.fine);
        }
        op.ampModSensitivity = settings.ampModSensitivity;
        // A voice starts from its release level, as a key that was let go long ago.
        op.level = op.targets[3] * kLevelStep;
        op.StartStage(0);
    }

    for (std::size_t stage = 0; stage < 4; ++stage) {
        const int level = ReadParameter(voice, unpacked::kPitchEgLevel1 + stage);
        const int rate = ReadParameter(voice, unpacked::kPitchEgRate1 + stage);
        s.pitchTargets[stage] = kPitchLevels[static_cast<std::size_t>(level)] * 256;
        s.pitchSpeeds[stage] = static_cast<std::int32_t>(std::max<std::int64_t>(
            1, static_cast<std::int64_t>(tables::kPitchRate[static_cast<std::size_t>(rate)]) *
                   kControlBlock / s.sampleRate));
    }
    s.pitch = s.pitchTargets[3];
    s.pitchStage = 0;

    const int speed = ReadParameter(voice, unpacked::kLfoSpeed);
    const int delay = ReadParameter(voice, unpacked::kLfoDelay);
    s.pitchModDepth = ReadParameter(voice, unpacked::kLfoPitchDepth);
    s.ampModDepth = ReadParameter(voice, unpacked::kLfoAmpDepth);
    s.wave = static_cast<LfoWave>(ReadParameter(voice, unpacked::kLfoWave));
    s.pitchModSensitivity = kPitchModSensitivity[static_cast<std::size_t>(
        ReadParameter(voice, unpacked::kPitchModSensitivity))];
    // Phase step a block: millihertz * 2^32 / (1000 * rate) * block.
    s.lfoBlockStep = static_cast<std::uint32_t>(
        (static_cast<std::uint64_t>(tables::kLfoMillihertz[static_cast<std::size_t>(speed)])
         << 32) *
        kControlBlock / (1000ull * static_cast<std::uint64_t>(s.sampleRate)));
    s.lfoDelay =
        static_cast<std::int64_t>(tables::kLfoDelayMilliseconds[static_cast<std::size_t>(delay)]) *
        s.sampleRate / 1000;
    s.lfoFade = std::max<std::int64_t>(1, s.lfoDelay / 2);
}

NoteRenderer::~NoteRenderer() = default;

void NoteRenderer::Render(std::int16_t* out, std::size_t count) {
    State& s = *state_;
    while (count > 0) {
        if (s.blockUsed == kControlBlock)
            s.RenderBlock();
        const std::size_t n =
            std::min(count, static_cast<std::size_t>(kControlBlock - s.blockUsed));
        std::copy_n(s.block.begin() + s.blockUsed, n, out);
        s.blockUsed += static_cast<int>(n);
        out += n;
        count -= n;
    }
}

void NoteRenderer::ReleaseKey() {
    for (Operator& op : state_->ops)
        op.StartStage(3);
    state_->StartPitchStage(3);
}

int NoteRenderer::sampleRate() const {
    return state_->sampleRate;
}

namespace {

struct NoteSpan {
    std::size_t hold;
    std::size_t release;
};

NoteSpan SpanOf(const RenderRequest& request) {
    const std::int64_t rate = std::clamp(request.sampleRate, kLowestSampleRate, kHighestSampleRate);
    return {static_cast<std::size_t>(std::max(0, request.holdMilliseconds) * rate / 1000),
            static_cast<std::size_t>(std::max(0, request.releaseMilliseconds) * rate / 1000)};
}

}  // namespace

std::size_t NoteLength(const RenderRequest& request) {
    const NoteSpan span = SpanOf(request);
    return span.hold + span.release;
}

void RenderNoteInto(const PackedVoice& voice, const RenderRequest& request, std::int16_t* out) {
    NoteRenderer renderer(voice, request.note, request.velocity, request.sampleRate);
    const NoteSpan span = SpanOf(request);
    renderer.Render(out, span.hold);
    renderer.ReleaseKey();
    renderer.Render(out + span.hold, span.release);
}

std::vector<std::int16_t> RenderNote(const PackedVoice& voice, const RenderRequest& request) {
    std::vector<std::int16_t> samples(NoteLength(request));
    RenderNoteInto(voice, request, samples.data());
    return samples;
}

PackedVoice VoiceToRender(const PackedVoice& voice, Playback playback) {
    return playback == Playback::AsDx9 ? Dx9RoundTrip(voice, 1) : voice;
}

}  // namespace korvane::sound
