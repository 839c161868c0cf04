// One note of a voice as a source of samples for an audio output: the same samples, in the
// same order, as sound::RenderNote gives for the same request.
#pragma once

#include <memory>

#include "audio/audio_output.h"
#include "sound/engine.h"
#include "voice/voice.h"

namespace korvane {

std::unique_ptr<SampleSource> MakeNoteSource(const PackedVoice& voice,
                                             const sound::RenderRequest& request);

}  // namespace korvane
