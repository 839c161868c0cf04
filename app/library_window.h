// The library window's logic, without a window: its layout as data (both platforms build the
// window from it), the search it shows, taking its voices into "Available Patches" and the
// set with the main window's limits and messages, and Add Folder on a worker thread with its
// progress and a cancel.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "collection/voice_library.h"

namespace korvane {

class DialogHost;
struct PatchLibrary;

// The controls of the library window, in dialog units (as the main window's are).
enum class LibraryControlId {
    SearchLabel,
    SearchBox,
    Dx9Ready,
    Favourite,
    CategoryLabel,
    CategoryBox,
    Results,
    Preview,
    PreviewAsDx9,
    FindSimilar,
    AddToAvailable,
    AddToSet,
    AddFolder,
    CancelAdd,
    Progress,
    Status,
};
enum class LibraryControlKind { Label, Edit, Check, List, Button, ProgressBar };
struct LibraryControl {
    LibraryControlId id;
    LibraryControlKind kind;
    std::string_view text;
    int x, y, width, height;
};
inline constexpr std::string_view kLibraryWindowTitle = "Library";
inline constexpr int kLibraryWindowWidth = 400;
inline constexpr int kLibraryWindowHeight = 300;
std::span<const LibraryControl> LibraryWindowLayout();

class LibraryWindow {
  public:
    explicit LibraryWindow(collection::VoiceLibrary& library) : library_(library) {}
    ~LibraryWindow();
    LibraryWindow(const LibraryWindow&) = delete;
    LibraryWindow& operator=(const LibraryWindow&) = delete;

    // Runs the search and keeps its rows; false while a folder is being added.
    bool Search(const collection::Query& query);
    // The voices that sound nearest row `row`'s, in its place; false without a signature.
    bool FindSimilar(int row, int count = 50);
    const std::vector<collection::FoundVoice>& Rows() const { return rows_; }
    // "E.PIANO 1  (3 files)  DX9 ready  Keys" for each row.
    std::vector<std::string> RowLabels() const;
    // The record a row's voice was first found with, for Preview and Preview as DX9.
    std::optional<PackedVoice> RecordOf(int row);

    // The rows' voices appended to "Available Patches" in order, as an import appends them:
    // at 1024 entries the import's message ends it. How many were taken.
    int AddToAvailable(PatchLibrary& lib, std::span<const int> rows);
    // The rows' voices appended to the set; at 20 the box Add to Set shows ends it.
    int AddToSet(PatchLibrary& lib, DialogHost& dialogs, std::span<const int> rows);

    // Add Folder: the folder is added on a worker thread; Progress and Finished are asked
    // for by the window's timer, Cancel stops it between two files.
    bool StartAdd(std::vector<std::filesystem::path> paths);
    collection::AddProgress Progress() const;
    bool Adding() const { return adding_.load(); }
    void Cancel() { cancel_.store(true); }
    // Waits for the worker; its summary (once).
    collection::AddSummary Finish();

  private:
    collection::VoiceLibrary& library_;
    std::vector<collection::FoundVoice> rows_;
    std::thread worker_;
    std::atomic<bool> adding_{false};
    std::atomic<bool> cancel_{false};
    mutable std::mutex progressMutex_;
    collection::AddProgress progress_;
    collection::AddSummary summary_;
};

}  // namespace korvane
