#include "sound/wav.h"

#include <algorithm>
#include <string_view>

namespace korvane::sound {

namespace {

void Put(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
}

void Put(std::vector<std::uint8_t>& bytes, std::string_view tag) {
    bytes.insert(bytes.end(), tag.begin(), tag.end());
}

}  // namespace

std::vector<std::uint8_t> EncodeWav(std::span<const std::int16_t> samples, int sampleRate) {
    constexpr std::uint32_t kChannels = 1;
    constexpr std::uint32_t kBytesPerSample = 2;
    // The RIFF length counts everything after its own 8 bytes and must fit in 32 bits.
    constexpr std::size_t kMostSamples = (0xFFFFFFFFu - (kWavHeaderSize - 8)) / kBytesPerSample;
    const std::size_t count = std::min(samples.size(), kMostSamples);
    const auto dataBytes = static_cast<std::uint32_t>(count * kBytesPerSample);
    const auto rate = static_cast<std::uint32_t>(std::max(sampleRate, 1));

    std::vector<std::uint8_t> bytes;
    bytes.reserve(kWavHeaderSize + dataBytes);
    Put(bytes, "RIFF");
    Put(bytes, static_cast<std::uint32_t>(kWavHeaderSize - 8) + dataBytes, 4);
    Put(bytes, "WAVE");
    Put(bytes, "fmt ");
    Put(bytes, 16, 4);  // the length of a plain PCM format chunk
    Put(bytes, 1, 2);   // PCM
    Put(bytes, kChannels, 2);
    Put(bytes, rate, 4);
    Put(bytes, rate * kChannels * kBytesPerSample, 4);  // bytes per second
    Put(bytes, kChannels * kBytesPerSample, 2);         // bytes per frame
    Put(bytes, 16, 2);                                  // bits per sample
    Put(bytes, "data");
    Put(bytes, dataBytes, 4);
    for (std::size_t i = 0; i < count; ++i)
        Put(bytes, static_cast<std::uint16_t>(samples[i]), 2);
    return bytes;
}

}  // namespace korvane::sound
