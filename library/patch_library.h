// The two patch stores with their lists, and the shared state the library operations use.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "library/patch_list.h"
#include "library/patch_store.h"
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
    friend bool operator==(const CurrentPatchFile&, const CurrentPatchFile&) = default;
};

// Owned by the application for the whole run; the stores refer to the lists, so it never
// moves (it is neither copied nor moved).
struct PatchLibrary {
    PatchLibrary(PatchList& availableList, PatchList& setList, OutputSink& output)
        : available(availableList), set(setList), out(output) {}
    PatchLibrary(const PatchLibrary&) = delete;
    PatchLibrary& operator=(const PatchLibrary&) = delete;

    // The lists that show the two stores.
    PatchList& available;
    PatchList& set;
    EntryId lastEntryId = 0;
    PatchStore availableEntries{available, kAvailableCapacity, lastEntryId};
    PatchStore setEntries{set, kSetCapacity, lastEntryId};

    Settings settings;
    bool setModified = false;
    CurrentPatchFile currentPatchFile;
    OutputSink& out;
    // Brings the window's controls up to date; does nothing until a window is attached.
    std::function<void()> refreshControlStates = [] {};

    PatchStore& AvailableStore() { return availableEntries; }
    PatchStore& SetStore() { return setEntries; }
    const PatchStore& AvailableStore() const { return availableEntries; }
    const PatchStore& SetStore() const { return setEntries; }
    void RefreshControlStates() { refreshControlStates(); }
};

}  // namespace korvane
