// Layouts of the four-operator records: the 128-byte bulk record, the 93-byte single-voice
// record, the 23-byte additional block of the second-generation synthesizers, and the
// second-generation dump that carries the last two. Every offset is named here.
//
// Each record holds four operator blocks in the order operator 4, 2, 3, 1 (block 0 is
// operator 4).
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/four_op.h"

namespace korvane {

inline constexpr std::size_t kFourOpOperatorCount = 4;

// 128-byte bulk record: four operator blocks of 10 bytes, then the voice bytes.
namespace four_op_packed {
inline constexpr std::size_t kOperatorBlockSize = 10;
// Within an operator block.
inline constexpr std::size_t kAttackRate = 0;
inline constexpr std::size_t kDecay1Rate = 1;
inline constexpr std::size_t kDecay2Rate = 2;
inline constexpr std::size_t kReleaseRate = 3;
inline constexpr std::size_t kDecay1Level = 4;
inline constexpr std::size_t kLevelScaling = 5;
inline constexpr std::size_t kAmpModEnable = 6;  // bit 6
inline constexpr std::uint8_t kAmpModEnableBit = 0x40;
inline constexpr std::size_t kOutputLevel = 7;
inline constexpr std::size_t kCoarse = 8;             // bits 0-5
inline constexpr std::size_t kRateScalingDetune = 9;  // detune bits 0-2, rate scaling bits 3-4
// Voice bytes.
inline constexpr std::size_t kAlgorithmFeedback = 40;  // algorithm bits 0-2, feedback bits 3-5
inline constexpr std::size_t kLfoSpeed = 41;
inline constexpr std::size_t kLfoDelay = 42;
inline constexpr std::size_t kPitchModDepth = 43;
inline constexpr std::size_t kAmpModDepth = 44;
inline constexpr std::size_t kLfoWaveSensitivities = 45;  // wave bits 0-1, AMS 2-3, PMS 4-6
inline constexpr std::size_t kTranspose = 46;
inline constexpr std::size_t kName = 57;  // 57..66
// Fine frequency of operator block b at kFine + kFineStride * b, bits 0-3; the second
// generation keeps it here, and the bulk conversion reads it whatever model made the dump.
inline constexpr std::size_t kFine = 74;
inline constexpr std::size_t kFineStride = 2;
}  // namespace four_op_packed

// 93-byte single-voice record, one parameter a byte: four operator blocks of 13 bytes, then
// the voice bytes.
namespace four_op_unpacked {
inline constexpr std::size_t kOperatorBlockSize = 13;
// Within an operator block.
inline constexpr std::size_t kAttackRate = 0;
inline constexpr std::size_t kDecay1Rate = 1;
inline constexpr std::size_t kDecay2Rate = 2;
inline constexpr std::size_t kReleaseRate = 3;
inline constexpr std::size_t kDecay1Level = 4;
inline constexpr std::size_t kLevelScaling = 5;
inline constexpr std::size_t kRateScaling = 6;
inline constexpr std::size_t kAmpModEnable = 8;
inline constexpr std::size_t kOutputLevel = 10;
inline constexpr std::size_t kCoarse = 11;  // low six bits used
inline constexpr std::size_t kDetune = 12;
// Voice bytes.
inline constexpr std::size_t kAlgorithm = 52;
inline constexpr std::size_t kFeedback = 53;
inline constexpr std::size_t kLfoSpeed = 54;
inline constexpr std::size_t kLfoDelay = 55;
inline constexpr std::size_t kPitchModDepth = 56;
inline constexpr std::size_t kAmpModDepth = 57;
inline constexpr std::size_t kLfoWave = 59;
inline constexpr std::size_t kPitchModSensitivity = 60;
inline constexpr std::size_t kAmpModSensitivity = 61;
inline constexpr std::size_t kTranspose = 62;
inline constexpr std::size_t kName = 77;  // 77..86
}  // namespace four_op_unpacked

// 23-byte additional block: four operator blocks of 5 bytes; only the fine setting is used.
namespace additional_block {
inline constexpr std::size_t kOperatorBlockSize = 5;
inline constexpr std::size_t kFine = 2;  // low four bits used
}  // namespace additional_block

// Offsets in a four-operator single-voice dump.
namespace four_op_single_dump {
inline constexpr std::size_t kFormatByte = 3;
inline constexpr std::uint8_t kFormat = 0x03;
inline constexpr std::size_t kVoice = 6;  // the 93-byte record, 6..98
}  // namespace four_op_single_dump

// Offsets in a second-generation dump: a frame of its own holding a text header and the
// additional block, followed by a complete four-operator single-voice dump.
namespace second_gen_dump {
inline constexpr std::size_t kTextHeader = 6;        // 6..15, "LM  8976AE"
inline constexpr std::size_t kAdditionalBlock = 16;  // 16..38
inline constexpr std::size_t kInnerDump = 41;        // 41..141
inline constexpr std::size_t kInnerFormatByte = kInnerDump + four_op_single_dump::kFormatByte;
}  // namespace second_gen_dump

}  // namespace korvane
