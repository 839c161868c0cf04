// What the DX9 makes of a DX7-format voice record: whether it loads it at all, what it keeps,
// drops or changes, and the record it sends back. The DX9 plays DX7 operators 6-3 as its own
// four operators and replaces every other field with a value of its own, so a record is
// judged by comparing it with that round trip. Only the packed record is judged; its fields
// are read through the parameter table (parameters.h), the DX9's own values are named here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "voice/voice.h"

namespace korvane {

namespace dx9 {
// The DX7 algorithms (0-based, as the algorithm byte holds them) the DX9 accepts, in the
// order of its own algorithms 1-8. The whole byte must match: no bits are masked off.
inline constexpr std::array<std::uint8_t, 8> kAcceptedAlgorithms = {0, 13, 7, 6, 4, 21, 30, 31};

// DX7 operators 6, 5, 4, 3 (packed blocks 0-3) are kept; operators 2 and 1 (blocks 4, 5)
// are dropped.
inline constexpr std::size_t kKeptOperators = 4;
inline constexpr std::size_t kOperator2Block = 4;
inline constexpr std::size_t kOperator1Block = 5;

// The values the DX9 sends back in place of the fields it does not keep.
inline constexpr std::uint8_t kBreakPoint = 15;
inline constexpr std::uint8_t kLeftDepth = 0;
inline constexpr std::uint8_t kCurves = 0x04;                 // left curve 0, right curve 1
inline constexpr std::uint8_t kKeptAmsVelocityBits = 0x03;    // AMS kept, velocity 0
inline constexpr std::uint8_t kKeptModeCoarseBits = 0x7E;     // coarse kept, ratio mode
inline constexpr std::uint8_t kDroppedOperatorDetune = 0x38;  // detune 7, rate scaling 0
inline constexpr std::uint8_t kPitchEgRate = 99;
inline constexpr std::uint8_t kPitchEgLevel = 50;
inline constexpr std::uint8_t kKeptLfoBits = 0x7E;  // wave and PMS kept, LFO key sync 0

// The DX9 stores transpose as T - 12, raised to 0: anything below 12 comes back as 12. From
// 36 up a firmware fault overwrites the LFO byte with triangle, PMS 3, key sync off.
inline constexpr std::uint8_t kLowestTranspose = 12;
inline constexpr std::uint8_t kFirstTransposeReplacingLfo = 36;
inline constexpr std::uint8_t kLfoAfterHighTranspose = 0x30;
inline constexpr int kWaveAfterHighTranspose = 0;  // triangle
inline constexpr int kPmsAfterHighTranspose = 3;

// The name the DX9 sends: "DX9." and the memory number in two columns, then four blanks.
inline constexpr std::string_view kNamePrefix = "DX9.";
}  // namespace dx9

struct Dx9Verdict {
    bool loads = false;
    int algorithm = 1;                // the algorithm byte plus one: 1-32 for a valid record
    std::optional<int> dx9Algorithm;  // 1-8 when the DX9 loads the voice
};

Dx9Verdict JudgeForDx9(const PackedVoice& voice);

// What the DX9 changes in a voice it loads, in the order they are listed to the user.
enum class Dx9Change {
    OperatorsOneAndTwoDropped,
    OperatorOneDropped,
    OperatorTwoDropped,
    FixedFrequencyBecomesRatio,
    BreakPointDropped,
    LeftDepthDropped,
    CurvesDropped,
    VelocitySensitivityDropped,
    PitchEnvelopeIgnored,
    LfoKeySyncDropped,
    TransposeRaised,
    LfoReplacedByTranspose,
};

// The short text shown for a change.
std::string_view Dx9ChangeText(Dx9Change change);

// Only the changes that alter this voice: a field the DX9 drops that already holds the
// DX9's own value is no change. Bits no field uses are not reported.
std::vector<Dx9Change> Dx9Changes(const PackedVoice& voice);

// The record the DX9 sends back for the voice after holding it in memory `memory` (1-32;
// the name shows it modulo 100). A voice the DX9 refuses gives the record it would have
// sent had it loaded it, so that every voice has a fingerprint. Sending the result again
// gives it back unchanged.
PackedVoice Dx9RoundTrip(const PackedVoice& voice, int memory);

// The voice as the DX9 keeps it, under its own name: the round trip with the record's name
// (seven bits a character) in place of the DX9's. What an editor writes back.
PackedVoice Dx9KeptVoice(const PackedVoice& voice);

// A 64-bit FNV-1a hash of the round trip without its name: equal for two voices exactly
// when they are the same voice on a DX9 (short of a hash collision).
std::uint64_t Dx9Fingerprint(const PackedVoice& voice);
// The fingerprint as 16 lowercase hexadecimal digits.
std::string Dx9FingerprintText(std::uint64_t fingerprint);

// Everything the program shows about one voice.
struct Dx9Facts {
    Dx9Verdict verdict;
    std::vector<Dx9Change> changes;
    std::uint64_t fingerprint = 0;
};
Dx9Facts Dx9FactsOf(const PackedVoice& voice);

}  // namespace korvane
