// The user settings, held in memory for the whole run (loaded and saved by app/settings).
#pragma once

#include <string>

namespace korvane {

struct Settings {
    bool confirmListClear = true;
    bool confirmRemove = true;
    bool confirmSend = true;
    bool autoSelectLoaded = false;
    int sendMidiChannel = 1;        // always 1..16: the reader takes anything else as 1
    std::string receiveMidiDevice;  // the input last received from, by name; empty for none
};

}  // namespace korvane
