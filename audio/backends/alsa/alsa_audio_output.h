// Audio output through an ALSA PCM device: 16-bit mono at the rate asked for, alsa-lib doing
// any conversion the device needs. The device is opened without blocking, so a device held by
// another program or gone away fails at once instead of waiting; a thread then pulls the
// source one period at a time while the device plays.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio/audio_output.h"
#include "audio/backends/alsa/alsa_pcm_library.h"

namespace korvane {

class AlsaAudioOutput : public AudioOutput {
  public:
    // `device` is an ALSA PCM name; `libraryFile` is alsa-lib's file (a test names one that does
    // not exist to be a system without it).
    explicit AlsaAudioOutput(std::string device = "default",
                             std::string libraryFile = alsa_pcm::kLibraryFile);
    ~AlsaAudioOutput() override;

    AudioStatus Play(std::unique_ptr<SampleSource> source, int sampleRate) override;
    void Stop() override;

  private:
    // Stop's work, with playMutex_ held.
    void StopPlaying();
    struct Playing;
    void Run(std::unique_ptr<Playing> playing);
    // Waits up to `milliseconds` or until Stop; true when stopped.
    bool WaitOrStop(int milliseconds);

    std::string device_;
    std::string libraryFile_;
    std::mutex playMutex_;  // one Play or Stop at a time
    std::mutex stopMutex_;
    std::condition_variable stopChanged_;
    bool stopping_ = false;  // guarded by stopMutex_
    std::thread thread_;
};

}  // namespace korvane
