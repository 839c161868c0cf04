#include "sound/engine.h"

#include <algorithm>

#include "voice/dx9.h"

namespace korvane::sound {

// Provisional: a plain sine at the note's pitch until the operator engine lands.
struct NoteRenderer::State {
    int sampleRate = kDefaultSampleRate;
    std::uint32_t phase = 0;
    std::uint32_t step = 0;
    bool released = false;
    std::int32_t level = 8000;
};

NoteRenderer::NoteRenderer(const PackedVoice& /*voice*/, int note, int /*velocity*/, int sampleRate)
    : state_(std::make_unique<State>()) {
    state_->sampleRate = std::clamp(sampleRate, kLowestSampleRate, kHighestSampleRate);
    const int clamped = std::clamp(note, 0, 127);
    // 8.1758 Hz * 2^(note/12), as 32-bit phase steps.
    double hz = 8.1757989156;
    for (int i = 0; i < clamped; ++i)
        hz *= 1.0594630943592953;
    state_->step = static_cast<std::uint32_t>(hz / state_->sampleRate * 4294967296.0);
}

NoteRenderer::~NoteRenderer() = default;

void NoteRenderer::Render(std::int16_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = state_->phase >> 30;
        const std::int32_t ramp = static_cast<std::int32_t>((state_->phase >> 14) & 0xFFFF) - 32768;
        const std::int32_t tri = (p == 0 || p == 3) ? ramp : -ramp;
        out[i] = static_cast<std::int16_t>(tri * state_->level / 32768);
        state_->phase += state_->step;
        if (state_->released && state_->level > 0)
            state_->level -= 1;
    }
}

void NoteRenderer::ReleaseKey() {
    state_->released = true;
}

int NoteRenderer::sampleRate() const {
    return state_->sampleRate;
}

std::vector<std::int16_t> RenderNote(const PackedVoice& voice, const RenderRequest& request) {
    NoteRenderer renderer(voice, request.note, request.velocity, request.sampleRate);
    const std::int64_t rate = renderer.sampleRate();
    const auto hold = static_cast<std::size_t>(std::max(0, request.holdMilliseconds) * rate / 1000);
    const auto release =
        static_cast<std::size_t>(std::max(0, request.releaseMilliseconds) * rate / 1000);
    std::vector<std::int16_t> samples(hold + release);
    renderer.Render(samples.data(), hold);
    renderer.ReleaseKey();
    renderer.Render(samples.data() + hold, release);
    return samples;
}

PackedVoice VoiceToRender(const PackedVoice& voice, Playback playback) {
    return playback == Playback::AsDx9 ? Dx9RoundTrip(voice, 1) : voice;
}

}  // namespace korvane::sound
