#include "voice/dx9.h"

#include <algorithm>
#include <array>

#include "report/text.h"

namespace korvane {

namespace {

constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

constexpr std::size_t kPitchEgRates = 4;
constexpr std::size_t kPitchEgLevels = 4;
constexpr std::uint8_t kLfoKeySyncBit = 0x01;
constexpr std::uint8_t kOscillatorModeBit = 0x01;
constexpr std::uint8_t kVelocityBits = 0x1C;
constexpr std::uint8_t kCurveBits = 0x0F;

struct ChangeText {
    Dx9Change change;
    std::string_view text;
};

constexpr ChangeText kChangeTexts[] = {
    {Dx9Change::OperatorsOneAndTwoDropped, "operators 1 and 2 are dropped"},
    {Dx9Change::OperatorOneDropped, "operator 1 is dropped"},
    {Dx9Change::OperatorTwoDropped, "operator 2 is dropped"},
    {Dx9Change::FixedFrequencyBecomesRatio, "fixed frequency becomes ratio"},
    {Dx9Change::BreakPointDropped, "keyboard scaling break point is reset"},
    {Dx9Change::LeftDepthDropped, "left keyboard scaling depth is dropped"},
    {Dx9Change::CurvesDropped, "keyboard scaling curves are reset"},
    {Dx9Change::VelocitySensitivityDropped, "key velocity sensitivity is dropped"},
    {Dx9Change::PitchEnvelopeIgnored, "pitch envelope is ignored"},
    {Dx9Change::LfoKeySyncDropped, "LFO key sync is dropped"},
    {Dx9Change::TransposeRaised, "transpose below -1 octave comes back as -1 octave"},
    {Dx9Change::LfoReplacedByTranspose,
     "at +1 octave or more the DX9 replaces the LFO wave and pitch modulation sensitivity"},
};

const std::uint8_t* Block(const PackedVoice& voice, std::size_t block) {
    return voice.data() + block * packed::kOperatorBlockSize;
}

// A dropped operator as the DX9 sends it back: everything 0 but detune 7.
bool IsDx9DroppedOperator(const PackedVoice& voice, std::size_t block) {
    const std::uint8_t* op = Block(voice, block);
    for (std::size_t i = 0; i < packed::kOperatorBlockSize; ++i) {
        const std::uint8_t expected =
            i == packed::kRateScalingDetune ? dx9::kDroppedOperatorDetune : std::uint8_t{0};
        if (op[i] != expected)
            return false;
    }
    return true;
}

bool AnyKeptOperator(const PackedVoice& voice, bool (*differs)(const std::uint8_t* op)) {
    for (std::size_t block = 0; block < dx9::kKeptOperators; ++block) {
        if (differs(Block(voice, block)))
            return true;
    }
    return false;
}

void WriteName(PackedVoice& voice, int memory) {
    const int shown = ((memory % 100) + 100) % 100;
    std::uint8_t* name = voice.data() + packed::kName;
    std::fill(name, name + kNameLength, std::uint8_t{' '});
    std::copy(dx9::kNamePrefix.begin(), dx9::kNamePrefix.end(), name);
    name[dx9::kNamePrefix.size()] =
        shown >= 10 ? static_cast<std::uint8_t>('0' + shown / 10) : std::uint8_t{' '};
    name[dx9::kNamePrefix.size() + 1] = static_cast<std::uint8_t>('0' + shown % 10);
}

}  // namespace

Dx9Verdict JudgeForDx9(const PackedVoice& voice) {
    const std::uint8_t algorithm = voice[packed::kAlgorithm];
    Dx9Verdict verdict;
    verdict.algorithm = algorithm + 1;
    const auto found =
        std::find(dx9::kAcceptedAlgorithms.begin(), dx9::kAcceptedAlgorithms.end(), algorithm);
    if (found != dx9::kAcceptedAlgorithms.end()) {
        verdict.loads = true;
        verdict.dx9Algorithm = static_cast<int>(found - dx9::kAcceptedAlgorithms.begin()) + 1;
    }
    return verdict;
}

std::string_view Dx9ChangeText(Dx9Change change) {
    for (const ChangeText& entry : kChangeTexts) {
        if (entry.change == change)
            return entry.text;
    }
    return {};
}

std::vector<Dx9Change> Dx9Changes(const PackedVoice& voice) {
    std::vector<Dx9Change> changes;
    const bool operator2Lost = !IsDx9DroppedOperator(voice, dx9::kOperator2Block);
    const bool operator1Lost = !IsDx9DroppedOperator(voice, dx9::kOperator1Block);
    if (operator1Lost && operator2Lost)
        changes.push_back(Dx9Change::OperatorsOneAndTwoDropped);
    else if (operator1Lost)
        changes.push_back(Dx9Change::OperatorOneDropped);
    else if (operator2Lost)
        changes.push_back(Dx9Change::OperatorTwoDropped);

    if (AnyKeptOperator(voice, [](const std::uint8_t* op) {
            return (op[packed::kModeCoarse] & kOscillatorModeBit) != 0;
        }))
        changes.push_back(Dx9Change::FixedFrequencyBecomesRatio);
    if (AnyKeptOperator(voice, [](const std::uint8_t* op) {
            return op[packed::kBreakPoint] != dx9::kBreakPoint;
        }))
        changes.push_back(Dx9Change::BreakPointDropped);
    if (AnyKeptOperator(voice, [](const std::uint8_t* op) {
            return op[packed::kLeftDepth] != dx9::kLeftDepth;
        }))
        changes.push_back(Dx9Change::LeftDepthDropped);
    if (AnyKeptOperator(voice, [](const std::uint8_t* op) {
            return (op[packed::kCurves] & kCurveBits) != dx9::kCurves;
        }))
        changes.push_back(Dx9Change::CurvesDropped);
    if (AnyKeptOperator(voice, [](const std::uint8_t* op) {
            return (op[packed::kAmsVelocity] & kVelocityBits) != 0;
        }))
        changes.push_back(Dx9Change::VelocitySensitivityDropped);

    const auto rates = voice.begin() + packed::kPitchEgRate1;
    const auto levels = voice.begin() + packed::kPitchEgLevel1;
    if (!std::all_of(rates, rates + kPitchEgRates,
                     [](std::uint8_t rate) { return rate == dx9::kPitchEgRate; }) ||
        !std::all_of(levels, levels + kPitchEgLevels,
                     [](std::uint8_t level) { return level == dx9::kPitchEgLevel; })) {
        changes.push_back(Dx9Change::PitchEnvelopeIgnored);
    }

    const std::uint8_t lfo = voice[packed::kLfoSyncWavePms];
    const std::uint8_t transpose = voice[packed::kTranspose];
    if ((lfo & kLfoKeySyncBit) != 0)
        changes.push_back(Dx9Change::LfoKeySyncDropped);
    if (transpose < dx9::kLowestTranspose)
        changes.push_back(Dx9Change::TransposeRaised);
    if (transpose >= dx9::kFirstTransposeReplacingLfo &&
        (lfo & dx9::kKeptLfoBits) != dx9::kLfoAfterHighTranspose) {
        changes.push_back(Dx9Change::LfoReplacedByTranspose);
    }
    return changes;
}

PackedVoice Dx9RoundTrip(const PackedVoice& voice, int memory) {
    PackedVoice back = voice;
    for (std::size_t block = 0; block < dx9::kKeptOperators; ++block) {
        std::uint8_t* op = back.data() + block * packed::kOperatorBlockSize;
        op[packed::kBreakPoint] = dx9::kBreakPoint;
        op[packed::kLeftDepth] = dx9::kLeftDepth;
        op[packed::kCurves] = dx9::kCurves;
        op[packed::kAmsVelocity] &= dx9::kKeptAmsVelocityBits;
        op[packed::kModeCoarse] &= dx9::kKeptModeCoarseBits;
    }
    for (const std::size_t block : {dx9::kOperator2Block, dx9::kOperator1Block}) {
        std::uint8_t* op = back.data() + block * packed::kOperatorBlockSize;
        std::fill(op, op + packed::kOperatorBlockSize, std::uint8_t{0});
        op[packed::kRateScalingDetune] = dx9::kDroppedOperatorDetune;
    }
    std::fill_n(back.begin() + packed::kPitchEgRate1, kPitchEgRates, dx9::kPitchEgRate);
    std::fill_n(back.begin() + packed::kPitchEgLevel1, kPitchEgLevels, dx9::kPitchEgLevel);

    const std::uint8_t transpose = voice[packed::kTranspose];
    back[packed::kLfoSyncWavePms] = transpose >= dx9::kFirstTransposeReplacingLfo
                                        ? dx9::kLfoAfterHighTranspose
                                        : voice[packed::kLfoSyncWavePms] & dx9::kKeptLfoBits;
    back[packed::kTranspose] = std::max(transpose, dx9::kLowestTranspose);
    WriteName(back, memory);
    return back;
}

std::uint64_t Dx9Fingerprint(const PackedVoice& voice) {
    const PackedVoice back = Dx9RoundTrip(voice, 1);
    std::uint64_t hash = kFnvOffsetBasis;
    for (std::size_t i = 0; i < packed::kName; ++i) {
        hash ^= back[i];
        hash *= kFnvPrime;
    }
    return hash;
}

std::string Dx9FingerprintText(std::uint64_t fingerprint) {
    std::array<std::uint8_t, sizeof fingerprint> bytes;  // most significant first
    for (auto byte = bytes.rbegin(); byte != bytes.rend(); ++byte) {
        *byte = static_cast<std::uint8_t>(fingerprint & 0xFF);
        fingerprint >>= 8;
    }
    return LowerHex(bytes);
}

Dx9Facts Dx9FactsOf(const PackedVoice& voice) {
    return {JudgeForDx9(voice), Dx9Changes(voice), Dx9Fingerprint(voice)};
}

}  // namespace korvane
