// The voice library: every voice of whole collections in one SQLite database file
// ("Korvane.library"), each voice stored once, keyed by its record without the name, with
// every name and every place (file, position) it was found under. One writer adds folders;
// any number of readers search. Nothing here asks the user: every call returns what happened.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "collection/categories.h"
#include "collection/sound_signature.h"
#include "collection/sqlite_db.h"
#include "voice/voice.h"

namespace korvane::collection {

inline constexpr std::string_view kLibraryFileName = "Korvane.library";
inline constexpr std::string_view kCategoryRulesFileName = "Korvane.categories";
// The database's layout; a library of a later one is never opened.
inline constexpr int kSchemaVersion = 1;

using VoiceId = std::int64_t;

// One voice of a file, as the import reads it.
struct FileVoice {
    int position = 0;  // 1-32; 1 for a single-voice dump
    std::string name;  // UTF-8, as a list shows it
    PackedVoice record{};
};

// What reading one file gave: its voices, or why it could not be read.
struct FileRead {
    bool read = false;
    std::string reason;  // one line, when not read
    std::vector<FileVoice> voices;
};

// Reads one file as the import does (given by the layer that knows the import).
using FileReader = std::function<FileRead(const std::filesystem::path& path)>;

// A file passed over while adding, with the reason.
struct SkippedFile {
    std::string path;
    std::string reason;
};

struct AddProgress {
    int filesSeen = 0;  // files found so far
    int filesDone = 0;  // files looked at (read, unchanged or skipped)
};

struct AddSummary {
    int filesRead = 0;       // new or changed files read
    int filesUnchanged = 0;  // already in the library as they are
    int filesRemoved = 0;    // in the library, gone from the folder
    int voicesFound = 0;     // voices in the files read
    int newVoices = 0;       // voices the library did not hold before
    std::vector<SkippedFile> skipped;
    bool cancelled = false;
    std::string error;  // one line when the library itself failed; the rest is kept
};

// The filters and order of a search. Every filter given must hold.
// Loss lists only the voices whose loss is known, the lowest first.
enum class SortOrder { Name, Loss };
struct Query {
    std::string name = {};  // a part of any of the voice's names, any case
    bool dx9Ready = false;  // the DX9 loads it unchanged
    std::optional<double> maxLoss = {};
    std::optional<int> algorithm = {};  // 1-32
    std::string category = {};
    std::string tag = {};
    bool favourite = false;
    bool withHidden = false;            // hidden voices are left out unless asked for
    std::filesystem::path folder = {};  // found in a file under this folder
    std::optional<std::uint64_t> dx9Fingerprint = {};
    SortOrder order = SortOrder::Name;
    int limit = 200;
    int offset = 0;
};

// One row of a search: one voice.
struct FoundVoice {
    VoiceId id = 0;
    std::string name;                // the first name it was found under
    std::vector<std::string> names;  // every name, the first one first
    int files = 0;                   // how many files hold it
    bool dx9Loads = false;
    bool dx9Ready = false;
    int algorithm = 1;
    std::uint32_t dx9Changes = 0;  // bit i: Dx9Change i
    std::uint64_t dx9Fingerprint = 0;
    std::string category;
    bool favourite = false;
    bool hidden = false;
    std::optional<double> loss;
    std::vector<std::string> tags;
};

struct Place {
    std::string file;
    int position = 0;
    std::string name;
};

class VoiceLibrary {
  public:
    // Opens the library at `path`, making it (and the rule file beside it) when absent. A file
    // that is no Korvane library, is damaged, is held by another Korvane or is of a later
    // schema is never changed: nothing, with the reason in one line in `error`.
    static std::unique_ptr<VoiceLibrary> Open(const std::filesystem::path& path,
                                              std::string& error);

    // Adds the files and every file under the folders: new and changed files are read, files
    // no longer there are taken out. Each file goes in with one transaction, so a stop at any
    // moment keeps every file finished. `cancel` is looked at between files.
    AddSummary Add(std::span<const std::filesystem::path> paths, const FileReader& read,
                   const std::function<void(const AddProgress&)>& progress = {},
                   const std::atomic<bool>* cancel = nullptr);

    // Files' voices as Add stores them, all in one transaction, for files known by their text
    // alone (a collection built elsewhere, the benchmarks' replicas); how many voices were
    // new, or nothing when the library failed (and is as it was).
    struct KnownFile {
        std::string path;
        std::int64_t size = 0;
        std::int64_t mtime = 0;
        FileRead voices;
    };
    std::optional<int> StoreFiles(std::span<const KnownFile> files);

    std::vector<FoundVoice> Find(const Query& query);
    // The rows of these voices, in the order given (hidden ones too; unknown ids left out).
    std::vector<FoundVoice> FindIds(std::span<const VoiceId> ids);
    std::int64_t VoiceCount();
    std::int64_t FileCount();

    std::optional<PackedVoice> Record(VoiceId id);
    std::vector<Place> Places(VoiceId id);
    // The voice at `position` of `file`, as added.
    std::optional<VoiceId> VoiceAt(const std::filesystem::path& file, int position);

    bool SetFavourite(VoiceId id, bool favourite);
    bool SetHidden(VoiceId id, bool hidden);
    bool AddTag(VoiceId id, std::string_view tag);
    bool RemoveTag(VoiceId id, std::string_view tag);

    // The background work: voices whose signature (or fit loss) is missing or of another
    // version than today's, at most `limit`, by id; and the results stored, one transaction
    // for all of them.
    std::vector<std::pair<VoiceId, PackedVoice>> VoicesNeedingSignature(int limit);
    std::vector<std::pair<VoiceId, PackedVoice>> VoicesNeedingLoss(int limit);
    bool StoreSignatures(std::span<const std::pair<VoiceId, Signature>> signatures);
    bool StoreLosses(std::span<const std::pair<VoiceId, double>> losses);
    std::optional<Signature> SignatureOfVoice(VoiceId id);
    // Every signature of today's version, for Find Similar (hidden voices left out).
    SimilarityIndex LoadSimilarityIndex();

    // Reads the rule file again and gives every voice its category anew.
    bool ReloadCategories();

    std::string LastError() { return db_.LastError(); }
    Database& database() { return db_; }

  private:
    VoiceLibrary(Database db, std::filesystem::path rules);
    // Each row's names and tags.
    void CompleteRows(std::vector<FoundVoice>& found);
    struct Writer;
    Database db_;
    std::filesystem::path rulesPath_;
    std::vector<CategoryRule> rules_;
};

// The text of a path as the library keeps it: the system's own bytes on POSIX, UTF-8 without
// the long-path prefix on Windows.
std::string StoredPathText(const std::filesystem::path& path);

}  // namespace korvane::collection
