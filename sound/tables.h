// The engine's fixed tables (sound/tables.cpp, written by tools/make-sound-tables.py).
#pragma once

#include <cstdint>

namespace korvane::sound::tables {

// -log2(sin) over a quarter wave of 1024 steps, in 1/256 of an octave.
extern const std::uint16_t kLogSine[1024];
// 2^(i/256) with 14 fraction bits.
extern const std::uint16_t kExp2Fraction[256];
// 2^(i/1024) with 30 fraction bits; entry 1024 is 2^31 for interpolation.
extern const std::uint32_t kExp2Fine[1025];
// The firmware's amplitude modulation register for a linear factor i/256 (32 steps a halving).
extern const std::uint8_t kAmpModRegister[256];
// A ratio operator's fine frequency (0-99) in 1/4096 octave, as the firmware adds it.
extern const std::uint16_t kFineRatio[100];
// One detune step at each note (0-127) in 1/65536 octave, as the operator chip scales it.
extern const std::uint8_t kDetuneStep[128];

}  // namespace korvane::sound::tables
