/*
 * Keeps one list of found voices, rows_, which a search or a similarity lookup replaces and the
 * other row operations index into, so a row number holds only until the next replacement. Folders
 * are added by a worker thread that uses the same library; while adding_ is up, searches,
 * similarity lookups and record lookups are refused. The worker passes progress and its summary
 * through progressMutex_ and lowers adding_ last. Finish joins the thread and takes the summary
 * out.
 */
#include "app/library_window.h"

#include <array>
#include <utility>

#include "app/collection_reader.h"
#include "app/user_commands.h"
#include "collection/background_work.h"
#include "library/patch_library.h"
#include "report/output_sink.h"

namespace korvane {

namespace {

using Id = LibraryControlId;
using Kind = LibraryControlKind;

// In the first button row each x is the previous x plus its width plus 4: 7 + 60 + 4 = 71, then 71
// + 70 + 4 = 145. The row ends at 303 + 90 = 393, level with the list.
constexpr std::array<LibraryControl, 16> kLayout{{
    {Id::SearchLabel, Kind::Label, "Name:", 7, 9, 30, 8},
    {Id::SearchBox, Kind::Edit, "", 40, 7, 150, 12},
    {Id::Dx9Ready, Kind::Check, "DX9 ready", 198, 8, 55, 10},
    {Id::Favourite, Kind::Check, "Favourites", 256, 8, 55, 10},
    {Id::CategoryLabel, Kind::Label, "Category:", 7, 25, 35, 8},
    {Id::CategoryBox, Kind::Edit, "", 45, 23, 80, 12},
    {Id::Results, Kind::List, "", 7, 40, 386, 190},
    {Id::Preview, Kind::Button, "Preview", 7, 236, 60, 14},
    {Id::PreviewAsDx9, Kind::Button, "Preview as DX9", 71, 236, 70, 14},
    {Id::FindSimilar, Kind::Button, "Find Similar", 145, 236, 60, 14},
    {Id::AddToAvailable, Kind::Button, "Add to Available", 209, 236, 90, 14},
    {Id::AddToSet, Kind::Button, "Add to Set", 303, 236, 90, 14},
    {Id::AddFolder, Kind::Button, "Add Folder...", 7, 256, 70, 14},
    {Id::CancelAdd, Kind::Button, "Cancel", 81, 256, 50, 14},
    {Id::Progress, Kind::ProgressBar, "", 135, 258, 258, 10},
    {Id::Status, Kind::Label, "", 7, 278, 386, 8},
}};

constexpr std::string_view kEntryLimitMessage = "Max number of DX9 bulk patches loaded\r\n";

}  // namespace

std::span<const LibraryControl> LibraryWindowLayout() {
    return kLayout;
}

LibraryWindow::~LibraryWindow() {
    // Cancel has to come before the join, or closing would wait for the whole folder. The join
    // itself is required: destroying a joinable std::thread terminates the program.
    Cancel();
    if (worker_.joinable())
        worker_.join();
}

bool LibraryWindow::Search(const collection::Query& query) {
    if (adding_.load())
        return false;
    rows_ = library_.Find(query);
    return true;
}

bool LibraryWindow::FindSimilar(int row, int count) {
    if (adding_.load() || row < 0 || row >= static_cast<int>(rows_.size()))
        return false;
    const collection::VoiceId id = rows_[static_cast<std::size_t>(row)].id;
    std::optional<collection::Signature> signature = library_.SignatureOfVoice(id);
    if (!signature) {
        // A voice with no stored signature gets one computed from its record, so the lookup fails
        // here only when the record is missing too.
        const std::optional<PackedVoice> record = library_.Record(id);
        if (!record)
            return false;
        signature = collection::ListenForSignature(*record);
    }
    // The row's own voice goes first; count applies to the neighbours alone, so 50 can give 51
    // ids.
    std::vector<collection::VoiceId> ids{id};
    for (const auto& neighbour :
         library_.LoadSimilarityIndex().Nearest(*signature, static_cast<std::size_t>(count), id))
        ids.push_back(neighbour.id);
    rows_ = library_.FindIds(ids);
    return true;
}

std::vector<std::string> LibraryWindow::RowLabels() const {
    std::vector<std::string> labels;
    for (const collection::FoundVoice& voice : rows_) {
        std::string label = voice.name + "  (" + std::to_string(voice.files) +
                            (voice.files == 1 ? " file)" : " files)");
        // dx9Ready wins when both flags are set; with neither, no mark is added.
        label += voice.dx9Ready ? "  DX9 ready" : voice.dx9Loads ? "  DX9 changes it" : "";
        if (!voice.category.empty())
            label += "  " + voice.category;
        labels.push_back(std::move(label));
    }
    return labels;
}

std::optional<PackedVoice> LibraryWindow::RecordOf(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || adding_.load())
        return std::nullopt;
    return library_.Record(rows_[static_cast<std::size_t>(row)].id);
}

namespace {

Entry EntryOf(collection::VoiceLibrary& library, const collection::FoundVoice& voice, int number) {
    Entry entry;
    entry.number = number;
    entry.name = voice.name;
    entry.record = *library.Record(voice.id);
    // The first place supplies both name and origin, so the two belong together; with no place,
    // the voice's own name stays.
    const std::vector<collection::Place> places = library.Places(voice.id);
    if (!places.empty()) {
        entry.name = places.front().name;
        entry.origin = {places.front().file, places.front().position};
    }
    return entry;
}

}  // namespace

int LibraryWindow::AddToAvailable(PatchLibrary& lib, std::span<const int> rows) {
    PatchStore& store = lib.AvailableStore();
    int taken = 0;
    for (const int row : rows) {
        if (row < 0 || row >= static_cast<int>(rows_.size()))
            continue;
        // Checked again for each valid row, because every append can fill the store; rows out of
        // range are skipped before they can trigger the message.
        if (store.Count() >= kAvailableCapacity) {
            lib.out.AppendOutput(kEntryLimitMessage);
            break;
        }
        if (store.Append(
                EntryOf(library_, rows_[static_cast<std::size_t>(row)], store.Count() + 1)))
            ++taken;
    }
    lib.RefreshControlStates();
    return taken;
}

int LibraryWindow::AddToSet(PatchLibrary& lib, DialogHost& dialogs, std::span<const int> rows) {
    PatchStore& store = lib.SetStore();
    int taken = 0;
    for (const int row : rows) {
        if (row < 0 || row >= static_cast<int>(rows_.size()))
            continue;
        // With 18 entries in a set of 20 and three valid rows, two successful appends fill it; the
        // third row shows the box with taken = 2 and ends the loop.
        if (store.Count() >= kSetCapacity) {
            ask::ShowSetFullBox(dialogs, taken);
            break;
        }
        if (store.Append(
                EntryOf(library_, rows_[static_cast<std::size_t>(row)], store.Count() + 1))) {
            ++taken;
            lib.setModified = true;
        }
    }
    lib.RefreshControlStates();
    return taken;
}

bool LibraryWindow::StartAdd(std::vector<std::filesystem::path> paths) {
    // The exchange tests and raises the flag in one step, so a second start cannot slip in
    // between.
    if (adding_.exchange(true))
        return false;
    // A finished worker stays joinable until joined, and assigning over a joinable std::thread
    // terminates the program. After this join nothing else writes progress_, so it is reset
    // without the lock.
    if (worker_.joinable())
        worker_.join();
    cancel_.store(false);
    progress_ = {};
    worker_ = std::thread([this, paths = std::move(paths)] {
        collection::AddSummary summary = library_.Add(
            paths, ReadAsImportDoes,
            [this](const collection::AddProgress& progress) {
                const std::lock_guard lock(progressMutex_);
                progress_ = progress;
            },
            &cancel_);
        const std::lock_guard lock(progressMutex_);
        summary_ = std::move(summary);
        // Lowered only after the summary is stored, so whoever sees Adding() turn false finds the
        // summary in place.
        adding_.store(false);
    });
    return true;
}

collection::AddProgress LibraryWindow::Progress() const {
    const std::lock_guard lock(progressMutex_);
    return progress_;
}

collection::AddSummary LibraryWindow::Finish() {
    if (worker_.joinable())
        worker_.join();
    const std::lock_guard lock(progressMutex_);
    // Leaves an empty summary behind, so a second call does not report the same folder again.
    return std::exchange(summary_, {});
}

}  // namespace korvane
