#include "voice/dx9.h"

#include <algorithm>
#include <array>
#include <span>

#include "report/text.h"
#include "voice/fnv1a.h"
#include "voice/parameters.h"

namespace korvane {

namespace {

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

// The change the DX9 makes when it drops a field of operators 3-6 or of the voice.
std::optional<Dx9Change> DroppedFieldChange(ParameterKind kind) {
    switch (kind) {
        case ParameterKind::OscillatorMode:
            return Dx9Change::FixedFrequencyBecomesRatio;
        case ParameterKind::BreakPoint:
            return Dx9Change::BreakPointDropped;
        case ParameterKind::LeftDepth:
            return Dx9Change::LeftDepthDropped;
        case ParameterKind::LeftCurve:
        case ParameterKind::RightCurve:
            return Dx9Change::CurvesDropped;
        case ParameterKind::VelocitySensitivity:
            return Dx9Change::VelocitySensitivityDropped;
        case ParameterKind::PitchEgRate:
        case ParameterKind::PitchEgLevel:
            return Dx9Change::PitchEnvelopeIgnored;
        case ParameterKind::LfoKeySync:
            return Dx9Change::LfoKeySyncDropped;
        default:
            return std::nullopt;
    }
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
    // The whole byte, as it reaches the DX9 (seven bits), must be one of its eight.
    const int algorithm = ParameterBits(voice, ParameterAt(unpacked::kAlgorithm)) & 0x7F;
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
    constexpr std::size_t kChanges =
        static_cast<std::size_t>(Dx9Change::LfoReplacedByTranspose) + 1;
    std::array<bool, kChanges> found{};
    bool operator1Lost = false;
    bool operator2Lost = false;
    for (const Parameter& p : Parameters()) {
        if (p.dx9 != Dx9Treatment::Dropped || p.kind == ParameterKind::NameCharacter ||
            ReadParameter(voice, p) == p.dx9Value)
            continue;
        if (p.dx7Operator == 1)
            operator1Lost = true;
        else if (p.dx7Operator == 2)
            operator2Lost = true;
        else if (const std::optional<Dx9Change> change = DroppedFieldChange(p.kind))
            found[static_cast<std::size_t>(*change)] = true;
    }
    if (operator1Lost && operator2Lost)
        found[static_cast<std::size_t>(Dx9Change::OperatorsOneAndTwoDropped)] = true;
    else if (operator1Lost)
        found[static_cast<std::size_t>(Dx9Change::OperatorOneDropped)] = true;
    else if (operator2Lost)
        found[static_cast<std::size_t>(Dx9Change::OperatorTwoDropped)] = true;

    const int transpose = ReadParameter(voice, unpacked::kTranspose);
    if (transpose < dx9::kLowestTranspose)
        found[static_cast<std::size_t>(Dx9Change::TransposeRaised)] = true;
    if (transpose >= dx9::kFirstTransposeReplacingLfo &&
        (ReadParameter(voice, unpacked::kLfoWave) != dx9::kWaveAfterHighTranspose ||
         ReadParameter(voice, unpacked::kPitchModSensitivity) != dx9::kPmsAfterHighTranspose))
        found[static_cast<std::size_t>(Dx9Change::LfoReplacedByTranspose)] = true;

    std::vector<Dx9Change> changes;
    for (std::size_t i = 0; i < kChanges; ++i) {
        if (found[i])
            changes.push_back(static_cast<Dx9Change>(i));
    }
    return changes;
}

PackedVoice Dx9RoundTrip(const PackedVoice& voice, int memory) {
    PackedVoice back{};
    for (const Parameter& p : Parameters()) {
        WriteParameter(back, p,
                       p.dx9 == Dx9Treatment::Dropped ? p.dx9Value : ReadParameter(voice, p));
    }
    // The DX9 sends the algorithm byte back as it came: a voice it refuses keeps its own byte,
    // and so its own fingerprint.
    const Parameter& algorithm = ParameterAt(unpacked::kAlgorithm);
    WriteParameter(back, algorithm, ParameterBits(voice, algorithm) & 0x7F);
    const int transpose = ReadParameter(voice, unpacked::kTranspose);
    WriteParameter(back, ParameterAt(unpacked::kTranspose),
                   std::max<int>(transpose, dx9::kLowestTranspose));
    if (transpose >= dx9::kFirstTransposeReplacingLfo) {
        WriteParameter(back, ParameterAt(unpacked::kLfoWave), dx9::kWaveAfterHighTranspose);
        WriteParameter(back, ParameterAt(unpacked::kPitchModSensitivity),
                       dx9::kPmsAfterHighTranspose);
    }
    WriteName(back, memory);
    return back;
}

PackedVoice Dx9KeptVoice(const PackedVoice& voice) {
    PackedVoice kept = Dx9RoundTrip(voice, 1);
    for (std::size_t i = 0; i < kNameLength; ++i) {
        const Parameter& character = ParameterAt(unpacked::kName + i);
        WriteParameter(kept, character, ReadParameter(voice, character));
    }
    return kept;
}

std::uint64_t Dx9Fingerprint(const PackedVoice& voice) {
    const PackedVoice back = Dx9RoundTrip(voice, 1);
    return Fnv1a64(std::span(back).first(packed::kName));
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
