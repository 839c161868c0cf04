// The two patch stores with their lists, and the shared state the library operations use.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "library/patch_list.h"
#include "library/settings.h"
#include "voice/voice.h"

namespace korvane {

class OutputSink;

inline constexpr int kAvailableCapacity = 1024;
inline constexpr int kSetCapacity = 20;

// Whether the user has agreed to an operation that needs their word. The library and MIDI
// operations never ask: one that needs agreement and has not got it changes nothing and says
// so, and the application asks and runs it again.
enum class Consent { NotAsked, Given };

// The patch file that saves go to.
struct CurrentPatchFile {
    std::filesystem::path path;
    std::string displayName = "Untitled";
    bool known = false;
};

// A store seen by the operations that work on either one: its list and its records,
// entry i of the list belonging to record i.
struct StoreRef {
    PatchList& list;
    std::span<PackedVoice> records;
};

// Owned by the application for the whole run (large: allocate it on the heap).
struct PatchLibrary {
    PatchLibrary(PatchList& availableList, PatchList& setList, OutputSink& output)
        : available(availableList), set(setList), out(output) {}

    PatchList& available;
    PatchList& set;
    std::array<PackedVoice, kAvailableCapacity> availableRecords{};
    std::array<PackedVoice, kSetCapacity> setRecords{};

    Settings settings;
    bool setModified = false;
    CurrentPatchFile currentPatchFile;
    OutputSink& out;
    // Brings the window's controls up to date; does nothing until a window is attached.
    std::function<void()> refreshControlStates = [] {};

    StoreRef AvailableStore() { return {available, availableRecords}; }
    StoreRef SetStore() { return {set, setRecords}; }
    void RefreshControlStates() { refreshControlStates(); }
};

}  // namespace korvane
