// The MIDI output of the system the program was built for: ALSA on Linux, WinMM on Windows,
// a backend without devices elsewhere. Linked from the korvane_midi_system library.
#pragma once

#include <memory>

#include "midi/midi_backend.h"

namespace korvane {

std::unique_ptr<MidiBackend> CreateSystemMidiBackend();

}  // namespace korvane
