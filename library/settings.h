// The user settings, held in memory for the whole run (loaded and saved by app/settings).
#pragma once

#include <string>

#include "voice/midi_channel.h"

namespace korvane {

// Whether Korvane may press the DX9's buttons through MIDI (prepare, backup, store, select):
// asked once, before the first time.
enum class PressDx9Buttons { NotAsked, Allowed, Refused };

struct Settings {
    bool confirmListClear = true;
    bool confirmRemove = true;
    bool confirmSend = true;
    bool autoSelectLoaded = false;
    MidiChannel sendMidiChannel;  // channel 1 until the settings file says otherwise
    // Ask before sending a selection that holds voices the DX9 cannot load.
    bool warnDx9Refusals = true;
    std::string receiveMidiDevice;  // the input last received from, by name; empty for none
    PressDx9Buttons pressDx9Buttons = PressDx9Buttons::NotAsked;
};

}  // namespace korvane
