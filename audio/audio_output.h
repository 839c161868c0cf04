// The contract between the program and one system's audio output: mono 16-bit samples,
// pulled from a source while they play. One implementation per system lives in
// audio/backends/<system>/; tests use the scripted one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace korvane {

enum class AudioResult {
    Ok,
    NoDevice,      // the system has no audio device to open (or no audio library)
    DeviceFailed,  // the device would not open or play; the status carries the system's text
};

struct AudioStatus {
    AudioResult result = AudioResult::Ok;
    // The system's own words for the failure, without a line end: always for a DeviceFailed,
    // and for a NoDevice when the system says why (the library that could not be loaded).
    std::string detail;

    bool Ok() const { return result == AudioResult::Ok; }
};

// Where the sound comes from. Fill is called on the output's own thread (or the system's
// callback thread), never on two at once: it writes up to `count` samples and returns how
// many it wrote. Fewer than `count` means the sound has ended.
class SampleSource {
  public:
    virtual ~SampleSource() = default;
    virtual std::size_t Fill(std::int16_t* out, std::size_t count) = 0;
};

class AudioOutput {
  public:
    virtual ~AudioOutput() = default;

    // Plays `source` at `sampleRate` on the system's default device, after stopping whatever
    // this output was playing. Returns as soon as the first buffer is rendered and queued,
    // or with the failure; it never waits for a busy or missing device. A device that fails
    // after the start ends the sound early.
    virtual AudioStatus Play(std::unique_ptr<SampleSource> source, int sampleRate) = 0;
    // Stops the sound, if any. When it returns the source is no longer called.
    virtual void Stop() = 0;
};

}  // namespace korvane
