// DX7/DX9 voice records: the 128-byte packed form held by the stores and carried in bulk
// dumps, the 155-byte unpacked form carried in single-voice dumps, and the conversion
// between them. The byte offsets are named here; each field's bits, range and meaning are in
// the parameter table (parameters.h), through which the conversions go.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvane {

inline constexpr std::size_t kPackedVoiceSize = 128;
inline constexpr std::size_t kUnpackedVoiceSize = 155;

using PackedVoice = std::array<std::uint8_t, kPackedVoiceSize>;
using UnpackedVoice = std::array<std::uint8_t, kUnpackedVoiceSize>;

inline constexpr std::size_t kOperatorCount = 6;
inline constexpr std::size_t kNameLength = 10;

// Packed layout: six operator blocks of 17 bytes (operator 6 first), then the voice bytes.
namespace packed {
inline constexpr std::size_t kOperatorBlockSize = 17;
// Within an operator block.
inline constexpr std::size_t kEgRate1 = 0;   // rates 0..3, whole bytes
inline constexpr std::size_t kEgLevel1 = 4;  // levels 4..7, whole bytes
inline constexpr std::size_t kBreakPoint = 8;
inline constexpr std::size_t kLeftDepth = 9;
inline constexpr std::size_t kRightDepth = 10;
inline constexpr std::size_t kCurves = 11;             // left curve bits 0-1, right curve bits 2-3
inline constexpr std::size_t kRateScalingDetune = 12;  // rate scaling bits 0-2, detune bits 3-6
inline constexpr std::size_t kAmsVelocity = 13;        // AMS bits 0-1, velocity sens bits 2-4
inline constexpr std::size_t kOutputLevel = 14;
inline constexpr std::size_t kModeCoarse = 15;  // mode bit 0, coarse bits 1-5
inline constexpr std::size_t kFine = 16;
// Voice bytes.
inline constexpr std::size_t kPitchEgRate1 = 102;     // 102..105
inline constexpr std::size_t kPitchEgLevel1 = 106;    // 106..109
inline constexpr std::size_t kAlgorithm = 110;        // whole byte
inline constexpr std::size_t kFeedbackKeySync = 111;  // feedback bits 0-2, osc key sync bit 3
inline constexpr std::size_t kLfoSpeed = 112;
inline constexpr std::size_t kLfoDelay = 113;
inline constexpr std::size_t kLfoPitchDepth = 114;
inline constexpr std::size_t kLfoAmpDepth = 115;
inline constexpr std::size_t kLfoSyncWavePms = 116;  // key sync bit 0, wave bits 1-3, PMS 4-6
inline constexpr std::size_t kTranspose = 117;
inline constexpr std::size_t kName = 118;  // 118..127
}  // namespace packed

// Unpacked layout: six operator blocks of 21 bytes (operator 6 first), then the voice bytes.
namespace unpacked {
inline constexpr std::size_t kOperatorBlockSize = 21;
inline constexpr std::size_t kEgRate1 = 0;
inline constexpr std::size_t kEgLevel1 = 4;
inline constexpr std::size_t kBreakPoint = 8;
inline constexpr std::size_t kLeftDepth = 9;
inline constexpr std::size_t kRightDepth = 10;
inline constexpr std::size_t kLeftCurve = 11;
inline constexpr std::size_t kRightCurve = 12;
inline constexpr std::size_t kRateScaling = 13;
inline constexpr std::size_t kAmpModSensitivity = 14;
inline constexpr std::size_t kVelocitySensitivity = 15;
inline constexpr std::size_t kOutputLevel = 16;
inline constexpr std::size_t kOscillatorMode = 17;
inline constexpr std::size_t kCoarse = 18;
inline constexpr std::size_t kFine = 19;
inline constexpr std::size_t kDetune = 20;
inline constexpr std::size_t kPitchEgRate1 = 126;
inline constexpr std::size_t kPitchEgLevel1 = 130;
inline constexpr std::size_t kAlgorithm = 134;
inline constexpr std::size_t kFeedback = 135;
inline constexpr std::size_t kOscKeySync = 136;
inline constexpr std::size_t kLfoSpeed = 137;
inline constexpr std::size_t kLfoDelay = 138;
inline constexpr std::size_t kLfoPitchDepth = 139;
inline constexpr std::size_t kLfoAmpDepth = 140;
inline constexpr std::size_t kLfoKeySync = 141;
inline constexpr std::size_t kLfoWave = 142;
inline constexpr std::size_t kPitchModSensitivity = 143;
inline constexpr std::size_t kTranspose = 144;
inline constexpr std::size_t kName = 145;  // 145..154
}  // namespace unpacked

// Bit-exact conversions of every field's bits; neither checks nor clamps a value. Unused
// packed bits are written 0.
PackedVoice PackVoice(const UnpackedVoice& voice);
UnpackedVoice UnpackVoice(const PackedVoice& voice);

}  // namespace korvane
