// What a test sees of a sample source while an audio output holds it: how often it was called,
// and whether the output has let go of it (which it does once the sound is over or stopped).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>

#include "audio/audio_output.h"
#include "sound/engine.h"

namespace korvane::testing {

struct SourceLog {
    std::mutex mutex;
    std::condition_variable changed;
    int fills = 0;
    bool released = false;

    // True when the output let go of the source within `limit`.
    bool WaitForRelease(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [this] { return released; });
    }
    int Fills() {
        std::lock_guard lock(mutex);
        return fills;
    }
};

// `inner` as given, or an endless sawtooth when there is none, reporting to `log`.
class LoggedSource : public SampleSource {
  public:
    LoggedSource(SourceLog& log, std::unique_ptr<SampleSource> inner)
        : log_(log), inner_(std::move(inner)) {}
    ~LoggedSource() override {
        std::lock_guard lock(log_.mutex);
        log_.released = true;
        log_.changed.notify_all();
    }
    std::size_t Fill(std::int16_t* out, std::size_t count) override {
        {
            std::lock_guard lock(log_.mutex);
            ++log_.fills;
        }
        if (inner_)
            return inner_->Fill(out, count);
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<std::int16_t>((phase_++ % 100) * 200 - 10000);
        return count;
    }

  private:
    SourceLog& log_;
    std::unique_ptr<SampleSource> inner_;
    std::size_t phase_ = 0;
};

// Notes an output must play whole: a common one, one shorter than any device's first buffer,
// and one of no samples at all.
struct NoteCase {
    const char* name;
    sound::RenderRequest request;
};

inline void PrintTo(const NoteCase& c, std::ostream* out) {
    *out << c.name;
}

inline const NoteCase kNoteCases[] = {
    {"QuarterSecond", {60, 100, 250, 150, 22050}},
    {"UnderOneBuffer", {72, 100, 0, 10, 44100}},
    {"NoSamples", {60, 100, 0, 0, 44100}},
};

}  // namespace korvane::testing
