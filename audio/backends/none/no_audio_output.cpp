#include "audio/backends/system_audio.h"

namespace korvane {

namespace {

// A system with no audio backend: every Play says there is no device.
class NoAudioOutput : public AudioOutput {
  public:
    AudioStatus Play(std::unique_ptr<SampleSource> /*source*/, int /*sampleRate*/) override {
        return {AudioResult::NoDevice, {}};
    }
    void Stop() override {}
};

}  // namespace

std::unique_ptr<AudioOutput> CreateSystemAudioOutput() {
    return std::make_unique<NoAudioOutput>();
}

}  // namespace korvane
