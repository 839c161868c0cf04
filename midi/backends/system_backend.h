// The MIDI output and input of the system the program was built for: ALSA on Linux, WinMM on
// Windows, backends without devices elsewhere. Linked from the korvane_midi_system library.
#pragma once

#include <memory>

#include "midi/midi_backend.h"
#include "midi/midi_input.h"

namespace korvane {

std::unique_ptr<MidiBackend> CreateSystemMidiBackend();
std::unique_ptr<MidiInputBackend> CreateSystemMidiInputBackend();

}  // namespace korvane
