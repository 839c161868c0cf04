// The user settings, held in memory for the whole run (loaded and saved by app/settings).
#pragma once

#include <string>

#include "voice/midi_channel.h"

namespace korvane {

struct Settings {
    bool confirmListClear = true;
    bool confirmRemove = true;
    bool confirmSend = true;
    bool autoSelectLoaded = false;
    MidiChannel sendMidiChannel;  // channel 1 until the settings file says otherwise
    // Ask before sending a selection that holds voices the DX9 cannot load.
    bool warnDx9Refusals = true;
    std::string receiveMidiDevice;  // the input last received from, by name; empty for none
};

}  // namespace korvane
