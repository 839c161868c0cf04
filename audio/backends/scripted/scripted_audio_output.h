// An audio output for tests: the test queues what each Play answers, then reads back every
// call, the rate of each sound and the samples pulled from it. Nothing is pulled unless the
// test asks, apart from the first buffer, which Play pulls as a device would before it
// returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "audio/audio_output.h"

namespace korvane {

enum class AudioCall { Play, Stop };

// One sound that Play accepted.
struct PlayedSound {
    int sampleRate = 0;
    std::vector<std::int16_t> samples;  // everything pulled from its source so far
    bool ended = false;                 // the source gave fewer samples than asked for
    bool stopped = false;               // Stop, or the next Play, cut it off before its end
};

class ScriptedAudioOutput : public AudioOutput {
  public:
    // Samples Play pulls before it returns: the first buffer a device would queue.
    static constexpr std::size_t kFirstBuffer = 1024;

    // Stops the sound playing, then answers the next queued status (Ok when none is
    // queued). An Ok keeps the source and pulls its first buffer; any other answer drops it.
    AudioStatus Play(std::unique_ptr<SampleSource> source, int sampleRate) override;
    void Stop() override;

    void QueueResult(AudioStatus status) { results_.push_back(std::move(status)); }

    // Pulls up to `count` samples of the sound playing into its record, in pieces of at most
    // kFirstBuffer as a device would; returns how many came (0 when nothing plays). A bound
    // rather than "to the end", so that a source that never ends cannot hold up a test.
    std::size_t Pull(std::size_t count);

    bool Playing() const { return source_ != nullptr; }

    std::vector<AudioCall> calls;
    std::vector<PlayedSound> played;

  private:
    // Drops the source of the sound playing and marks the sound stopped or ended (PlayedSound).
    enum class SoundEnd { Stopped, RanOut };
    void EndSound(SoundEnd how);

    std::deque<AudioStatus> results_;
    std::unique_ptr<SampleSource> source_;
};

}  // namespace korvane
