#include "midi/backends/system_backend.h"

#include "midi/backends/winmm/winmm_midi_backend.h"

namespace korvane {

std::unique_ptr<MidiBackend> CreateSystemMidiBackend() {
    return std::make_unique<WinmmMidiBackend>();
}

}  // namespace korvane
