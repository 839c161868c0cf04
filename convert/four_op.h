// Conversion of four-operator voices (DX11, DX21, DX27, DX100, TX81Z) to DX7/DX9 voices.
#pragma once

#include <cstdint>
#include <span>

#include "voice/voice.h"

namespace korvane {

class OutputSink;

inline constexpr std::size_t kFourOpPackedVoiceSize = 128;
inline constexpr std::size_t kFourOpUnpackedVoiceSize = 93;
inline constexpr std::size_t kAdditionalVoiceBlockSize = 23;

// One 128-byte record of a four-operator bulk dump, at `position` 0..31 in its dump.
// Reports "Converting Voice (%d) : %S\r\n".
PackedVoice ConvertFourOpBulkVoice(std::span<const std::uint8_t, kFourOpPackedVoiceSize> voice,
                                   unsigned position, OutputSink& out);

// `dump` is a four-operator single-voice dump whose voice starts at byte 6 (at least 99
// bytes); `additional` is the 23-byte additional block, or empty.
UnpackedVoice ConvertFourOpSingleVoice(std::span<const std::uint8_t> dump,
                                       std::span<const std::uint8_t> additional, OutputSink& out);

// Checks a second-generation dump (`dump` holds the bytes read) and converts its voice.
// False, with the reason reported and `voice` untouched, when a check fails.
bool ConvertSecondGenDump(std::span<const std::uint8_t> dump, UnpackedVoice& voice,
                          OutputSink& out);

}  // namespace korvane
