#include "convert/fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <utility>

#include "convert/sound_distance.h"
#include "sound/algorithms.h"
#include "sound/engine.h"
#include "voice/dx9.h"
#include "voice/parameters.h"

namespace korvane {

namespace {

using fit::Exp2;
using fit::Log2;

constexpr int kMaxLevel = 99;
constexpr int kMaxCoarse = 31;
constexpr int kMaxFine = 99;
constexpr int kCentreTranspose = 24;
constexpr int kHighestTranspose = 35;  // 36 and up trip the DX9's LFO fault
constexpr int kMaxTranspose = 48;
constexpr int kReferenceKey = 60;
// The held and released time of the fit's reference notes.
constexpr int kHoldMilliseconds = fit::kCheckMeasure.holdMilliseconds;
constexpr int kReleaseMilliseconds = fit::kCheckMeasure.releaseMilliseconds;
constexpr double kDbPerLog2 = 6.0205999132796239;  // 20 log10(2)
// A fixed frequency further than a quarter semitone from every ratio is not kept.
constexpr double kQuarterSemitone = 1.0 / 48.0;
// A loss above this is a fit that sounds clearly apart from its original.
constexpr double kFarLoss = 0.25;
// What a silent candidate counts as when the original sounds: further than any sound.
constexpr double kSilentLoss = 1e300;

constexpr std::uint8_t kOscillatorModeBit = 0x01;
constexpr std::uint8_t kAmsBits = 0x03;
constexpr std::uint8_t kLfoKeySyncBit = 0x01;
constexpr std::uint8_t kFeedbackBits = 0x07;

void Set(PackedVoice& v, std::size_t offset, int shift, int bits, int value) {
    const int mask = ((1 << bits) - 1) << shift;
    v[offset] = static_cast<std::uint8_t>((v[offset] & ~mask) | ((value << shift) & mask));
}

std::size_t BlockOf(int dx7Operator) {
    return static_cast<std::size_t>(6 - dx7Operator) * packed::kOperatorBlockSize;
}

// --- What one operator field means ---

int Level(const PackedVoice& v, int op) {
    return v[BlockOf(op) + packed::kOutputLevel];
}
void SetLevel(PackedVoice& v, int op, int level) {
    v[BlockOf(op) + packed::kOutputLevel] = static_cast<std::uint8_t>(level);
}
bool IsFixed(const PackedVoice& v, int op) {
    return (v[BlockOf(op) + packed::kModeCoarse] & kOscillatorModeBit) != 0;
}
int Coarse(const PackedVoice& v, int op) {
    return ReadParameter(v, OperatorParameter(op, unpacked::kCoarse));
}
void SetCoarse(PackedVoice& v, int op, int coarse) {
    WriteParameter(v, OperatorParameter(op, unpacked::kCoarse), coarse);
}
int Fine(const PackedVoice& v, int op) {
    return v[BlockOf(op) + packed::kFine];
}
int EgPeak(const PackedVoice& v, int op) {
    const std::uint8_t* levels = v.data() + BlockOf(op) + packed::kEgLevel1;
    return std::max({levels[0], levels[1], levels[2]});
}
int Feedback(const PackedVoice& v) {
    return v[packed::kFeedbackKeySync] & kFeedbackBits;
}
bool IsSilent(const PackedVoice& v, int op) {
    return Level(v, op) == 0 || EgPeak(v, op) == 0;
}

// What the DX9 keeps of an operator's keyboard scaling and velocity.
void MakeDx9Scaling(std::uint8_t* block) {
    block[packed::kBreakPoint] = dx9::kBreakPoint;
    block[packed::kLeftDepth] = dx9::kLeftDepth;
    block[packed::kCurves] = dx9::kCurves;
    block[packed::kAmsVelocity] &= kAmsBits;
}

bool HasDx9Scaling(const std::uint8_t* block) {
    return block[packed::kBreakPoint] == dx9::kBreakPoint &&
           block[packed::kLeftDepth] == dx9::kLeftDepth && block[packed::kCurves] == dx9::kCurves &&
           (block[packed::kAmsVelocity] & ~kAmsBits) == 0;
}

bool HasNoScaling(const std::uint8_t* block) {
    return block[packed::kLeftDepth] == 0 && block[packed::kRightDepth] == 0 &&
           (block[packed::kAmsVelocity] & ~kAmsBits) == 0;
}

// --- Levels as the engine plays them ---

// A voice of operator 6 alone, a carrier at ratio 1 with the block's output level, keyboard
// scaling and velocity sensitivity; its envelope is the block's when `withEnvelope`, else held
// at full level.
PackedVoice ProbeVoice(const std::uint8_t* block, bool withEnvelope) {
    PackedVoice probe{};
    for (int op = 1; op <= 6; ++op)
        probe[BlockOf(op) + packed::kRateScalingDetune] = dx9::kDroppedOperatorDetune;
    std::uint8_t* out = probe.data() + BlockOf(6);
    if (withEnvelope) {
        std::copy_n(block + packed::kEgRate1, 8, out + packed::kEgRate1);
    } else {
        std::fill_n(out + packed::kEgRate1, 4, std::uint8_t{99});
        std::fill_n(out + packed::kEgLevel1, 3, std::uint8_t{99});
    }
    std::copy_n(block + packed::kBreakPoint, 4, out + packed::kBreakPoint);
    out[packed::kAmsVelocity] = block[packed::kAmsVelocity] & ~kAmsBits;
    out[packed::kOutputLevel] = block[packed::kOutputLevel];
    out[packed::kModeCoarse] = 1 << 1;
    // The rate scaling shapes the envelope at the reference keys; the detune is centred.
    out[packed::kRateScalingDetune] =
        static_cast<std::uint8_t>((dx9::kDroppedOperatorDetune & ~0x07) |
                                  (withEnvelope ? block[packed::kRateScalingDetune] & 0x07 : 0));
    std::fill_n(probe.begin() + packed::kPitchEgRate1, 4, dx9::kPitchEgRate);
    std::fill_n(probe.begin() + packed::kPitchEgLevel1, 4, dx9::kPitchEgLevel);
    probe[packed::kAlgorithm] = 31;
    probe[packed::kTranspose] = kCentreTranspose;
    return probe;
}

// The RMS of one operator alone, as a steady sine at the reference velocity, with its output
// level, keyboard scaling and velocity sensitivity and nothing else.
double ProbeAmplitude(const std::uint8_t* block, int note) {
    const PackedVoice probe = ProbeVoice(block, false);
    constexpr int kRate = 8000;
    constexpr std::size_t kSettle = 256;
    constexpr std::size_t kMeasured = 1024;
    std::array<std::int16_t, kSettle + kMeasured> samples{};
    sound::NoteRenderer renderer(probe, note, fit::kReferenceVelocity, kRate);
    renderer.Render(samples.data(), samples.size());
    double sum = 0.0;
    for (std::size_t i = kSettle; i < samples.size(); ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / kMeasured);
}

// log2 of the amplitude each output level gives, measured once from the engine.
const std::array<double, kMaxLevel + 1>& LevelLog2Table() {
    static const std::array<double, kMaxLevel + 1> table = [] {
        std::array<double, kMaxLevel + 1> t{};
        std::array<std::uint8_t, packed::kOperatorBlockSize> block{};
        block[packed::kBreakPoint] = dx9::kBreakPoint;
        block[packed::kCurves] = dx9::kCurves;
        for (int level = 0; level <= kMaxLevel; ++level) {
            block[packed::kOutputLevel] = static_cast<std::uint8_t>(level);
            t[static_cast<std::size_t>(level)] = Log2(ProbeAmplitude(block.data(), kReferenceKey));
        }
        // An engine too coarse to tell two levels apart still ranks the higher one louder.
        for (int level = 1; level <= kMaxLevel; ++level) {
            double& here = t[static_cast<std::size_t>(level)];
            here = std::max(here, t[static_cast<std::size_t>(level) - 1]);
        }
        return t;
    }();
    return table;
}

// log2 of what the DX9's own keyboard scaling (right depth 0-99 on its fixed curve and break
// point) leaves of a full-level operator at each reference key, measured once.
const std::array<std::array<double, fit::kReferenceNotes.size()>, kMaxLevel + 1>&
Dx9ScalingTable() {
    static const auto table = [] {
        std::array<std::array<double, fit::kReferenceNotes.size()>, kMaxLevel + 1> t{};
        std::array<std::uint8_t, packed::kOperatorBlockSize> block{};
        block[packed::kBreakPoint] = dx9::kBreakPoint;
        block[packed::kCurves] = dx9::kCurves;
        block[packed::kOutputLevel] = kMaxLevel;
        const double full = LevelLog2Table()[kMaxLevel];
        for (int depth = 0; depth <= kMaxLevel; ++depth) {
            block[packed::kRightDepth] = static_cast<std::uint8_t>(depth);
            for (std::size_t n = 0; n < fit::kReferenceNotes.size(); ++n) {
                t[static_cast<std::size_t>(depth)][n] =
                    Log2(ProbeAmplitude(block.data(), fit::kReferenceNotes[n])) - full;
            }
        }
        return t;
    }();
    return table;
}

// How much of the reference note one operator fills, its envelope included: the mean over
// short frames, from key down to the end of the release, of its level above the loss's floor
// as a share of the range from the floor to full level (0 never heard, 1 full throughout).
// The loss averages dB over frames, so an operator that sounds for a moment counts for less
// than its peak says.
double ProbePresence(const std::uint8_t* block) {
    constexpr int kRate = 8000;
    constexpr std::size_t kFrame = 256;
    const std::vector<std::int16_t> samples = sound::RenderNote(
        ProbeVoice(block, true),
        {kReferenceKey, fit::kReferenceVelocity, kHoldMilliseconds, kReleaseMilliseconds, kRate});
    const double full = LevelLog2Table()[kMaxLevel];
    double sum = 0.0;
    std::size_t frames = 0;
    for (std::size_t start = 0; start + kFrame <= samples.size(); start += kFrame) {
        double power = 0.0;
        for (std::size_t i = start; i < start + kFrame; ++i)
            power += static_cast<double>(samples[i]) * samples[i];
        if (power > 0.0) {
            const double db = kDbPerLog2 * (0.5 * Log2(power / kFrame) - full);
            sum += std::clamp(db - fit::kFloorDb, 0.0, -fit::kFloorDb) / -fit::kFloorDb;
        }
        ++frames;
    }
    return frames == 0 ? 0.0 : sum / static_cast<double>(frames);
}

// The output level whose amplitude is nearest 2^`log2Amplitude`; ties go to `preferred`'s
// side (the nearest to it).
int LevelForLog2(double log2Amplitude, int preferred) {
    const auto& table = LevelLog2Table();
    int best = preferred;
    double bestError = std::fabs(table[static_cast<std::size_t>(preferred)] - log2Amplitude);
    for (int level = 0; level <= kMaxLevel; ++level) {
        const double error = std::fabs(table[static_cast<std::size_t>(level)] - log2Amplitude);
        if (error < bestError ||
            (error == bestError && std::abs(level - preferred) < std::abs(best - preferred))) {
            best = level;
            bestError = error;
        }
    }
    return best;
}

// --- The original, measured once ---

struct OperatorFacts {
    double log2Level = 0.0;  // log2 amplitude at the reference, as the DX7 plays it
    double amplitude = 0.0;  // relative to a full-level operator, envelope peak included
    int dx9Level = 0;        // the output level and right depth that keep log2Level on
    int dx9Depth = 0;        // the DX9, note by note
};

// How the score weighs each carrier: by its peak, or by how much of the note it fills (see
// ProbePresence). Each ranks some voices' best layouts far down; the fit hears the best of both.
enum class Weighing { Peak, Presence };

struct Weights {
    std::array<double, 6> carrierShare{};  // of the carriers' power; [op - 1]
    std::array<double, 6> audibility{};    // share of the heard sound each operator shapes
};

struct Original {
    PackedVoice voice;
    const sound::Algorithm* algorithm = nullptr;
    std::array<OperatorFacts, 6> ops{};  // [op - 1]
    std::array<Weights, 2> weights{};    // [Weighing]
    double carrierPower = 0.0;           // the sum of the carriers' squared amplitudes
};

bool Modulates(const sound::Algorithm& a, int from, int to) {
    return (a.modulators[static_cast<std::size_t>(to - 1)] >> (from - 1)) & 1;
}
bool IsCarrier(const sound::Algorithm& a, int op) {
    return (a.carriers >> (op - 1)) & 1;
}

double ModulationWeight(double amplitude) {
    // A full-level modulator bends the carrier by several radians; the effect saturates.
    const double index = 6.0 * amplitude;
    return index / (1.0 + index);
}

// Each carrier's share of the carriers' power by the weight given ([op - 1], 0 for the
// modulators), and each operator's audibility from those shares.
Weights Weigh(const Original& o, const std::array<double, 6>& carrierWeight) {
    Weights w;
    double power = 0.0;
    for (const double a : carrierWeight)
        power += a * a;
    // Links run from higher operators to lower ones, so each target is known before its
    // modulators.
    for (int op = 1; op <= 6; ++op) {
        const auto i = static_cast<std::size_t>(op - 1);
        if (power > 0.0)
            w.carrierShare[i] = carrierWeight[i] * carrierWeight[i] / power;
        double share = w.carrierShare[i];
        for (int target = 1; target < op; ++target) {
            if (Modulates(*o.algorithm, op, target))
                share += w.audibility[static_cast<std::size_t>(target - 1)];
        }
        w.audibility[i] = std::min(share, 1.0);
    }
    return w;
}

// The facts of each operator and the weights under Weighing::Peak.
Original Measure(const PackedVoice& voice) {
    Original o;
    o.voice = voice;
    o.algorithm = &sound::kAlgorithms[voice[packed::kAlgorithm]];
    const auto& table = LevelLog2Table();
    const double fullLevel = table[kMaxLevel];
    const auto& scaling = Dx9ScalingTable();
    for (int op = 1; op <= 6; ++op) {
        OperatorFacts& facts = o.ops[static_cast<std::size_t>(op - 1)];
        const std::uint8_t* block = voice.data() + BlockOf(op);
        const int level = Level(voice, op);
        facts.dx9Level = level;
        facts.dx9Depth = block[packed::kRightDepth];
        facts.log2Level = table[static_cast<std::size_t>(level)];
        if (!HasDx9Scaling(block) && !HasNoScaling(block) && level > 0) {
            // The level and right depth whose DX9 scaling comes closest, note by note, to
            // what the DX7 plays at the reference keys.
            std::array<double, fit::kReferenceNotes.size()> played{};
            double sum = 0.0;
            for (std::size_t n = 0; n < played.size(); ++n) {
                played[n] = Log2(ProbeAmplitude(block, fit::kReferenceNotes[n]));
                sum += played[n];
            }
            const double notes = static_cast<double>(played.size());
            facts.log2Level = sum / notes;
            double bestError = -1.0;
            for (int depth = 0; depth <= kMaxLevel; ++depth) {
                const auto& scaled = scaling[static_cast<std::size_t>(depth)];
                double shift = 0.0;
                for (std::size_t n = 0; n < played.size(); ++n)
                    shift += played[n] - scaled[n];
                const int fitted = LevelForLog2(shift / notes, level);
                double error = 0.0;
                for (std::size_t n = 0; n < played.size(); ++n) {
                    const double miss =
                        played[n] - scaled[n] - table[static_cast<std::size_t>(fitted)];
                    error += miss * miss;
                }
                if (bestError < 0.0 || error < bestError) {
                    bestError = error;
                    facts.dx9Level = fitted;
                    facts.dx9Depth = depth;
                }
            }
        }
        const double envelope = table[static_cast<std::size_t>(EgPeak(voice, op))] - fullLevel;
        facts.amplitude = IsSilent(voice, op) ? 0.0 : Exp2(facts.log2Level - fullLevel + envelope);
    }
    std::array<double, 6> peaks{};
    for (int op = 1; op <= 6; ++op) {
        const auto i = static_cast<std::size_t>(op - 1);
        if (IsCarrier(*o.algorithm, op))
            peaks[i] = o.ops[i].amplitude;
    }
    o.weights[static_cast<std::size_t>(Weighing::Peak)] = Weigh(o, peaks);
    for (const double a : peaks)
        o.carrierPower += a * a;
    return o;
}

// The weights under Weighing::Presence, which cost a render of each carrier.
void WeighByPresence(Original& o) {
    std::array<double, 6> presence{};
    for (int op = 1; op <= 6; ++op) {
        const auto i = static_cast<std::size_t>(op - 1);
        if (IsCarrier(*o.algorithm, op) && o.ops[i].amplitude > 0.0)
            presence[i] = ProbePresence(o.voice.data() + BlockOf(op));
    }
    o.weights[static_cast<std::size_t>(Weighing::Presence)] = Weigh(o, presence);
}

// --- Layouts ---

// positionOf[op - 1]: the DX7 operator position (3-6) the original operator takes, or 0.
struct Layout {
    int dx9Algorithm = 0;  // 0-7
    std::array<int, 6> positionOf{};
    std::array<bool, 6> active{};  // kept and heard (directly or through a kept link)
    double score = 0.0;
    // What is heard: each heard operator, whether it sounds, whom it modulates, and whether
    // the feedback stays. Layouts with the same signature sound the same.
    std::uint64_t signature = 0;
};

const sound::Algorithm& Dx9Algorithm(int index) {
    return sound::kAlgorithms[dx9::kAcceptedAlgorithms[static_cast<std::size_t>(index)]];
}

bool FeedbackKept(const Original& o, const Layout& layout) {
    const sound::Algorithm& target = Dx9Algorithm(layout.dx9Algorithm);
    const int from = o.algorithm->feedbackFrom;
    return layout.positionOf[static_cast<std::size_t>(from - 1)] == target.feedbackFrom &&
           layout.active[static_cast<std::size_t>(from - 1)];
}

// Works out which kept operators are heard and scores what the layout keeps: the carriers'
// share of the loudness, each modulation link weighted by its index and its target's
// audibility, and the feedback; links the original did not have count against it.
void Score(const Original& o, Layout& layout, Weighing weighing) {
    const Weights& w = o.weights[static_cast<std::size_t>(weighing)];
    const sound::Algorithm& target = Dx9Algorithm(layout.dx9Algorithm);
    const auto at = [&](int op) { return layout.positionOf[static_cast<std::size_t>(op - 1)]; };
    const auto linkKept = [&](int from, int to) {
        return at(from) != 0 && at(to) != 0 && Modulates(*o.algorithm, from, to) &&
               Modulates(target, at(from), at(to));
    };
    layout.active = {};
    for (int op = 1; op <= 6; ++op) {
        layout.active[static_cast<std::size_t>(op - 1)] =
            at(op) != 0 && IsCarrier(*o.algorithm, op) && IsCarrier(target, at(op)) &&
            o.ops[static_cast<std::size_t>(op - 1)].amplitude > 0.0;
    }
    // A modulator is heard when it keeps a link to a heard operator; chains are at most four
    // operators long.
    for (int pass = 0; pass < 4; ++pass) {
        for (int from = 1; from <= 6; ++from) {
            for (int to = 1; to <= 6; ++to) {
                if (layout.active[static_cast<std::size_t>(to - 1)] && linkKept(from, to) &&
                    o.ops[static_cast<std::size_t>(from - 1)].amplitude > 0.0)
                    layout.active[static_cast<std::size_t>(from - 1)] = true;
            }
        }
    }
    double score = 0.0;
    for (int op = 1; op <= 6; ++op) {
        const auto i = static_cast<std::size_t>(op - 1);
        if (!layout.active[i])
            continue;
        const double a = o.ops[i].amplitude;
        score += w.carrierShare[i];
        for (int to = 1; to <= 6; ++to) {
            const auto j = static_cast<std::size_t>(to - 1);
            if (!layout.active[j] || !Modulates(target, at(op), at(to)))
                continue;
            // The loss compares levels in dB band by band, so a modulator that moves
            // energy into other bands weighs more than its share of the power: counting
            // each link twice ranked the layouts that render closest higher, on every bank
            // tried.
            const double weight = 2.0 * w.audibility[j] * ModulationWeight(a);
            score += Modulates(*o.algorithm, op, to) ? weight : -weight;
        }
    }
    const int feedback = Feedback(o.voice);
    const bool feedbackKept = feedback > 0 && FeedbackKept(o, layout);
    if (feedbackKept) {
        const auto from = static_cast<std::size_t>(o.algorithm->feedbackFrom - 1);
        score += 0.5 * w.audibility[from] * feedback / 7.0;
    }
    layout.score = score;
    std::uint64_t signature = feedbackKept ? 1 : 0;
    for (int op = 1; op <= 6; ++op) {
        std::uint64_t bits = 0;
        if (layout.active[static_cast<std::size_t>(op - 1)]) {
            bits = 0x80 | (IsCarrier(target, at(op)) ? 0x40 : 0);
            for (int to = 1; to <= 6; ++to) {
                if (layout.active[static_cast<std::size_t>(to - 1)] &&
                    Modulates(target, at(op), at(to)))
                    bits |= 1u << (to - 1);
            }
        }
        signature |= bits << (8 * op);
    }
    layout.signature = signature;
}

// Every layout, best first by the score under `weighing`.
std::vector<Layout> RankedLayouts(const Original& o, Weighing weighing) {
    std::vector<Layout> layouts;
    layouts.reserve(15 * 8 * 24);
    for (int algorithm = 0; algorithm < 8; ++algorithm) {
        // Positions 3, 4, 5, 6 take four different operators, in every order.
        for (int a = 1; a <= 6; ++a) {
            for (int b = 1; b <= 6; ++b) {
                for (int c = 1; c <= 6; ++c) {
                    for (int d = 1; d <= 6; ++d) {
                        if (a == b || a == c || a == d || b == c || b == d || c == d)
                            continue;
                        Layout layout;
                        layout.dx9Algorithm = algorithm;
                        layout.positionOf[static_cast<std::size_t>(a - 1)] = 3;
                        layout.positionOf[static_cast<std::size_t>(b - 1)] = 4;
                        layout.positionOf[static_cast<std::size_t>(c - 1)] = 5;
                        layout.positionOf[static_cast<std::size_t>(d - 1)] = 6;
                        Score(o, layout, weighing);
                        layouts.push_back(layout);
                    }
                }
            }
        }
    }
    std::stable_sort(layouts.begin(), layouts.end(),
                     [](const Layout& a, const Layout& b) { return a.score > b.score; });
    return layouts;
}

// Operators 6-3 where they are, on the DX9 algorithm that keeps most of the original.
Layout InPlaceLayout(const Original& o) {
    Layout best;
    for (int algorithm = 0; algorithm < 8; ++algorithm) {
        Layout layout;
        layout.dx9Algorithm = algorithm;
        for (int op = 3; op <= 6; ++op)
            layout.positionOf[static_cast<std::size_t>(op - 1)] = op;
        Score(o, layout, Weighing::Peak);
        if (algorithm == 0 || layout.score > best.score)
            best = layout;
    }
    return best;
}

// --- Building a record ---

// The frequency of key 60 under transpose `transpose`, in Hz.
double ReferenceKeyHz(int transpose) {
    return 440.0 * Exp2((kReferenceKey + transpose - kCentreTranspose - 69) / 12.0);
}

double RatioOf(int coarse, int fine) {
    return (coarse == 0 ? 0.5 : static_cast<double>(coarse)) * (1.0 + fine / 100.0);
}

double FixedHz(int coarse, int fine) {
    // 1, 10, 100 or 1000 Hz, times 10^(fine / 100).
    constexpr double kLog2Of10 = 3.32192809488736234787;
    return Exp2(((coarse & 3) + fine / 100.0) * kLog2Of10);
}

struct RatioChoice {
    int coarse = 0;
    int fine = 0;
    double error = 0.0;  // in octaves
};

RatioChoice NearestRatio(double ratio) {
    RatioChoice best{0, 0, 1e9};
    const double target = Log2(ratio);
    for (int coarse = 0; coarse <= kMaxCoarse; ++coarse) {
        const double base = coarse == 0 ? 0.5 : static_cast<double>(coarse);
        const double exact = (ratio / base - 1.0) * 100.0;
        const int below = std::clamp(static_cast<int>(std::floor(exact)), 0, kMaxFine);
        for (const int fine : {below, std::min(below + 1, kMaxFine)}) {
            const double error = std::fabs(Log2(RatioOf(coarse, fine)) - target);
            if (error < best.error)
                best = {coarse, fine, error};
        }
    }
    return best;
}

// Moves the coarse setting by `octaves` (up > 0); nothing when that ratio does not exist.
std::optional<int> CoarseMovedBy(int coarse, int octaves) {
    for (; octaves > 0; --octaves) {
        coarse = coarse == 0 ? 1 : coarse * 2;
        if (coarse > kMaxCoarse)
            return std::nullopt;
    }
    for (; octaves < 0; ++octaves) {
        if (coarse == 0 || (coarse > 1 && coarse % 2 != 0))
            return std::nullopt;
        coarse = coarse == 1 ? 0 : coarse / 2;
    }
    return coarse;
}

struct Candidate {
    PackedVoice voice{};
    FitReport report;
    Layout layout;
};

// Clears what the DX9 drops or replaces, so that the record is exactly what it plays.
void CleanForDx9(PackedVoice& v, const PackedVoice& original) {
    for (int op = 1; op <= 2; ++op) {
        std::uint8_t* block = v.data() + BlockOf(op);
        std::fill_n(block, packed::kOperatorBlockSize, std::uint8_t{0});
        block[packed::kRateScalingDetune] = dx9::kDroppedOperatorDetune;
    }
    std::fill_n(v.begin() + packed::kPitchEgRate1, 4, dx9::kPitchEgRate);
    std::fill_n(v.begin() + packed::kPitchEgLevel1, 4, dx9::kPitchEgLevel);
    v[packed::kLfoSyncWavePms] &= static_cast<std::uint8_t>(~kLfoKeySyncBit);
    std::copy_n(original.begin() + packed::kName, kNameLength, v.begin() + packed::kName);
}

// Brings the transpose into 12-35 by whole octaves moved into the ratios of the heard ratio
// operators: by their coarse setting where each can take the octaves exactly, else to the
// nearest ratio where each has one within a quarter semitone (as a fixed frequency does);
// else the transpose is clamped. `heardAt` is indexed by position (3-6) less one.
void MoveTranspose(PackedVoice& v, const std::array<bool, 6>& heardAt, FitReport& report) {
    const int transpose = v[packed::kTranspose];
    if (transpose >= dx9::kLowestTranspose && transpose <= kHighestTranspose)
        return;
    FitTransposeMove move{transpose, transpose, 0, false};
    int octaves = 0;  // the ratios' move: the transpose goes the other way
    int moved = transpose;
    while (moved < dx9::kLowestTranspose) {
        moved += 12;
        --octaves;
    }
    while (moved > kHighestTranspose) {
        moved -= 12;
        ++octaves;
    }
    const auto heardRatio = [&](int op) {
        return heardAt[static_cast<std::size_t>(op - 1)] && !IsFixed(v, op);
    };
    bool exact = true;
    for (int op = 3; op <= 6; ++op) {
        if (heardRatio(op) && !CoarseMovedBy(Coarse(v, op), octaves))
            exact = false;
    }
    std::array<RatioChoice, 6> nearest{};  // [position - 1]
    bool near = !exact;
    for (int op = 3; op <= 6 && near; ++op) {
        if (!heardRatio(op))
            continue;
        RatioChoice& choice = nearest[static_cast<std::size_t>(op - 1)];
        choice = NearestRatio(RatioOf(Coarse(v, op), Fine(v, op)) * Exp2(octaves));
        if (choice.error > kQuarterSemitone)
            near = false;
        move.ratioErrorCents = std::max(move.ratioErrorCents,
                                        static_cast<int>(std::floor(choice.error * 1200.0 + 0.5)));
    }
    if (exact) {
        for (int op = 3; op <= 6; ++op) {
            if (const std::optional<int> coarse = CoarseMovedBy(Coarse(v, op), octaves))
                SetCoarse(v, op, *coarse);
        }
    } else if (near) {
        for (int op = 3; op <= 6; ++op) {
            if (!heardRatio(op))
                continue;
            const RatioChoice& choice = nearest[static_cast<std::size_t>(op - 1)];
            SetCoarse(v, op, choice.coarse);
            v[BlockOf(op) + packed::kFine] = static_cast<std::uint8_t>(choice.fine);
        }
    }
    if (exact || near) {
        move.to = moved;
        move.octavesIntoRatios = octaves;
    } else {
        move.to = std::clamp(transpose, static_cast<int>(dx9::kLowestTranspose), kHighestTranspose);
        move.clamped = true;
        move.ratioErrorCents = 0;
    }
    v[packed::kTranspose] = static_cast<std::uint8_t>(move.to);
    report.transpose = move;
}

// What a fixed frequency with no ratio within a quarter semitone of it becomes. Silence loses
// what the operator did; the ratio the DX9 reads of it (its coarse and fine values) or the
// nearest ratio keep it sounding, at another pitch. Each is a candidate: the listening chooses.
enum class FarFixed { Silenced, AsTheDx9ReadsIt, NearestRatio };

// Fixed frequencies become the nearest ratio at the reference key where one lies within a
// quarter semitone, else what `far` says.
void FixedToRatio(PackedVoice& v, const PackedVoice& source, std::array<bool, 6>& heard,
                  const std::array<int, 6>& originalOf, FarFixed far, FitReport& report) {
    for (int position = 3; position <= 6; ++position) {
        if (!IsFixed(v, position))
            continue;
        std::uint8_t* block = v.data() + BlockOf(position);
        block[packed::kModeCoarse] &= static_cast<std::uint8_t>(~kOscillatorModeBit);
        const int op = originalOf[static_cast<std::size_t>(position - 1)];
        if (op == 0 || !heard[static_cast<std::size_t>(op - 1)])
            continue;
        const double hz = FixedHz(Coarse(source, op), Fine(source, op));
        FitFrequencyMove move;
        move.dx7Operator = op;
        move.fixedCentiHz = static_cast<int>(std::floor(hz * 100.0 + 0.5));
        const RatioChoice choice = NearestRatio(hz / ReferenceKeyHz(v[packed::kTranspose]));
        if (choice.error <= kQuarterSemitone || far == FarFixed::NearestRatio) {
            SetCoarse(v, position, choice.coarse);
            block[packed::kFine] = static_cast<std::uint8_t>(choice.fine);
        } else if (far == FarFixed::Silenced) {
            block[packed::kOutputLevel] = 0;
            heard[static_cast<std::size_t>(op - 1)] = false;
            move.silenced = true;
        }
        if (!move.silenced) {
            move.coarse = Coarse(v, position);
            move.fine = Fine(v, position);
        }
        report.frequencyMoves.push_back(move);
    }
}

void ListOperators(const Original& o, const PackedVoice& v, const std::array<bool, 6>& heard,
                   const std::array<int, 6>& originalOf, FitReport& report) {
    for (int position = 3; position <= 6; ++position) {
        const int op = originalOf[static_cast<std::size_t>(position - 1)];
        if (op == 0 || !heard[static_cast<std::size_t>(op - 1)])
            continue;
        report.kept.push_back({op, position - 2});
        if (Level(v, position) != Level(o.voice, op))
            report.levelChanges.push_back({op, Level(o.voice, op), Level(v, position)});
    }
    for (int op = 1; op <= 6; ++op) {
        if (!heard[static_cast<std::size_t>(op - 1)] && !IsSilent(o.voice, op))
            report.dropped.push_back({op, Level(o.voice, op)});
    }
}

// The layout built with every rule: levels folded and made up, frequencies and transpose
// moved, feedback where it still belongs.
Candidate BuildFitted(const Original& o, const Layout& layout, FarFixed far) {
    Candidate c;
    c.layout = layout;
    PackedVoice& v = c.voice;
    v = o.voice;
    v[packed::kAlgorithm] = dx9::kAcceptedAlgorithms[static_cast<std::size_t>(layout.dx9Algorithm)];
    std::array<int, 6> originalOf{};  // [position - 1]
    std::array<bool, 6> heard = layout.active;
    for (int op = 1; op <= 6; ++op) {
        const int position = layout.positionOf[static_cast<std::size_t>(op - 1)];
        if (position == 0)
            continue;
        originalOf[static_cast<std::size_t>(position - 1)] = op;
        std::copy_n(o.voice.begin() + static_cast<std::ptrdiff_t>(BlockOf(op)),
                    packed::kOperatorBlockSize,
                    v.begin() + static_cast<std::ptrdiff_t>(BlockOf(position)));
        std::uint8_t* block = v.data() + BlockOf(position);
        MakeDx9Scaling(block);
        block[packed::kRightDepth] =
            static_cast<std::uint8_t>(o.ops[static_cast<std::size_t>(op - 1)].dx9Depth);
        block[packed::kOutputLevel] =
            static_cast<std::uint8_t>(heard[static_cast<std::size_t>(op - 1)]
                                          ? o.ops[static_cast<std::size_t>(op - 1)].dx9Level
                                          : 0);
    }

    const sound::Algorithm& target = Dx9Algorithm(layout.dx9Algorithm);
    // The kept carriers are raised together to the loudness of all the original's carriers.
    double keptPower = 0.0;
    for (int op = 1; op <= 6; ++op) {
        const auto i = static_cast<std::size_t>(op - 1);
        if (heard[i] && IsCarrier(*o.algorithm, op))
            keptPower += o.ops[i].amplitude * o.ops[i].amplitude;
    }
    if (keptPower > 0.0 && keptPower < o.carrierPower) {
        const double gain = 0.5 * Log2(o.carrierPower / keptPower);
        for (int op = 1; op <= 6; ++op) {
            const auto i = static_cast<std::size_t>(op - 1);
            const int position = layout.positionOf[i];
            if (!heard[i] || !IsCarrier(target, position))
                continue;
            const double raised =
                LevelLog2Table()[static_cast<std::size_t>(Level(v, position))] + gain;
            SetLevel(v, position,
                     std::max(Level(v, position), LevelForLog2(raised, Level(v, position))));
        }
    }

    c.report.dx7Algorithm = o.voice[packed::kAlgorithm] + 1;
    c.report.dx9Algorithm = layout.dx9Algorithm + 1;
    std::array<bool, 6> heardAt{};
    for (int position = 3; position <= 6; ++position) {
        const int op = originalOf[static_cast<std::size_t>(position - 1)];
        heardAt[static_cast<std::size_t>(position - 1)] =
            op != 0 && heard[static_cast<std::size_t>(op - 1)];
    }
    MoveTranspose(v, heardAt, c.report);
    FixedToRatio(v, o.voice, heard, originalOf, far, c.report);

    const int feedback = Feedback(o.voice);
    const int kept = FeedbackKept(o, layout) ? feedback : 0;
    Set(v, packed::kFeedbackKeySync, 0, 3, kept);
    if (kept != feedback)
        c.report.feedback = FitFeedbackChange{feedback, kept};

    CleanForDx9(v, o.voice);
    ListOperators(o, v, heard, originalOf, c.report);
    return c;
}

// The voice on DX9 algorithm `dx9Algorithm` (0-7) after the DX9's round trip, its name kept.
PackedVoice TodayRecord(const PackedVoice& voice, int dx9Algorithm) {
    PackedVoice v = voice;
    v[packed::kAlgorithm] = dx9::kAcceptedAlgorithms[static_cast<std::size_t>(dx9Algorithm)];
    PackedVoice today = Dx9RoundTrip(v, 1);
    std::copy_n(v.begin() + packed::kName, kNameLength, today.begin() + packed::kName);
    return today;
}

// What the DX9 plays today, made a record it loads as written (only an extreme transpose
// still moves).
Candidate BuildToday(const Original& o) {
    Candidate c;
    const bool loads = JudgeForDx9(o.voice).loads;
    Layout layout;
    if (loads) {
        layout.dx9Algorithm = static_cast<int>(std::find(dx9::kAcceptedAlgorithms.begin(),
                                                         dx9::kAcceptedAlgorithms.end(),
                                                         o.voice[packed::kAlgorithm]) -
                                               dx9::kAcceptedAlgorithms.begin());
        for (int op = 3; op <= 6; ++op)
            layout.positionOf[static_cast<std::size_t>(op - 1)] = op;
        Score(o, layout, Weighing::Peak);
    } else {
        layout = InPlaceLayout(o);
    }
    c.layout = layout;
    c.voice = TodayRecord(o.voice, layout.dx9Algorithm);
    c.report.dx7Algorithm = o.voice[packed::kAlgorithm] + 1;
    c.report.dx9Algorithm = layout.dx9Algorithm + 1;
    c.report.keptAsTheDx9PlaysIt = true;
    std::array<bool, 6> heard{};
    std::array<int, 6> originalOf{};
    for (int op = 3; op <= 6; ++op) {
        heard[static_cast<std::size_t>(op - 1)] = !IsSilent(o.voice, op);
        originalOf[static_cast<std::size_t>(op - 1)] = op;
    }
    // On a voice the DX9 refuses, the in-place algorithm may put another operator in the
    // feedback slot. The feedback stays there, as it is the baseline the fit is judged against;
    // the in-place layout without it is among the fit's own candidates.
    if (o.voice[packed::kTranspose] < dx9::kLowestTranspose) {
        c.report.transpose =
            FitTransposeMove{o.voice[packed::kTranspose], dx9::kLowestTranspose, 0, true};
    }
    if (c.voice[packed::kTranspose] > kHighestTranspose) {
        // The DX9's LFO fault replaced the LFO byte; the moved transpose no longer trips it.
        c.voice[packed::kLfoSyncWavePms] = o.voice[packed::kLfoSyncWavePms] & dx9::kKeptLfoBits;
        MoveTranspose(c.voice, heard, c.report);
    }
    ListOperators(o, c.voice, heard, originalOf, c.report);
    return c;
}

bool PlaysAsWritten(const PackedVoice& v) {
    if (!JudgeForDx9(v).loads || v[packed::kTranspose] > kHighestTranspose)
        return false;
    PackedVoice back = Dx9RoundTrip(v, 1);
    std::copy_n(v.begin() + packed::kName, kNameLength, back.begin() + packed::kName);
    return back == v;
}

// Whether any carrier of the record can sound: one with a level and an envelope that rises.
bool SomeCarrierSounds(const PackedVoice& v) {
    const sound::Algorithm& algorithm = sound::kAlgorithms[v[packed::kAlgorithm] & 0x1F];
    for (int op = 1; op <= 6; ++op) {
        if (IsCarrier(algorithm, op) && !IsSilent(v, op))
            return true;
    }
    return false;
}

bool FixedAmongKept(const PackedVoice& v) {
    for (int op = 3; op <= 6; ++op) {
        if (IsFixed(v, op))
            return true;
    }
    return false;
}

const fit::SoundAnalyzer& CheckAnalyzer() {
    static const fit::SoundAnalyzer analyzer(fit::kCheckMeasure);
    return analyzer;
}

const fit::SoundAnalyzer& LossAnalyzer() {
    static const fit::SoundAnalyzer analyzer(fit::kLossMeasure);
    return analyzer;
}

fit::VoiceSound OnDx9(const fit::SoundAnalyzer& analyzer, const PackedVoice& v, int threads) {
    return analyzer.Listen(sound::VoiceToRender(v, sound::Playback::AsDx9), threads);
}

// Levels folded from probes of single operators miss how operators combine. Each heard
// operator of `voice` (carriers first, whose level the ear follows most) moves by 8, then 4,
// then 2 steps, up or down, where `lossOf` says that comes closer than `loss`; at most
// `renders` trials.
template <typename LossOf>
void TuneLevels(PackedVoice& voice, double& loss, const sound::Algorithm& target, int renders,
                const LossOf& lossOf) {
    for (const int size : {8, 4, 2}) {
        for (const bool carriers : {true, false}) {
            for (int position = 3; position <= 6; ++position) {
                const int level = Level(voice, position);
                if (level == 0 || IsCarrier(target, position) != carriers)
                    continue;
                for (const int step : {-size, size}) {
                    const int moved = std::clamp(level + step, 1, kMaxLevel);
                    if (moved == level || renders <= 0)
                        continue;
                    --renders;
                    PackedVoice trial = voice;
                    SetLevel(trial, position, moved);
                    const double trialLoss = lossOf(trial);
                    if (trialLoss < loss) {
                        loss = trialLoss;
                        voice = trial;
                        break;
                    }
                }
            }
        }
    }
}

// The thorough fit's search: a compass search over what the DX9 keeps of the kept operators
// (output level, envelope rates and levels, coarse and fine ratio, detune) and the feedback.
// Each round tries every parameter one step up and one down, all heard at once, and takes the
// single move that comes closest; where none comes closer the steps halve, down to one. It
// stops when `renders` trials are spent or no step is left. Only ever moves closer by `lossOf`.
struct SearchField {
    std::size_t offset;  // in an unpacked operator block, or in the record for the feedback
    int low;
    int high;
    int firstStep;
};

constexpr SearchField kSearchedOperatorFields[] = {
    {unpacked::kOutputLevel, 1, 99, 8},   {unpacked::kEgRate1, 0, 99, 16},
    {unpacked::kEgRate1 + 1, 0, 99, 16},  {unpacked::kEgRate1 + 2, 0, 99, 16},
    {unpacked::kEgRate1 + 3, 0, 99, 16},  {unpacked::kEgLevel1, 0, 99, 16},
    {unpacked::kEgLevel1 + 1, 0, 99, 16}, {unpacked::kEgLevel1 + 2, 0, 99, 16},
    {unpacked::kEgLevel1 + 3, 0, 99, 16}, {unpacked::kCoarse, 0, 31, 1},
    {unpacked::kFine, 0, 99, 8},          {unpacked::kDetune, 0, 14, 2},
};
constexpr SearchField kSearchedFeedback{unpacked::kFeedback, 0, 7, 2};

template <typename LossOfAll>
int SearchFurther(PackedVoice& voice, double& loss, int renders, const LossOfAll& lossOfAll) {
    struct Knob {
        const Parameter* parameter;
        const SearchField* field;
        int step;
    };
    std::vector<Knob> knobs;
    for (int position = 3; position <= 6; ++position) {
        if (IsSilent(voice, position))
            continue;
        for (const SearchField& field : kSearchedOperatorFields)
            knobs.push_back({&OperatorParameter(position, field.offset), &field, field.firstStep});
    }
    knobs.push_back(
        {&ParameterAt(kSearchedFeedback.offset), &kSearchedFeedback, kSearchedFeedback.firstStep});
    int moves = 0;
    while (renders > 0) {
        std::vector<PackedVoice> trials;
        for (const Knob& p : knobs) {
            if (p.step == 0)
                continue;
            const int value = ReadParameter(voice, *p.parameter);
            for (const int sign : {-1, 1}) {
                const int moved = std::clamp(value + sign * p.step, p.field->low, p.field->high);
                if (moved == value)
                    continue;
                PackedVoice trial = voice;
                WriteParameter(trial, *p.parameter, moved);
                trials.push_back(trial);
            }
        }
        if (trials.empty())
            break;
        if (static_cast<int>(trials.size()) > renders)
            trials.resize(static_cast<std::size_t>(renders));
        renders -= static_cast<int>(trials.size());
        const std::vector<double> losses = lossOfAll(trials);
        std::size_t best = trials.size();
        for (std::size_t i = 0; i < trials.size(); ++i) {
            if (losses[i] < loss && (best == trials.size() || losses[i] < losses[best]))
                best = i;
        }
        if (best == trials.size()) {
            bool left = false;
            for (Knob& p : knobs) {
                p.step /= 2;
                left = left || p.step > 0;
            }
            if (!left)
                break;
            continue;
        }
        voice = trials[best];
        loss = losses[best];
        ++moves;
    }
    return moves;
}

}  // namespace

PackedVoice ReadAsDx9Would(const PackedVoice& voice, std::vector<FitOutOfRangeByte>* outOfRange) {
    const PackedVoice read = ReadVoice(voice);
    if (outOfRange != nullptr) {
        for (std::size_t i = 0; i < voice.size(); ++i) {
            if (read[i] != voice[i])
                outOfRange->push_back({i, voice[i], read[i]});
        }
    }
    return read;
}

PackedVoice Dx9PlaysToday(const PackedVoice& voice) {
    const PackedVoice v = ReadAsDx9Would(voice);
    const auto own = std::find(dx9::kAcceptedAlgorithms.begin(), dx9::kAcceptedAlgorithms.end(),
                               v[packed::kAlgorithm]);
    const int algorithm = own != dx9::kAcceptedAlgorithms.end()
                              ? static_cast<int>(own - dx9::kAcceptedAlgorithms.begin())
                              : InPlaceLayout(Measure(v)).dx9Algorithm;
    return TodayRecord(v, algorithm);
}

FitResult FitToDx9(const PackedVoice& input, const FitOptions& options) {
    FitResult result{input, {}};
    const PackedVoice voice = ReadAsDx9Would(input, &result.report.outOfRange);
    result.report.dx7Algorithm = voice[packed::kAlgorithm] + 1;
    const bool clean = result.report.outOfRange.empty();
    const bool loads = JudgeForDx9(input).loads;
    if (clean && PlaysAsWritten(voice)) {
        result.report.dx9Algorithm = JudgeForDx9(voice).dx9Algorithm.value_or(1);
        return result;
    }

    Original original = Measure(voice);
    WeighByPresence(original);
    const fit::SoundAnalyzer& check = CheckAnalyzer();

    std::vector<Candidate> candidates;
    candidates.push_back(BuildToday(original));
    const PackedVoice before = TodayRecord(voice, candidates.front().layout.dx9Algorithm);
    const std::vector<fit::VoiceSound> first = check.ListenAll(
        std::array{voice, sound::VoiceToRender(candidates.front().voice, sound::Playback::AsDx9)},
        options.threads);
    const fit::VoiceSound& reference = first[0];
    const fit::VoiceSound& today = first[1];
    // The DX9 plays the record as written, but for operators 1 and 2.
    const bool playedAsWritten = clean && loads && !FixedAmongKept(voice) &&
                                 voice[packed::kTranspose] >= dx9::kLowestTranspose &&
                                 voice[packed::kTranspose] <= kHighestTranspose;
    if (playedAsWritten && today.samples == reference.samples) {
        // Nothing the DX9 drops is heard: the voice stays as it is.
        result.report.dx9Algorithm = JudgeForDx9(voice).dx9Algorithm.value_or(1);
        return result;
    }

    // The two rankings taken in turn, so that the first layouts heard are the best of each.
    const std::vector<Layout> byPeak = RankedLayouts(original, Weighing::Peak);
    const std::vector<Layout> byPresence = RankedLayouts(original, Weighing::Presence);
    std::vector<Layout> layouts;
    layouts.reserve(byPeak.size() * 2);
    for (std::size_t i = 0; i < byPeak.size(); ++i) {
        layouts.push_back(byPeak[i]);
        layouts.push_back(byPresence[i]);
    }
    // Today's record keeps what the DX9 drops unfolded, so a layout that sounds like it
    // still sounds different once fitted.
    std::vector<std::uint64_t> signatures;
    const int mostLayouts = options.renderedCandidates + options.furtherCandidates;
    int layoutsTaken = 0;
    // Heard in two batches: the score ranks the layouts only roughly, so where none of the
    // first ones comes close to the original, the next ones are heard too.
    std::size_t firstBatch = 1;
    for (const Layout& layout : layouts) {
        if (layoutsTaken >= mostLayouts)
            break;
        // A layout that keeps nothing heard is no fit, whatever the measure says of silence.
        if (layout.signature <= 1 ||
            std::find(signatures.begin(), signatures.end(), layout.signature) != signatures.end())
            continue;
        signatures.push_back(layout.signature);
        bool taken = false;
        for (const FarFixed far :
             {FarFixed::Silenced, FarFixed::AsTheDx9ReadsIt, FarFixed::NearestRatio}) {
            Candidate c = BuildFitted(original, layout, far);
            // Kept carriers that all end silent play nothing of the original.
            const bool seen =
                !SomeCarrierSounds(c.voice) ||
                std::any_of(candidates.begin(), candidates.end(),
                            [&](const Candidate& other) { return other.voice == c.voice; });
            if (!seen) {
                candidates.push_back(std::move(c));
                taken = true;
            }
        }
        if (taken && ++layoutsTaken == options.renderedCandidates)
            firstBatch = candidates.size();
    }
    if (layoutsTaken < options.renderedCandidates)
        firstBatch = candidates.size();

    // Where the original sounds, a candidate that is silent (every band of every note at the
    // floor) is no fit, however close the measure puts it: a sound further than silence from
    // the original still keeps more of it. Today's sound is kept only when nothing else sounds.
    const bool originalSounds = fit::DistanceToSilence(reference) > 0.0;
    const auto lossOf = [&](const fit::VoiceSound& sound) {
        return originalSounds && fit::DistanceToSilence(sound) == 0.0 ? kSilentLoss
                                                                      : fit::Loss(reference, sound);
    };
    std::size_t best = 0;
    const double todayLoss = lossOf(today);
    double bestLoss = todayLoss;
    for (const auto& [from, to] :
         {std::pair{std::size_t{1}, firstBatch}, std::pair{firstBatch, candidates.size()}}) {
        if (from >= to || (from > 1 && bestLoss <= kFarLoss))
            continue;
        std::vector<PackedVoice> heard;
        for (std::size_t i = from; i < to; ++i)
            heard.push_back(sound::VoiceToRender(candidates[i].voice, sound::Playback::AsDx9));
        const std::vector<fit::VoiceSound> sounds = check.ListenAll(heard, options.threads);
        for (std::size_t i = from; i < to; ++i) {
            const double loss = lossOf(sounds[i - from]);
            if (loss < bestLoss) {
                best = i;
                bestLoss = loss;
            }
        }
    }

    if (best != 0 && bestLoss > options.tuneAboveLoss) {
        Candidate& chosen = candidates[best];
        TuneLevels(
            chosen.voice, bestLoss, Dx9Algorithm(chosen.layout.dx9Algorithm), options.tuningRenders,
            [&](const PackedVoice& trial) { return lossOf(OnDx9(check, trial, options.threads)); });
        chosen.report.levelChanges.clear();
        for (const FitKeptOperator& kept : chosen.report.kept) {
            const int from = Level(voice, kept.dx7Operator);
            const int to = Level(chosen.voice, kept.dx9Operator + 2);
            if (from != to)
                chosen.report.levelChanges.push_back({kept.dx7Operator, from, to});
        }
    }
    // The thorough fit searches on from the chosen record, today's included.
    const PackedVoice unsearched = candidates[best].voice;
    bool searched = false;
    if (options.thorough) {
        Candidate& start = candidates[best];
        double searchedLoss = bestLoss;
        const int moves = SearchFurther(
            start.voice, searchedLoss, options.thoroughRenders,
            [&](const std::vector<PackedVoice>& trials) {
                std::vector<PackedVoice> heard;
                heard.reserve(trials.size());
                for (const PackedVoice& trial : trials)
                    heard.push_back(sound::VoiceToRender(trial, sound::Playback::AsDx9));
                const std::vector<fit::VoiceSound> sounds = check.ListenAll(heard, options.threads);
                std::vector<double> losses;
                losses.reserve(sounds.size());
                for (const fit::VoiceSound& sound : sounds)
                    losses.push_back(lossOf(sound));
                return losses;
            });
        if (moves > 0) {
            searched = true;
            bestLoss = searchedLoss;
            start.report.searchMoves = moves;
            start.report.keptAsTheDx9PlaysIt = false;
            start.report.levelChanges.clear();
            for (const FitKeptOperator& kept : start.report.kept) {
                const int from = Level(voice, kept.dx7Operator);
                const int to = Level(start.voice, kept.dx9Operator + 2);
                if (from != to)
                    start.report.levelChanges.push_back({kept.dx7Operator, from, to});
            }
        }
    }
    // What the fit's measure tells apart from today's sound by less than its own error is no
    // reason to change the voice; a voice the DX9 plays as written then stays as it is.
    if ((best == 0 && !searched) || !(bestLoss < todayLoss - options.noFitMargin)) {
        if (best == 0 && searched) {
            candidates[0].voice = unsearched;
            candidates[0].report.keptAsTheDx9PlaysIt = true;
            candidates[0].report.searchMoves = 0;
        }
        best = 0;
        bestLoss = todayLoss;
        if (playedAsWritten) {
            result.report.outcome = FitOutcome::NoCloserFit;
            result.report.dx9Algorithm = JudgeForDx9(voice).dx9Algorithm.value_or(1);
            result.report.lossBefore = result.report.lossAfter =
                options.lossReport == FitLossReport::FullMeasure
                    ? fit::Loss(LossAnalyzer().Listen(voice, options.threads),
                                OnDx9(LossAnalyzer(), before, options.threads))
                    : fit::Loss(reference, today);
            return result;
        }
    }
    Candidate& chosen = candidates[best];
    result.voice = chosen.voice;
    FitReport& report = result.report;
    report.outcome = FitOutcome::Fitted;
    report.dx9Algorithm = chosen.report.dx9Algorithm;
    report.keptAsTheDx9PlaysIt = chosen.report.keptAsTheDx9PlaysIt;
    report.kept = std::move(chosen.report.kept);
    report.dropped = std::move(chosen.report.dropped);
    report.levelChanges = std::move(chosen.report.levelChanges);
    report.frequencyMoves = std::move(chosen.report.frequencyMoves);
    report.transpose = chosen.report.transpose;
    report.feedback = chosen.report.feedback;
    report.searchMoves = chosen.report.searchMoves;
    if (options.lossReport == FitLossReport::FullMeasure) {
        const std::vector<fit::VoiceSound> full = LossAnalyzer().ListenAll(
            std::array{voice, sound::VoiceToRender(before, sound::Playback::AsDx9),
                       sound::VoiceToRender(result.voice, sound::Playback::AsDx9)},
            options.threads);
        report.lossBefore = fit::Loss(full[0], full[1]);
        report.lossAfter = fit::Loss(full[0], full[2]);
    } else {
        report.lossBefore = before == candidates.front().voice
                                ? fit::Loss(reference, today)
                                : fit::Loss(reference, OnDx9(check, before, options.threads));
        report.lossAfter = bestLoss < kSilentLoss
                               ? bestLoss
                               : fit::Loss(reference, OnDx9(check, result.voice, options.threads));
    }
    return result;
}

}  // namespace korvane
