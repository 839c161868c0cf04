// A rendered note as a WAV file: RIFF, 16-bit PCM, mono. Every field is written byte by byte,
// little-endian, so the file is the same on every system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace korvane::sound {

// The header before the samples: "RIFF", "WAVE", a 16-byte "fmt " chunk, the "data" chunk's
// name and length.
inline constexpr std::size_t kWavHeaderSize = 44;

// The whole file: the header, then each sample as two bytes, low byte first. A note too long
// for a RIFF length (over 2 GiB of samples) is cut to what fits.
std::vector<std::uint8_t> EncodeWav(std::span<const std::int16_t> samples, int sampleRate);

}  // namespace korvane::sound
