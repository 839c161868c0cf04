// The two patch stores with their lists, and the shared state the library operations use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <type_traits>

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

// N records, all zero at first, in memory that the system hands over page by page as it is
// first used: calloc of a block this large takes fresh pages, which are zero without being
// written, so the available store's 128 KiB cost nothing until voices are imported.
template <typename T, std::size_t N>
class ZeroedRecords {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>);

  public:
    ZeroedRecords() : data_(static_cast<T*>(std::calloc(N, sizeof(T)))) {}
    ~ZeroedRecords() { std::free(data_); }
    ZeroedRecords(const ZeroedRecords&) = delete;
    ZeroedRecords& operator=(const ZeroedRecords&) = delete;

    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T* begin() { return data_; }
    const T* begin() const { return data_; }
    T* end() { return data_ + N; }
    const T* end() const { return data_ + N; }
    static constexpr std::size_t size() { return N; }

  private:
    T* data_;
};

// Owned by the application for the whole run (large: allocate it on the heap).
struct PatchLibrary {
    PatchLibrary(PatchList& availableList, PatchList& setList, OutputSink& output)
        : available(availableList), set(setList), out(output) {}

    PatchList& available;
    PatchList& set;
    ZeroedRecords<PackedVoice, kAvailableCapacity> availableRecords;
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
