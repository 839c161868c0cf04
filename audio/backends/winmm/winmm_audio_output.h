// Audio output through WinMM's waveOut on the wave mapper (the device the user chose as the
// default): 16-bit mono at the rate asked for. A few buffers rotate: the system plays one
// while a thread refills those it has handed back, woken by the device's event rather than
// by a callback, since the system forbids calling waveOut from its own callback.
#pragma once

#include <memory>
#include <mutex>
#include <thread>

#include "audio/audio_output.h"

namespace korvane {

class WinmmAudioOutput : public AudioOutput {
  public:
    WinmmAudioOutput();
    ~WinmmAudioOutput() override;

    AudioStatus Play(std::unique_ptr<SampleSource> source, int sampleRate) override;
    void Stop() override;

    struct Playing;

  private:
    // Stop's work, with playMutex_ held.
    void StopPlaying();
    std::mutex playMutex_;  // one Play or Stop at a time
    void* stopEvent_;       // set by Stop; the playing thread waits on it beside the device
    std::thread thread_;
};

}  // namespace korvane
