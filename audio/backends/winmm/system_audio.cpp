#include "audio/backends/system_audio.h"

#include "audio/backends/winmm/winmm_audio_output.h"

namespace korvane {

std::unique_ptr<AudioOutput> CreateSystemAudioOutput() {
    return std::make_unique<WinmmAudioOutput>();
}

}  // namespace korvane
