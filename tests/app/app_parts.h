// What the app tests make an Application over: the window's stand-in, the two lists and the
// output pane, the scripted MIDI and audio, and a folder for its files. A fixture derives from
// it before declaring its Application, so that the application is gone before its parts.
#pragma once

#include "audio/backends/scripted/scripted_audio_output.h"
#include "fake_platform.h"
#include "library/patch_list.h"
#include "midi/backends/scripted/scripted_midi_backend.h"
#include "report/output_sink.h"
#include "support/temp_folder.h"

namespace korvane::testing {

struct AppParts {
    TempFolder folder;
    MemoryPatchList available;
    MemoryPatchList set;
    TextPane pane;
    ScriptedMidiBackend midi;
    ScriptedAudioOutput audio;
    FakePlatform platform;
};

}  // namespace korvane::testing
