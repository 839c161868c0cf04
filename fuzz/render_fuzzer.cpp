// Fuzzes the FM engine: any record at any note, velocity and sample rate renders a note of
// the asked length, whatever its bytes hold (8-bit data, values past their ranges).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sound/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvane;
    PackedVoice voice{};
    if (size < voice.size() + 5)
        return 0;
    std::memcpy(voice.data(), data, voice.size());
    const std::uint8_t* extra = data + voice.size();
    sound::RenderRequest request;
    request.note = extra[0] - 64;      // below 0 and above 127 too
    request.velocity = extra[1] - 64;  // 0 and below too
    request.holdMilliseconds = extra[2];
    request.releaseMilliseconds = extra[3];
    request.sampleRate = 4000 + extra[4] * 1000;  // below and above the range too
    if (extra[4] & 1)
        voice = sound::VoiceToRender(voice, sound::Playback::AsDx9);

    const auto samples = sound::RenderNote(voice, request);
    const int rate = request.sampleRate < sound::kLowestSampleRate    ? sound::kLowestSampleRate
                     : request.sampleRate > sound::kHighestSampleRate ? sound::kHighestSampleRate
                                                                      : request.sampleRate;
    const std::size_t expected =
        static_cast<std::size_t>(request.holdMilliseconds * rate / 1000) +
        static_cast<std::size_t>(request.releaseMilliseconds * rate / 1000);
    if (samples.size() != expected)
        std::abort();
    return 0;
}
