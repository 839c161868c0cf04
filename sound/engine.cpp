#include "sound/engine.h"

#include <algorithm>
#include <array>

#include "sound/algorithms.h"
#include "sound/tables.h"
#include "voice/dx9.h"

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

// The envelope chip runs at this sample rate; its speeds are defined in its own samples.
constexpr std::int64_t kChipRate = 49096;
// The firmware's control tick (its timer interrupt, about 372.3 Hz), in millihertz: the LFO,
// the modulation depths and the pitch words move once a tick, the pitch envelope every
// second tick, whatever the sample rate.
constexpr std::int64_t kTickMillihertz = 372300;
// The envelopes and the operators' levels move once per block of this many samples.
constexpr int kControlBlock = 32;
// The output's high-passes, moved once a control block: 2 pi times their corner (5 Hz) times
// 65536 times the block, over the sample rate.
constexpr std::int64_t kCouplingCorner = 2058874 * kControlBlock;
// The output is the sum of the carriers times 5/32: an operator at output level 99 peaks at
// 16384 in that sum, at 30152 struck at velocity 127 with full sensitivity, and six of those
// in phase still fit, with room for the coupling's overshoot on the first cycles of a low
// note (up to 8 %).
constexpr int kOutputGain = 5;
constexpr int kOutputShift = 5;
static_assert((16384 * kOutputGain) >> kOutputShift == kFullLevelPeak);

// log2 frequencies with 16 fraction bits (65536 to the octave). The firmware's pitch words
// have 4096 to the octave and its pitch modulation 16384.
constexpr std::int32_t kOctave = 1 << 16;
// The firmware's voice word is key + pitch envelope - this + master tune (centre 256).
constexpr std::int32_t kKeyWordOffset = 0x1BA8;
constexpr std::int32_t kMasterTuneCentre = 256;
// A ratio operator's word is coarse + fine + this; the chip's frequency is
// 2^((voice + operator words) / 4096 - this / 4096) Hz (0x16AC is a fixed 1 Hz).
constexpr std::int32_t kRatioWordOffset = 0x232C;
constexpr std::int32_t kOneHertzWord = 0x16AC;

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

// The firmware's scaling of a 0-99 setting to 0-255 (1 -> 2, 50 -> 128, 99 -> 255).
int Scale99(int value) {
    return 165 * value / 64;
}

// Pitch modulation sensitivity 0-7, as the firmware scales the LFO by it (of 256).
constexpr std::array<std::uint8_t, 8> kPitchModSensitivity = {0, 10, 20, 33, 55, 92, 153, 255};

// The LFO's sine, a quarter wave of 64 steps (of 127), as the firmware holds it.
constexpr std::array<std::uint8_t, 64> kLfoSine = {
    2,   5,   8,   11,  14,  17,  20,  23,  26,  29,  32,  35,  38,  41,  44,  47,
    50,  53,  56,  58,  61,  64,  67,  69,  72,  74,  77,  79,  82,  84,  86,  89,
    91,  93,  95,  97,  99,  101, 103, 105, 106, 108, 110, 111, 113, 114, 115, 117,
    118, 119, 120, 121, 122, 123, 124, 124, 125, 125, 126, 126, 127, 127, 127, 127};

// The pitch envelope's step per update for each rate (0-99), in 1/4096 octave.
constexpr std::array<std::uint8_t, 100> kPitchEgRate = {
    1,   2,   3,   3,   4,   4,   5,   5,   6,   6,   7,   7,   8,   8,   9,   9,   10,
    10,  11,  11,  12,  12,  13,  13,  14,  14,  15,  16,  16,  17,  18,  18,  19,  20,
    21,  22,  23,  24,  25,  26,  27,  28,  30,  31,  33,  34,  36,  37,  38,  39,  41,
    42,  44,  46,  47,  49,  51,  53,  54,  56,  58,  60,  62,  64,  66,  68,  70,  72,
    74,  76,  79,  82,  85,  88,  91,  94,  98,  102, 106, 110, 115, 120, 125, 130, 135,
    141, 147, 153, 159, 165, 171, 178, 185, 193, 202, 211, 232, 243, 254, 255};

// The pitch envelope's level for each setting (0-99), in 1/32 octave: 128 is the key's own
// pitch, 0 four octaves down.
constexpr std::array<std::uint8_t, 100> kPitchEgLevel = {
    0,   12,  24,  33,  43,  52,  60,  67,  72,  76,  79,  82,  85,  87,  89,  91,  93,
    95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128,
    129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145,
    146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162,
    163, 166, 168, 171, 174, 177, 181, 186, 193, 201, 210, 220, 231, 243, 255};
// The pitch envelope's level word for "no offset" (level 50), 4096 to the octave.
constexpr std::int32_t kPitchEgCentre = 128 * 128;

// A ratio operator's coarse frequency (0-31) in 1/4096 octave (about 4096 log2 c; 0 is 1/2).
constexpr std::array<std::int16_t, 32> kCoarseRatio = {
    -4096, 0,     4096,  6492,  8192,  9512,  10588, 11500, 12288, 12984, 13608,
    14170, 14684, 15156, 15596, 16004, 16384, 16744, 17080, 17400, 17704, 17992,
    18266, 18528, 18780, 19020, 19252, 19476, 19692, 19898, 20100, 20292};
// A fixed operator's range (coarse 0-3: 1, 10, 100, 1000 Hz) in 1/4096 octave, and one fine
// step (a factor of 1.0233).
constexpr std::array<std::int32_t, 4> kFixedRange = {0, 13606, 27212, 40820};
constexpr std::int32_t kFixedFineStep = 136;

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

// A field of the record as the instrument reads it: masked to its bits, then held to its
// range.
int Field(std::uint8_t byte, int mask, int highest) {
    return std::min(byte & mask, highest);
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

// Operator n (1-6) of a packed record.
OperatorSettings ReadOperator(const PackedVoice& voice, int n) {
    const std::uint8_t* op =
        voice.data() + static_cast<std::size_t>(kOperatorCount - n) * packed::kOperatorBlockSize;
    OperatorSettings s;
    for (std::size_t i = 0; i < 4; ++i) {
        s.rates[i] = Field(op[packed::kEgRate1 + i], 0x7F, 99);
        s.levels[i] = Field(op[packed::kEgLevel1 + i], 0x7F, 99);
    }
    s.breakPoint = Field(op[packed::kBreakPoint], 0x7F, 99);
    s.leftDepth = Field(op[packed::kLeftDepth], 0x7F, 99);
    s.rightDepth = Field(op[packed::kRightDepth], 0x7F, 99);
    s.leftCurve = op[packed::kCurves] & 0x03;
    s.rightCurve = (op[packed::kCurves] >> 2) & 0x03;
    s.rateScaling = op[packed::kRateScalingDetune] & 0x07;
    s.detune = Field(static_cast<std::uint8_t>(op[packed::kRateScalingDetune] >> 3), 0x0F, 14);
    s.ampModSensitivity = op[packed::kAmsVelocity] & 0x03;
    s.velocitySensitivity = (op[packed::kAmsVelocity] >> 2) & 0x07;
    s.outputLevel = Field(op[packed::kOutputLevel], 0x7F, 99);
    s.fixedFrequency = (op[packed::kModeCoarse] & 0x01) != 0;
    s.coarse = (op[packed::kModeCoarse] >> 1) & 0x1F;
    s.fine = Field(op[packed::kFine], 0x7F, 99);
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

// The rate an envelope runs at on `note`, on the chip's 64-step scale: the firmware sends
// 164/256 of the 0-99 rate, and rate scaling adds up to 3.9 steps a sensitivity step
// towards the top of the keyboard, as measured on a DX7.
int ChipRate(int rate, int note, int rateScaling) {
    const int keyGroup = std::clamp(note / 3 - 7, 0, 31);
    return std::min(63, ((41 * rate) >> 6) + ((rateScaling * keyGroup) >> 3));
}

// The envelope's speed at chip rate `chipRate` (0-63), in level steps with 16 fraction bits
// a control block at `sampleRate`: at chip rate 0 one step every 4096 of the chip's samples
// (0.28 dB/s), twice as fast every 4 rates, and 5/4, 6/4 and 7/4 of that at the rates
// between; the same for attacks, which the chip slows by the attack's own curve.
std::int32_t EnvelopeSpeed(int chipRate, int sampleRate) {
    const std::int64_t perChipSample = std::int64_t{4 + (chipRate & 3)} << ((chipRate >> 2) + 2);
    return static_cast<std::int32_t>(
        std::max<std::int64_t>(1, perChipSample * kChipRate * kControlBlock / sampleRate));
}

// The firmware's word for a key (0-127), 4096 to the octave: whole octaves from the top
// nibble, 340, 340 and 344 between the three keys of each group of three.
std::int32_t KeyWord(int note) {
    const int n = std::clamp(note, 0, 127);
    if (n == 0)
        return 0;
    return 1024 * ((n - 1) / 3) + 340 * ((n - 1) % 3);
}

// Detune in 1/65536 octave: the firmware sends -7..+7, the chip scales a step by the key,
// from about 2 cents at the bottom of the keyboard to under one at the top.
std::int32_t DetuneLog(int detune, int note) {
    return (detune - 7) * tables::kDetuneStep[static_cast<std::size_t>(std::clamp(note, 0, 127))];
}

// 2^(log2/65536) Hz as a phase step per sample (2^32 a cycle).
std::uint32_t PhaseStep(std::int32_t log2Frequency, int sampleRate) {
    const std::int32_t clamped = std::clamp<std::int32_t>(log2Frequency, 0, 17 * kOctave);
    const int whole = clamped >> 16;
    const int fraction = clamped & 0xFFFF;
    const std::size_t index = static_cast<std::size_t>(fraction >> 6);
    const std::uint64_t low = tables::kExp2Fine[index];
    const std::uint64_t high = tables::kExp2Fine[index + 1];
    const std::uint64_t mantissa =
        low + (((high - low) * static_cast<unsigned>(fraction & 63)) >> 6);
    // mantissa is the frequency's 2^whole-free part with 30 fraction bits.
    const std::uint64_t step = (mantissa << (whole + 2)) / static_cast<std::uint64_t>(sampleRate);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(step, 0x7FFFFFFF));
}

struct Operator {
    // Fixed for the note.
    std::array<std::int32_t, 4> targets{};  // envelope target of each stage, log scale
    std::array<std::int32_t, 4> speeds{};   // level change a control block at each stage's rate
    bool fixedFrequency = false;
    // log2 frequency (65536 to the octave): fixed, the frequency; ratio, what the operator
    // adds to the key's pitch.
    std::int32_t logFrequency = 0;
    int ampModSensitivity = 0;
    // Changing.
    std::int32_t level = 0;  // log scale with 16 fraction bits
    int stage = 0;           // 0-2 key down, 3 released
    bool rising = false;
    bool moving = true;
    std::uint32_t phase = 0;
    std::uint32_t step = 0;
    std::int32_t stepLog = -1;  // the log frequency `step` was computed for
    int ampMod = 0;             // the LFO's attenuation this tick, 1/256 octave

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

    // Moves the envelope on by one control block.
    void AdvanceEnvelope() {
        if (!moving)
            return;
        const std::int32_t target = targets[static_cast<std::size_t>(stage)] * kLevelStep;
        const std::int32_t speed = speeds[static_cast<std::size_t>(stage)];
        if (rising) {
            level = static_cast<std::int32_t>(std::min<std::int64_t>(
                kAttackCeiling, level + std::int64_t{(kAttackCeiling - level) >> 24} * speed));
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

    // The pitch envelope as the firmware runs it: its level word (4096 to the octave, 16384
    // is no offset) and step (0-2 towards levels 1-3, 3 holding, 4 releasing, 5 done).
    std::array<std::int32_t, 4> pitchTargets{};
    std::array<std::int32_t, 4> pitchRates{};
    std::int32_t pitchLevel = kPitchEgCentre;
    int pitchStep = 0;
    bool pitchTick = true;  // the envelope moves on every second tick

    std::int64_t samplesPlayed = 0;

    // The output's coupling: two high-passes in turn, each the input less its low-pass; the
    // low-passes (with 8 fraction bits) follow the mean of each block, by this step of 65536.
    std::array<std::int64_t, 2> lowPassed{};
    std::int64_t couplingStep = 1494;

    // The LFO and the modulation as the firmware computes them once a tick.
    std::int64_t ticks = 0;  // ticks run so far
    LfoWave wave = LfoWave::Triangle;
    std::uint16_t lfoPhase = 0;
    std::uint16_t lfoStep = 11;
    int lfoValue = 0;                // the wave's sample, -128..127
    std::uint8_t randomValue = 0;    // sample and hold's state
    std::uint32_t delayCount = 0;    // counts up to the fade's start
    std::uint32_t delayStep = 4864;  // a tick
    int fadeStep = 19;               // the fade's step each tick once the delay is over
    int fade = 255;                  // how far the LFO has faded in, of 255
    int pitchModDepth = 0;           // 0-99
    int pitchModSensitivity = 0;     // of 256
    int ampModDepth = 0;             // 0-99
    std::int32_t pitchMod = 0;       // this tick's pitch modulation, 16384 to the octave
    int ampModRegister = 0;          // this tick's amplitude modulation register

    // Firmware words of the operators' pitch that do not change during the note.
    std::int32_t keyWord = 0;

    // Key-off sends the pitch envelope to its fourth stage (step 4).
    void StartPitchStage(int next) { pitchStep = next; }

    // One update of the pitch envelope: a stage is done once the next step would reach or
    // pass its target's top byte; its level is then the target's.
    void AdvancePitch() {
        if (pitchStep == 3 || pitchStep > 4)
            return;
        const auto stage = static_cast<std::size_t>(pitchStep == 4 ? 3 : pitchStep);
        const std::int32_t target = pitchTargets[stage];
        const std::int32_t rate = pitchRates[stage];
        bool done = pitchLevel == target;
        if (!done && pitchLevel < target) {
            const std::int32_t next = pitchLevel + rate;
            done = (next >> 8) >= (target >> 8);
            if (!done)
                pitchLevel = next;
        } else if (!done) {
            const std::int32_t next = pitchLevel - rate;
            done = next < 0 || (next >> 8) <= (target >> 8);
            if (!done)
                pitchLevel = next;
        }
        if (done) {
            pitchLevel = target;
            pitchStep += 1;
        }
    }

    // The LFO's next sample, from its phase after this tick's step.
    void AdvanceLfo() {
        const std::uint16_t before = lfoPhase;
        lfoPhase = static_cast<std::uint16_t>(lfoPhase + lfoStep);
        const int high = lfoPhase >> 8;
        switch (wave) {
            case LfoWave::Triangle: {
                int t = (lfoPhase >> 7) & 255;
                if (lfoPhase >= 0x8000)
                    t = 255 - t;
                lfoValue = t - 128;
                break;
            }
            case LfoWave::SawDown:
                lfoValue = static_cast<std::int8_t>(255 - high);
                break;
            case LfoWave::SawUp:
                lfoValue = static_cast<std::int8_t>(high);
                break;
            case LfoWave::Square:
                lfoValue = lfoPhase < 0x8000 ? 127 : -128;
                break;
            case LfoWave::Sine: {
                int j = high & 63;
                if (high & 64)
                    j = 63 - j;
                const int v = kLfoSine[static_cast<std::size_t>(j)];
                lfoValue = (high & 128) ? -v - 1 : v;
                break;
            }
            case LfoWave::SampleAndHold:
                // A new value once a cycle, when the phase passes its middle.
                if (before < 0x8000 && lfoPhase >= 0x8000) {
                    randomValue = static_cast<std::uint8_t>(179 * randomValue + 17);
                    lfoValue = static_cast<std::int8_t>(randomValue);
                }
                break;
        }
    }

    // One tick of the firmware's control clock.
    void Tick() {
        AdvanceLfo();
        // The delay counts up; once it is over, the fade steps up every tick.
        delayCount += delayStep;
        if (delayCount > 0xFFFF) {
            fade = std::min(255, fade + fadeStep);
            delayCount = 0xFFFF;
        }
        // Amplitude: never a boost; the attenuation follows the LFO linearly in amplitude,
        // none at its top, the most at its bottom.
        const int ampDepth = (Scale99(ampModDepth) * fade) >> 8;
        const int m = std::min(255, (ampDepth * (127 - lfoValue)) >> 8);
        ampModRegister = tables::kAmpModRegister[static_cast<std::size_t>(255 - m)];
        if (pitchTick)
            AdvancePitch();
        pitchTick = !pitchTick;
        const int pitchDepth = (Scale99(pitchModDepth) * fade) >> 8;
        const int magnitude = ((lfoValue < 0 ? -lfoValue : lfoValue) * pitchModSensitivity) >> 8;
        pitchMod = ((lfoValue < 0 ? -magnitude : magnitude) * pitchDepth) >> 1;
    }

    // At the start of each control block: the ticks that have come by, and with them each
    // operator's modulation and phase step.
    void UpdateControls() {
        const std::int64_t due =
            samplesPlayed * kTickMillihertz / (1000 * std::int64_t{sampleRate}) + 1;
        if (ticks == due)
            return;
        while (ticks < due) {
            Tick();
            ++ticks;
        }
        // The voice's word: key and pitch envelope, as the firmware sends it to the chip.
        const std::int32_t voiceWord =
            std::max(0, keyWord + pitchLevel - kKeyWordOffset) + kMasterTuneCentre;
        const std::int32_t ratioLog = 16 * (voiceWord - kOneHertzWord) + 4 * pitchMod;
        for (Operator& op : ops) {
            op.ampMod = op.ampModSensitivity == 0 ? 0 : ampModRegister << op.ampModSensitivity;
            const std::int32_t log =
                op.fixedFrequency ? op.logFrequency : ratioLog + op.logFrequency;
            if (log != op.stepLog) {
                op.step = PhaseStep(log, sampleRate);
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
            op.AdvanceEnvelope();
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
        // The output stage: AC-coupled as the instrument's output is (two one-pole
        // high-passes in turn, their low-passes moved once a block by the block's mean and
        // glided across it), then scaled so that six carriers at full level in phase stay
        // within range. Divisions, not shifts, move the low-passes: they round towards 0, so
        // silence settles at 0.
        std::int64_t sum = 0;
        for (int n = 0; n < kControlBlock; ++n)
            sum += mix[static_cast<std::size_t>(n)];
        const std::int64_t mean = sum * 256 / kControlBlock;
        const std::int64_t before = lowPassed[0] + lowPassed[1];
        lowPassed[0] += (mean - lowPassed[0]) * couplingStep / 65536;
        lowPassed[1] += (mean - lowPassed[0] - lowPassed[1]) * couplingStep / 65536;
        const std::int64_t after = lowPassed[0] + lowPassed[1];
        auto offset = static_cast<std::int32_t>(before);
        const auto glide = static_cast<std::int32_t>((after - before) / kControlBlock);
        for (int n = 0; n < kControlBlock; ++n) {
            offset += glide;
            // Rounded to the nearest step, so that quiet notes keep their level.
            const std::int32_t coupled = mix[static_cast<std::size_t>(n)] * 256 - offset;
            const std::int32_t out =
                (coupled * kOutputGain + (1 << (kOutputShift + 7))) >> (kOutputShift + 8);
            block[static_cast<std::size_t>(n)] =
                static_cast<std::int16_t>(std::clamp(out, -32768, 32767));
        }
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
    s.couplingStep = (kCouplingCorner + s.sampleRate / 2) / s.sampleRate;
    const int key = std::clamp(note, 0, 127);
    const int strength = std::clamp(velocity, 1, 127);
    const int transpose = Field(voice[packed::kTranspose], 0x7F, 48);
    s.note = key + transpose - 24;

    s.algorithm = kAlgorithms[static_cast<std::size_t>(voice[packed::kAlgorithm] & 0x1F)];
    s.feedbackInto = s.algorithm.feedbackInto - 1;
    s.feedbackFrom = s.algorithm.feedbackFrom - 1;
    s.feedback = voice[packed::kFeedbackKeySync] & 0x07;
    for (std::size_t i = 0; i < kOperatorCount; ++i) {
        for (std::size_t j = 0; j < kOperatorCount; ++j) {
            if (s.algorithm.modulators[i] & (1u << j))
                s.inputs[i][s.inputCount[i]++] = static_cast<std::uint8_t>(j);
        }
    }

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
            op.speeds[stage] = EnvelopeSpeed(
                ChipRate(settings.rates[stage], s.note, settings.rateScaling), s.sampleRate);
        }
        op.fixedFrequency = settings.fixedFrequency;
        // The operator's word as the firmware sends it; the chip adds it to the voice's word
        // (ratio) or plays it alone (fixed), with the detune.
        const std::int32_t detune = DetuneLog(settings.detune, s.note);
        if (settings.fixedFrequency) {
            op.logFrequency = 16 * (kFixedRange[static_cast<std::size_t>(settings.coarse & 3)] +
                                    kFixedFineStep * settings.fine) +
                              detune;
        } else {
            const std::int32_t word =
                (kCoarseRatio[static_cast<std::size_t>(settings.coarse)] +
                 tables::kFineRatio[static_cast<std::size_t>(settings.fine)] + kRatioWordOffset) &
                ~1;
            op.logFrequency = 16 * word + detune;
        }
        op.ampModSensitivity = settings.ampModSensitivity;
        // A voice starts from its release level, as a key that was let go long ago.
        op.level = op.targets[3] * kLevelStep;
        op.StartStage(0);
    }

    for (std::size_t stage = 0; stage < 4; ++stage) {
        const int level = Field(voice[packed::kPitchEgLevel1 + stage], 0x7F, 99);
        const int rate = Field(voice[packed::kPitchEgRate1 + stage], 0x7F, 99);
        s.pitchTargets[stage] = kPitchEgLevel[static_cast<std::size_t>(level)] * 128;
        s.pitchRates[stage] = kPitchEgRate[static_cast<std::size_t>(rate)];
    }
    s.pitchLevel = s.pitchTargets[3];
    s.pitchStep = 0;
    s.keyWord = KeyWord(s.note);

    const int speed = Field(voice[packed::kLfoSpeed], 0x7F, 99);
    const int delay = Field(voice[packed::kLfoDelay], 0x7F, 99);
    s.pitchModDepth = Field(voice[packed::kLfoPitchDepth], 0x7F, 99);
    s.ampModDepth = Field(voice[packed::kLfoAmpDepth], 0x7F, 99);
    const std::uint8_t lfoByte = voice[packed::kLfoSyncWavePms];
    s.wave = static_cast<LfoWave>(Field(static_cast<std::uint8_t>(lfoByte >> 1), 0x07, 5));
    s.pitchModSensitivity = kPitchModSensitivity[static_cast<std::size_t>((lfoByte >> 4) & 0x07)];
    // The LFO's step a tick: 11 a step of the scaled speed, more steeply from 160.
    const int a = std::max(1, Scale99(speed));
    s.lfoStep = static_cast<std::uint16_t>(a < 160 ? 11 * a : a * (11 + ((a - 160) >> 2)));
    // Key sync starts the LFO just before the middle of its cycle; a free-running LFO is
    // wherever it is, here at the start.
    s.lfoPhase = (lfoByte & 0x01) ? 0x7FFF : 0;
    // The delay: the count's step a tick, and the fade's step once it is over. A delay of 0
    // leaves the LFO faded in.
    const int untilFade = 99 - delay;
    s.delayStep = static_cast<std::uint32_t>((16 + (untilFade & 15)) << (2 + (untilFade >> 4)));
    s.fadeStep = std::max(1, static_cast<int>(s.delayStep >> 8));
    if (delay != 0) {
        s.delayCount = 0;
        s.fade = 0;
    } else {
        s.fade = 255;
    }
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
    state_->StartPitchStage(4);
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
