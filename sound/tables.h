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
// Envelope speed per rate (0-99) at 44.1 kHz, in level steps (1/256 octave) with 16 fraction
// bits a sample: rising (times the attack's factor) and falling.
extern const std::uint32_t kRiseSpeed[100];
extern const std::uint32_t kDecaySpeed[100];
// LFO frequency per speed setting (0-99), in millihertz.
extern const std::uint32_t kLfoMillihertz[100];
// LFO delay per setting (0-99), in milliseconds.
extern const std::uint32_t kLfoDelayMilliseconds[100];
// Pitch envelope speed per rate (0-99), in 1/32 octave per second, times 256.
extern const std::uint32_t kPitchRate[100];

}  // namespace korvane::sound::tables
