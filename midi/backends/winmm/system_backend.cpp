#include "midi/backends/system_backend.h"

#include "midi/backends/winmm/winmm_midi_backend.h"
#include "midi/backends/winmm/winmm_midi_input_backend.h"

namespace korvane {

std::unique_ptr<MidiBackend> CreateSystemMidiBackend() {
    return std::make_unique<WinmmMidiBackend>();
}

std::unique_ptr<MidiInputBackend> CreateSystemMidiInputBackend() {
    return std::make_unique<WinmmMidiInputBackend>();
}

}  // namespace korvane
