// The audio output of the system being built for (ALSA PCM on Linux, WinMM on Windows, none
// elsewhere). Nothing is opened until the first Play.
#pragma once

#include <memory>

#include "audio/audio_output.h"

namespace korvane {

std::unique_ptr<AudioOutput> CreateSystemAudioOutput();

}  // namespace korvane
