// Preview: the one selected voice of a list played through the audio output, as the DX9 or
// the DX7 would play it, with what plays (or why nothing does) said in the output pane.
#pragma once

#include "audio/audio_output.h"
#include "library/patch_library.h"
#include "report/output_sink.h"
#include "sound/engine.h"

namespace korvane {

// The note of every preview: C3 at velocity 100, held 1 s. The 0.5 s after the key goes up
// lets the release be heard, and is what `korvane-cli render` renders by default, so a
// preview and a default render of the same voice are the same samples.
inline constexpr sound::RenderRequest kPreviewNote{
    .note = 60,
    .velocity = 100,
    .holdMilliseconds = 1000,
    .releaseMilliseconds = 500,
    .sampleRate = sound::kDefaultSampleRate,
};

// Plays the one selected entry of `store` (nothing happens unless exactly one is selected),
// after stopping any preview still playing, and says so: "Preview: [004] STRINGS 1 as the DX9
// plays it" (or "as the DX7 plays it"), the label as the list shows it. As the DX7 it plays
// the entry's original when a fit or an edit changed it. As DX9, a voice the
// DX9 refuses plays nothing and the output says so, naming its algorithm. A missing or
// failing audio device is one line in the output too; nothing waits for it.
void PreviewSelectedEntry(AudioOutput& audio, PatchStore& store, sound::Playback playback,
                          OutputSink& out);

}  // namespace korvane
