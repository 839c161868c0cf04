// The user settings, held in memory for the whole run (loaded and saved by app/settings).
#pragma once

namespace korvane {

struct Settings {
    bool confirmListClear = true;
    bool confirmRemove = true;
    bool confirmSend = true;
    bool autoSelectLoaded = false;
    int sendMidiChannel = 1;  // always 1..16: the reader takes anything else as 1
    // Ask before sending a selection that holds voices the DX9 cannot load.
    bool warnDx9Refusals = true;
};

}  // namespace korvane
