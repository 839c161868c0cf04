// The FM engine: renders a DX7-format voice (the packed 128-byte record) to 16-bit mono
// samples, as the DX7's envelope and operator chips would play one note of it. Every step is
// integer arithmetic, so every system renders the same samples for the same request.
//
// Bytes out of range (8-bit data, levels above 99, an algorithm byte above 31) are read as
// the instrument reads them: each field is masked to its bits, then clamped to its range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "voice/voice.h"

namespace korvane::sound {

inline constexpr int kDefaultSampleRate = 44100;
inline constexpr int kLowestSampleRate = 8000;
inline constexpr int kHighestSampleRate = 192000;
// The peak of one carrier at output level 99 and full envelope level, struck without velocity
// sensitivity: the output leaves room for six of them in phase struck as hard as they go.
inline constexpr int kFullLevelPeak = 2560;

// One note of one voice, rendered block by block: an audio output asks for the first block
// as soon as the note starts and for the rest while it plays. The key is held from the
// start until ReleaseKey.
class NoteRenderer {
  public:
    // `note` 0-127 (60 is C3), `velocity` 1-127, `sampleRate` kLowestSampleRate to
    // kHighestSampleRate; values outside those ranges are clamped.
    NoteRenderer(const PackedVoice& voice, int note, int velocity,
                 int sampleRate = kDefaultSampleRate);
    ~NoteRenderer();
    NoteRenderer(const NoteRenderer&) = delete;
    NoteRenderer& operator=(const NoteRenderer&) = delete;

    // Writes the next `count` samples.
    void Render(std::int16_t* out, std::size_t count);
    // Key off: every envelope goes to its release stage.
    void ReleaseKey();
    int sampleRate() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

struct RenderRequest {
    int note = 60;
    int velocity = 100;
    int holdMilliseconds = 1000;    // key down
    int releaseMilliseconds = 500;  // after key up
    int sampleRate = kDefaultSampleRate;
};

// The whole note: hold, then release, in (hold + release) * sampleRate / 1000 samples.
std::vector<std::int16_t> RenderNote(const PackedVoice& voice, const RenderRequest& request);
// How many samples RenderNote gives for `request`.
std::size_t NoteLength(const RenderRequest& request);
// RenderNote into `out`, which holds NoteLength(request) samples: for callers that render
// many notes into buffers of their own.
void RenderNoteInto(const PackedVoice& voice, const RenderRequest& request, std::int16_t* out);

// Which sound of a voice to render: the record as a DX7 plays it, or as a DX9 plays it (the
// record after the DX9's round trip: operators 1 and 2, the pitch envelope, velocity,
// fixed frequencies and part of the keyboard scaling gone). The DX9 uses the same kind of
// envelope and operator chips as the DX7, so the same engine renders both.
enum class Playback { AsDx9, Original };
PackedVoice VoiceToRender(const PackedVoice& voice, Playback playback);

}  // namespace korvane::sound
