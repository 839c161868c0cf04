#include "midi/backends/system_backend.h"

#include "midi/backends/alsa/alsa_midi_backend.h"
#include "midi/backends/alsa/alsa_midi_input_backend.h"

namespace korvane {

std::unique_ptr<MidiBackend> CreateSystemMidiBackend() {
    return std::make_unique<AlsaMidiBackend>();
}

std::unique_ptr<MidiInputBackend> CreateSystemMidiInputBackend() {
    return std::make_unique<AlsaMidiInputBackend>();
}

}  // namespace korvane
