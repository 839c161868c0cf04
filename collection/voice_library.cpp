/*
 * Keeps a collection of voices in an SQLite file, where the same voice found in several files is
 * stored once and each finding is a row in places. Add walks folders, skips files whose size and
 * time are unchanged, and hands the rest to a Writer, which stores files in transactions and
 * remembers the voices they touched. Before a commit the Writer recomputes the touched voices'
 * name, category, file count and search text from places, so those columns are derived data that
 * Find can filter and sort on. Signatures and losses are computed elsewhere: a caller fetches
 * voices whose stored version is not current and stores the results with the version stamped on.
 * Searches, marks and tags run on the same connection, which holds the file's lock from Open until
 * it closes.
 */
#include "collection/voice_library.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "collection/folder_walk.h"
#include "files/atomic_file.h"
#include "files/file_system.h"
#include "voice/dx9.h"
#include "voice/fnv1a.h"

namespace korvane::collection {

namespace fs = std::filesystem;

namespace {

// "KVLB": marks the file as a Korvane library, whatever its schema.
constexpr std::int64_t kApplicationId = 0x4B564C42;

// Deleting a files row takes its places along by cascade, but places.voice_id, tags.voice_id and
// name_search have no such link. Code keeps those in step: SettleTouched deletes voices that have
// no places left, together with their search row, and spares tagged ones, so a deleted voice
// leaves no tags behind. The rowid of name_search is the voice's id. Loss and signature stay NULL
// until they are first stored.
constexpr std::string_view kSchema = R"sql(
CREATE TABLE files(
    id INTEGER PRIMARY KEY,
    path TEXT NOT NULL UNIQUE,
    size INTEGER NOT NULL,
    mtime INTEGER NOT NULL,
    readable INTEGER NOT NULL,
    reason TEXT NOT NULL DEFAULT '');
CREATE TABLE voices(
    id INTEGER PRIMARY KEY,
    blind_hash INTEGER NOT NULL,
    record BLOB NOT NULL,
    name TEXT NOT NULL,
    file_count INTEGER NOT NULL DEFAULT 0,
    dx9_fingerprint INTEGER NOT NULL,
    dx9_loads INTEGER NOT NULL,
    dx9_ready INTEGER NOT NULL,
    algorithm INTEGER NOT NULL,
    dx9_changes INTEGER NOT NULL,
    category TEXT NOT NULL DEFAULT '',
    favourite INTEGER NOT NULL DEFAULT 0,
    hidden INTEGER NOT NULL DEFAULT 0,
    loss REAL,
    loss_version INTEGER,
    signature BLOB,
    signature_version INTEGER);
CREATE INDEX voices_hash ON voices(blind_hash);
CREATE INDEX voices_name ON voices(name COLLATE NOCASE, id);
CREATE INDEX voices_loss ON voices(loss);
CREATE INDEX voices_fingerprint ON voices(dx9_fingerprint);
CREATE INDEX voices_algorithm ON voices(algorithm, name COLLATE NOCASE);
CREATE INDEX voices_algorithm_loss ON voices(algorithm, loss);
CREATE INDEX voices_ready_loss ON voices(dx9_ready, loss);
CREATE INDEX voices_category ON voices(category, name COLLATE NOCASE);
CREATE INDEX voices_ready ON voices(dx9_ready, name COLLATE NOCASE);
CREATE INDEX voices_favourite ON voices(favourite) WHERE favourite = 1;
CREATE TABLE places(
    id INTEGER PRIMARY KEY,
    file_id INTEGER NOT NULL REFERENCES files(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    voice_id INTEGER NOT NULL,
    name TEXT NOT NULL,
    UNIQUE(file_id, position));
CREATE INDEX places_voice ON places(voice_id);
CREATE TABLE tags(
    voice_id INTEGER NOT NULL,
    tag TEXT NOT NULL COLLATE NOCASE,
    PRIMARY KEY(voice_id, tag)) WITHOUT ROWID;
CREATE INDEX tags_tag ON tags(tag, voice_id);
CREATE VIRTUAL TABLE name_search USING fts5(names, tokenize = 'trigram');
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
)sql";

// A voice's names, blanks around them left out, in the order they were first found.
constexpr std::string_view kNamesOfVoice =
    "SELECT trim(name) AS shown, min(id) AS first FROM places WHERE voice_id = ?1 "
    "GROUP BY shown ORDER BY first";

// The columns of a search's row (RowOf reads them).
constexpr std::string_view kRowColumns =
    "SELECT v.id, v.name, v.file_count, v.dx9_loads, v.dx9_ready, v.algorithm, v.dx9_changes, "
    "v.dx9_fingerprint, v.category, v.favourite, v.hidden, v.loss FROM voices v";

// Columns are read by position, so the order in kRowColumns and the numbers here must change
// together.
FoundVoice RowOf(const Statement& statement) {
    FoundVoice voice;
    voice.id = statement.Int(0);
    voice.name = statement.Text(1);
    voice.files = static_cast<int>(statement.Int(2));
    voice.dx9Loads = statement.Int(3) != 0;
    voice.dx9Ready = statement.Int(4) != 0;
    voice.algorithm = static_cast<int>(statement.Int(5));
    voice.dx9Changes = static_cast<std::uint32_t>(statement.Int(6));
    // SQLite integers are signed 64-bit, so the fingerprint was stored through a cast and may be
    // negative in the table; casting back restores the same bits.
    voice.dx9Fingerprint = static_cast<std::uint64_t>(statement.Int(7));
    voice.category = statement.Text(8);
    voice.favourite = statement.Int(9) != 0;
    voice.hidden = statement.Int(10) != 0;
    // NULL means no loss has been stored yet. The field then stays unset, since reading the column
    // as a number would give 0, which sorts as the best loss.
    if (!statement.IsNull(11))
        voice.loss = statement.Real(11);
    return voice;
}

constexpr int kFilesPerTransaction = 256;
// A folder filter over at most this many files gathers the folder's voices before sorting.
constexpr int kFilesGatheredFirst = 300;

// The record without its name: what makes two voices the same voice.
constexpr std::size_t kBlindSize = packed::kName;

// A hash with its top bit set becomes a negative integer. That does no harm, because the column is
// compared for equality and not for size.
std::int64_t BlindHash(const PackedVoice& record) {
    return static_cast<std::int64_t>(Fnv1a64(std::span(record).first(kBlindSize)));
}

// Gives up to the first 65536 bytes of the file, or an empty text when it cannot be read, so a
// missing rules file is not an error here.
std::string ReadText(const fs::path& path) {
    std::vector<std::uint8_t> buffer(65536);
    const files::FileStart start = files::ReadFileStart(path, buffer);
    if (start.status != files::ReadStatus::Read)
        return {};
    return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(start.count));
}

// The count is in the file clock's own ticks and epoch, which differ between platforms. It serves
// to tell whether a file changed, not as a date. The value means nothing when `error` is set.
std::int64_t ModifiedTime(const fs::path& path, std::error_code& error) {
    return static_cast<std::int64_t>(fs::last_write_time(path, error).time_since_epoch().count());
}

// The path text range of everything under a folder: [prefix, end).
std::pair<std::string, std::string> UnderFolder(const fs::path& folder) {
    // The separator at the end keeps neighbours out: without it, "/lib" would also take in
    // "/library/a.syx". A root such as "/" already ends in one and gets no second.
    std::string prefix = StoredPathText(folder);
    if (prefix.empty() || !files::IsPathSeparator(static_cast<fs::path::value_type>(prefix.back())))
        prefix += static_cast<char>(fs::path::preferred_separator);
    // Raising the last byte gives the first text after everything that starts with the prefix.
    // With '/' as separator, "/lib" gives ["/lib/", "/lib0"), as '0' follows '/': "/lib/a.syx"
    // lies inside, "/lib-old/a.syx" sorts before it and "/lib2/a.syx" after it. This relies on the
    // path column comparing byte by byte, and lets a query use the index on path.
    std::string end = prefix;
    end.back() = static_cast<char>(end.back() + 1);
    return {prefix, end};
}

// Strips spaces and no other blanks, as SQL's trim() does in kNamesOfVoice, so the name VoiceOf
// inserts agrees with the one SettleTouched works out. "  EP 1 " has its first letter at 2 and its
// last at 5, which gives the 4 characters "EP 1".
std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Counts UTF-8 characters by leaving out continuation bytes, those of the form 10xxxxxx. "Bäs" is
// 4 bytes but counts as 3, because the second byte of "ä" is skipped.
std::size_t CharacterCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// A text as one FTS5 phrase: in double quotes, each quote doubled.
std::string Phrase(std::string_view text) {
    // Inside the quotes FTS5 takes words such as OR and signs such as * as plain text, so whatever
    // was typed is looked for literally. The text a"b becomes "a""b".
    std::string phrase = "\"";
    for (const char c : text) {
        phrase += c;
        if (c == '"')
            phrase += '"';
    }
    return phrase + "\"";
}

// Makes a contains-pattern in which the text's own wildcards stand for themselves; the query must
// name the backslash as its ESCAPE. The text 5% becomes %5\%%, where the last sign is the
// wildcard.
std::string LikePattern(std::string_view text) {
    std::string pattern = "%";
    for (const char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

}  // namespace

// Add, VoiceAt and UnderFolder go through this one conversion, so the text stored for a path and
// the text looked up are written the same way.
std::string StoredPathText(const fs::path& path) {
    return files::PathText(path);
}

// The statements one add runs again and again, and the voices it touched.
struct VoiceLibrary::Writer {
    // Prepares the statements once, so that a long add does not compile SQL for each file. A
    // statement that fails to compile is left empty and raises nothing here; Ready must be asked
    // before the other methods are used.
    explicit Writer(VoiceLibrary& library)
        : lib(library),
          db(library.db_),
          findFile(db.Prepare("SELECT id, size, mtime FROM files WHERE path = ?1")),
          deleteFile(db.Prepare("DELETE FROM files WHERE id = ?1")),
          insertFile(db.Prepare("INSERT INTO files(path, size, mtime, readable, reason) "
                                "VALUES(?1, ?2, ?3, ?4, ?5)")),
          placesOfFile(db.Prepare("SELECT DISTINCT voice_id FROM places WHERE file_id = ?1")),
          findVoice(db.Prepare("SELECT id, record FROM voices WHERE blind_hash = ?1")),
          insertVoice(db.Prepare(
              "INSERT INTO voices(blind_hash, record, name, dx9_fingerprint, dx9_loads, "
              "dx9_ready, algorithm, dx9_changes) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")),
          insertPlace(db.Prepare(
              "INSERT INTO places(file_id, position, voice_id, name) VALUES(?1, ?2, ?3, ?4)")),
          namesOfVoice(db.Prepare(kNamesOfVoice)),
          filesOfVoice(
              db.Prepare("SELECT count(DISTINCT file_id) FROM places WHERE voice_id = ?1")),
          userMarked(db.Prepare(
              "SELECT favourite OR hidden OR EXISTS(SELECT 1 FROM tags WHERE voice_id = ?1) "
              "FROM voices WHERE id = ?1")),
          deleteVoice(db.Prepare("DELETE FROM voices WHERE id = ?1")),
          updateVoice(db.Prepare(
              "UPDATE voices SET name = ?2, category = ?3, file_count = ?4 WHERE id = ?1")),
          updateCount(db.Prepare("UPDATE voices SET file_count = ?2 WHERE id = ?1")),
          deleteSearch(db.Prepare("DELETE FROM name_search WHERE rowid = ?1")),
          currentVoice(
              db.Prepare("SELECT v.name, v.category, v.file_count, (SELECT names FROM name_search "
                         "WHERE rowid = v.id) FROM voices v WHERE v.id = ?1")),
          insertSearch(db.Prepare("INSERT INTO name_search(rowid, names) VALUES(?1, ?2)")) {}

    bool Ready() const {
        return findFile && deleteFile && insertFile && placesOfFile && findVoice && insertVoice &&
               insertPlace && namesOfVoice && filesOfVoice && userMarked && deleteVoice &&
               updateVoice && updateCount && deleteSearch && currentVoice && insertSearch;
    }

    // Takes the file's places out, remembering their voices; the file row goes too.
    bool RemoveFile(std::int64_t fileId) {
        // The voices have to be read before the delete, because the cascade removes the places
        // that name them. Without this a voice that lost its last file would not be settled.
        placesOfFile.Bind(1, fileId);
        while (placesOfFile.Step() == DbStatus::Row)
            touched.insert(placesOfFile.Int(0));
        placesOfFile.Reset();
        // The file's places go through ON DELETE CASCADE, which works because Open turned foreign
        // keys on for this connection.
        deleteFile.Bind(1, fileId);
        const bool ok = deleteFile.Run() == DbStatus::Ok;
        deleteFile.Reset();
        return ok;
    }

    // Finds the stored voice that equals this one apart from its name, or inserts it. `isNew`
    // tells which. Nothing comes back when the insert fails, and the caller then has to roll back.
    std::optional<VoiceId> VoiceOf(const FileVoice& voice, bool& isNew) {
        const std::int64_t hash = BlindHash(voice.record);
        findVoice.Bind(1, hash);
        std::optional<VoiceId> found;
        // The hash narrows the search through its index, but different records can share a hash,
        // so the bytes before the name decide. Two such voices get separate rows with the same
        // blind_hash.
        while (findVoice.Step() == DbStatus::Row) {
            const auto record = findVoice.Blob(1);
            if (record.size() >= kBlindSize &&
                std::equal(record.begin(), record.begin() + kBlindSize, voice.record.begin())) {
                found = findVoice.Int(0);
                break;
            }
        }
        findVoice.Reset();
        isNew = !found;
        if (found)
            return found;
        const Dx9Facts facts = Dx9FactsOf(voice.record);
        std::uint32_t changes = 0;
        // Packs the list of changes into one integer, a bit for each: changes with the values 0
        // and 3 give 1 | 8 = 9. The values of Dx9Change are thereby part of the stored data, so
        // renumbering them would change the meaning of existing rows.
        for (const Dx9Change change : facts.changes)
            changes |= 1u << static_cast<unsigned>(change);
        // The name is the one from this finding, to satisfy NOT NULL; SettleTouched later puts in
        // the name found first. Parameter 6, dx9_ready, holds when the voice loads and needs no
        // changes at all.
        insertVoice.Bind(1, hash)
            .Bind(2, std::span<const std::uint8_t>(voice.record))
            .Bind(3, Trim(voice.name))
            .Bind(4, static_cast<std::int64_t>(facts.fingerprint))
            .Bind(5, std::int64_t{facts.verdict.loads})
            .Bind(6, std::int64_t{facts.verdict.loads && facts.changes.empty()})
            .Bind(7, std::int64_t{facts.verdict.algorithm})
            .Bind(8, std::int64_t{changes});
        const bool ok = insertVoice.Run() == DbStatus::Ok;
        insertVoice.Reset();
        if (!ok)
            return std::nullopt;
        return db.LastInsertId();
    }

    // A transaction for the files to come, unless one is open.
    bool Begin() {
        // IMMEDIATE takes the write lock at the start, so a conflict shows up here and not halfway
        // through a batch. Calling it again within an open batch changes nothing, which lets
        // StoreFile call it for each file.
        if (!open)
            open = db.Execute("BEGIN IMMEDIATE") == DbStatus::Ok;
        return open;
    }
    // The touched voices settled and the files stored so far committed.
    bool Commit() {
        if (!open)
            return true;
        // Settling happens inside the transaction, so places and the columns derived from them
        // reach the disk together. If settling or COMMIT fails, the whole batch is undone.
        open = false;
        if (SettleTouched() && db.Execute("COMMIT") == DbStatus::Ok)
            return true;
        Rollback();
        return false;
    }
    // The remembered voices must go too: rows inserted in this transaction no longer exist, and
    // their ids may be given out again. With no transaction open, SQLite's error is ignored, so
    // Add can call this after StoreFile has already rolled back.
    void Rollback() {
        db.Execute("ROLLBACK");
        open = false;
        touched.clear();
    }

    // One file's voices and places, in place of what it held before, in the open transaction;
    // how many of its voices the library did not hold, or nothing when the library failed
    // (the transaction then rolled back).
    std::optional<int> StoreFile(std::string_view text, std::int64_t size, std::int64_t mtime,
                                 const FileRead& voices, std::optional<std::int64_t> oldId) {
        if (!Begin())
            return std::nullopt;
        int newVoices = 0;
        // The lambda turns each way of failing into one false, so there is a single place that
        // rolls back.
        const auto stored = [&] {
            // The old row goes first because path is UNIQUE. Its voices are remembered, so those
            // missing from the new content lose this file from their count or are deleted when
            // settled.
            if (oldId && !RemoveFile(*oldId))
                return false;
            // A file that could not be read gets a row too, with readable 0 and the reason. The
            // next add then finds it unchanged and does not try it again until its size or time
            // differs.
            insertFile.Bind(1, text)
                .Bind(2, size)
                .Bind(3, mtime)
                .Bind(4, std::int64_t{voices.read})
                .Bind(5, voices.reason);
            const bool inserted = insertFile.Run() == DbStatus::Ok;
            insertFile.Reset();
            if (!inserted)
                return false;
            // Must be read before the loop, since inserting a voice or a place replaces the
            // connection's last inserted id.
            const std::int64_t fileId = db.LastInsertId();
            for (const FileVoice& voice : voices.voices) {
                bool isNew = false;
                const std::optional<VoiceId> id = VoiceOf(voice, isNew);
                if (!id)
                    return false;
                // A place keeps the name as found in the file, blanks included. A voice that
                // stands twice in a file gets two places, which differ in position.
                insertPlace.Bind(1, fileId)
                    .Bind(2, std::int64_t{voice.position})
                    .Bind(3, *id)
                    .Bind(4, voice.name);
                const bool placed = insertPlace.Run() == DbStatus::Ok;
                insertPlace.Reset();
                if (!placed)
                    return false;
                touched.insert(*id);
                // A voice that is new to the library and occurs twice in the file counts once,
                // because the second VoiceOf finds the row the first one inserted.
                newVoices += isNew ? 1 : 0;
            }
            return true;
        };
        // This undoes the whole open batch, including files stored before this one.
        if (!stored()) {
            Rollback();
            return std::nullopt;
        }
        return newVoices;
    }

    // Names, category, file count and search text of every touched voice made anew; a voice no
    // file holds any more goes, unless the user marked it.
    bool SettleTouched() {
        // Works inside a transaction the caller has opened and leaves it open; on false the caller
        // must roll back. Each voice is recomputed from its places, so the result does not depend
        // on how many files changed or in what order.
        for (const VoiceId id : touched) {
            std::vector<std::string> names;
            namesOfVoice.Bind(1, id);
            while (namesOfVoice.Step() == DbStatus::Row)
                names.push_back(namesOfVoice.Text(0));
            namesOfVoice.Reset();
            // No names means no places. A voice with a blank name still yields one empty name and
            // does not come this way.
            if (names.empty()) {
                userMarked.Bind(1, id);
                const bool marked = userMarked.Step() == DbStatus::Row && userMarked.Int(0) != 0;
                userMarked.Reset();
                // A voice that is a favourite, hidden or tagged stays with a file count of 0 and
                // keeps its name, category and search text, so the user's marks survive and the
                // voice is recognised if a file brings it back.
                Statement& change = marked ? updateCount : deleteVoice;
                change.Bind(1, id);
                if (marked)
                    change.Bind(2, std::int64_t{0});
                const bool ok = change.Run() == DbStatus::Ok;
                change.Reset();
                if (!ok)
                    return false;
                // The full-text table knows nothing of voices, so its row has to be deleted
                // separately.
                if (!marked) {
                    deleteSearch.Bind(1, id);
                    deleteSearch.Run();
                    deleteSearch.Reset();
                }
                continue;
            }
            // Counts files and not places: a voice that stands three times in one file and once in
            // another has four places but a count of 2.
            filesOfVoice.Bind(1, id);
            const std::int64_t fileCount =
                filesOfVoice.Step() == DbStatus::Row ? filesOfVoice.Int(0) : 0;
            filesOfVoice.Reset();
            const std::string category = CategoryOf(lib.rules_, names);
            // The names share one search text, one to a line, such as "BASS 1" and "Bass One". The
            // line break keeps a search from matching across the end of one name and the start of
            // the next.
            std::string joined;
            for (const std::string& name : names)
                joined += (joined.empty() ? "" : "\n") + name;
            // Only what changed is written: the name and category columns carry indexes, and
            // most files add nothing but another place to a voice.
            currentVoice.Bind(1, id);
            const bool known = currentVoice.Step() == DbStatus::Row;
            const bool sameColumns =
                known && currentVoice.Text(0) == names.front() && currentVoice.Text(1) == category;
            const bool sameCount = known && currentVoice.Int(2) == fileCount;
            // NULL here means the voice has no search row yet, as with one just inserted, and must
            // not be taken for an empty text.
            const bool sameSearch =
                known && !currentVoice.IsNull(3) && currentVoice.Text(3) == joined;
            // The comparisons above read the current row, so they have to be finished before the
            // reset.
            currentVoice.Reset();
            bool ok = true;
            // updateVoice writes the count as well, which is why updateCount is needed just when
            // name and category stay the same.
            if (!sameColumns) {
                updateVoice.Bind(1, id).Bind(2, names.front()).Bind(3, category).Bind(4, fileCount);
                ok = updateVoice.Run() == DbStatus::Ok;
                updateVoice.Reset();
            } else if (!sameCount) {
                updateCount.Bind(1, id).Bind(2, fileCount);
                ok = updateCount.Run() == DbStatus::Ok;
                updateCount.Reset();
            }
            // The search row is replaced by a delete and an insert under the same rowid. For a new
            // voice the delete finds nothing, which counts as success.
            if (ok && !sameSearch) {
                deleteSearch.Bind(1, id);
                insertSearch.Bind(1, id).Bind(2, joined);
                ok = deleteSearch.Run() == DbStatus::Ok && insertSearch.Run() == DbStatus::Ok;
                deleteSearch.Reset();
                insertSearch.Reset();
            }
            if (!ok)
                return false;
        }
        touched.clear();
        return true;
    }

    // Members are initialised in the order they are declared, so `db` has to stand before the
    // statements that the constructor prepares with it.
    VoiceLibrary& lib;
    Database& db;
    Statement findFile, deleteFile, insertFile, placesOfFile, findVoice, insertVoice, insertPlace,
        namesOfVoice, filesOfVoice, userMarked, deleteVoice, updateVoice, updateCount, deleteSearch,
        currentVoice, insertSearch;
    // A set, so a voice that occurs in many files of a batch is settled once at the commit.
    std::set<VoiceId> touched;
    // True while a transaction begun by Begin is under way. ReloadCategories opens its own and
    // leaves this false.
    bool open = false;
};

VoiceLibrary::VoiceLibrary(Database db, fs::path rules)
    : db_(std::move(db)), rulesPath_(std::move(rules)) {
    rules_ = ParseCategoryRules(ReadText(rulesPath_));
}

// The order of the checks matters: the file is first read, then its lock taken, and only then
// changed. A file that belongs to another program or a later schema is thus turned away before
// anything writes to it.
std::unique_ptr<VoiceLibrary> VoiceLibrary::Open(const fs::path& path, std::string& error) {
    const std::string shown = files::PathText(path);
    std::string openError;
    std::optional<Database> db = Database::Open(path, true, openError);
    if (!db) {
        error = "The library " + shown + " cannot be opened: " + openError;
        return nullptr;
    }
    // One Korvane at a time: the connection keeps its lock until it closes, so another
    // Korvane's library is reported, never written to.
    db->SetBusyTimeout(0);
    if (db->Execute("PRAGMA locking_mode = EXCLUSIVE") != DbStatus::Ok) {
        error = "The library " + shown + " cannot be opened: " + db->LastError();
        return nullptr;
    }
    // These reads are also the first to touch the file's content, so a lock held elsewhere or a
    // file that is no database shows itself here. With the timeout at 0, a lock is reported at
    // once.
    const std::optional<std::int64_t> version = db->QueryInt("PRAGMA user_version");
    const std::optional<std::int64_t> application = db->QueryInt("PRAGMA application_id");
    const std::optional<std::int64_t> tables = db->QueryInt("SELECT count(*) FROM sqlite_master");
    if (!version || !application || !tables) {
        error = db->LastStatus() == DbStatus::Busy
                    ? "The library " + shown + " is in use by another Korvane"
                    : "The library " + shown +
                          " is damaged or no library, and is left as it is: " + db->LastError();
        return nullptr;
    }
    // A file just created has neither tables nor a version. One with tables, or with a version but
    // no tables, has to carry the application id to be accepted.
    const bool empty = *tables == 0 && *version == 0;
    if (!empty && *application != kApplicationId) {
        error = "The file " + shown + " is no Korvane library, and is left as it is";
        return nullptr;
    }
    if (*version > kSchemaVersion) {
        error = "The library " + shown + " was made by a later Korvane (version " +
                std::to_string(*version) + "), and is left as it is";
        return nullptr;
    }
    // Takes the write lock without changing anything. In the exclusive locking mode set above the
    // lock outlives the COMMIT, which is what keeps a second instance out for as long as this
    // connection is open.
    if (db->Execute("BEGIN EXCLUSIVE; COMMIT") != DbStatus::Ok) {
        error = db->LastStatus() == DbStatus::Busy
                    ? "The library " + shown + " is in use by another Korvane"
                    : "The library " + shown + " cannot be written: " + db->LastError();
        return nullptr;
    }
    // foreign_keys is a setting of the connection, not of the file, and has no effect inside a
    // transaction, so it is set here on each open. With WAL, NORMAL may lose the latest commits in
    // a power cut but keeps the file consistent. The negative cache size is in KiB: 65536 KiB are
    // 64 MiB.
    if (db->Execute("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; "
                    "PRAGMA foreign_keys = ON; PRAGMA cache_size = -65536") != DbStatus::Ok) {
        error = "The library " + shown + " cannot be opened: " + db->LastError();
        return nullptr;
    }
    // Tables, application id and version are made in one transaction. If making them stopped
    // halfway, tables without the id would be left behind, and the next Open would refuse the file
    // as no library.
    if (empty) {
        const std::string make = "BEGIN;" + std::string(kSchema) +
                                 "PRAGMA application_id = " + std::to_string(kApplicationId) +
                                 "; PRAGMA user_version = " + std::to_string(kSchemaVersion) +
                                 "; COMMIT;";
        if (db->Execute(make) != DbStatus::Ok) {
            error = "The library " + shown + " cannot be made: " + db->LastError();
            db->Execute("ROLLBACK");
            return nullptr;
        }
    }
    db->SetBusyTimeout(5000);

    // The category rules lie in a text file next to the library. The defaults are written when
    // there is none, so an edited file is kept; failing to write them does not keep the library
    // from opening.
    const fs::path rules = path.parent_path() / kCategoryRulesFileName;
    std::error_code ec;
    if (!fs::exists(rules, ec)) {
        const std::string_view text = DefaultCategoryRules();
        files::CreateFileAtomically(
            files::SystemFileWriter(), rules,
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    return std::unique_ptr<VoiceLibrary>(new VoiceLibrary(std::move(*db), rules));
}

AddSummary VoiceLibrary::Add(std::span<const fs::path> paths, const FileReader& read,
                             const std::function<void(const AddProgress&)>& progress,
                             const std::atomic<bool>* cancel) {
    AddSummary summary;
    Writer writer(*this);
    if (!writer.Ready()) {
        summary.error = "The library cannot be written: " + db_.LastError();
        return summary;
    }
    AddProgress done;
    const auto fail = [&](std::string_view what) {
        summary.error = std::string(what) + ": " + db_.LastError();
        writer.Rollback();
        return summary;
    };
    // Files go in by batches, each one transaction: a stop loses at most the batch under way,
    // whose files are then read again by the next add.
    int inBatch = 0;

    for (const fs::path& given : paths) {
        // Without this, "a/../b" and "b" would store the same file under two paths. It works on
        // the text alone and does not resolve symbolic links.
        const fs::path root = fs::absolute(given).lexically_normal();
        const Walk walk = WalkFiles(files::LongPathForm(root));
        for (const SkippedFile& skipped : walk.skipped)
            summary.skipped.push_back(skipped);
        done.filesSeen += static_cast<int>(walk.files.size());
        std::unordered_set<std::string> seen;

        for (const fs::path& file : walk.files) {
            // The files stored so far are settled and committed before leaving. The return also
            // skips the removal step below, which has to be so because `seen` does not yet hold
            // the whole folder.
            if (cancel && cancel->load()) {
                summary.cancelled = true;
                if (!writer.Commit())
                    return fail("The library cannot be written");
                return summary;
            }
            const std::string text = StoredPathText(file);
            // Noted before the file is looked at, so one whose size or time cannot be read still
            // counts as present, and its row is not removed below.
            seen.insert(text);
            std::error_code ec;
            const std::int64_t size = static_cast<std::int64_t>(fs::file_size(file, ec));
            // The time is asked for only when the size was had, so that a second call does not
            // overwrite the first error.
            const std::int64_t mtime = ec ? 0 : ModifiedTime(file, ec);
            if (ec) {
                summary.skipped.push_back({files::PathText(file), "cannot be looked at"});
                ++done.filesDone;
                continue;
            }
            // A file counts as unchanged when size and time both equal the stored ones; its
            // content is not read. This makes adding a large folder again quick.
            writer.findFile.Bind(1, text);
            std::optional<std::int64_t> oldId;
            bool same = false;
            if (writer.findFile.Step() == DbStatus::Row) {
                oldId = writer.findFile.Int(0);
                same = writer.findFile.Int(1) == size && writer.findFile.Int(2) == mtime;
            }
            writer.findFile.Reset();
            if (same) {
                ++summary.filesUnchanged;
                ++done.filesDone;
                if (progress)
                    progress(done);
                continue;
            }

            const FileRead voices = read(file);
            const std::optional<int> newVoices = writer.StoreFile(text, size, mtime, voices, oldId);
            if (!newVoices)
                return fail("The library cannot be written");
            summary.newVoices += *newVoices;
            // Unchanged files do not count towards a batch. With 600 files to store, commits come
            // after the 256th and the 512th, and the last 88 are committed after the loop.
            if (++inBatch == kFilesPerTransaction) {
                inBatch = 0;
                if (!writer.Commit())
                    return fail("The library cannot be written");
            }
            if (voices.read) {
                ++summary.filesRead;
                summary.voicesFound += static_cast<int>(voices.voices.size());
            } else {
                summary.skipped.push_back({files::PathText(file), voices.reason});
            }
            ++done.filesDone;
            if (progress)
                progress(done);
        }

        // Closes the last, partly filled batch. When nothing was stored, no transaction is open
        // and this does nothing.
        if (!writer.Commit())
            return fail("The library cannot be written");
        inBatch = 0;
        // What the library holds under this path that the walk no longer found.
        if (!walk.complete)
            continue;
        // Range and equality together cover both kinds of given path: a folder's files lie in the
        // range, while a path that is itself a file matches the third parameter. The removal is
        // skipped above after an incomplete walk, because a file missing from it may still exist.
        const auto [from, to] = UnderFolder(root);
        Statement gone =
            db_.Prepare("SELECT id, path FROM files WHERE (path >= ?1 AND path < ?2) OR path = ?3");
        if (!gone)
            return fail("The library cannot be read");
        gone.Bind(1, from).Bind(2, to).Bind(3, StoredPathText(root));
        // The ids are collected first and the query released before deleting, so rows are not
        // removed from a table that is still being read.
        std::vector<std::int64_t> removed;
        while (gone.Step() == DbStatus::Row) {
            if (!seen.contains(gone.Text(1)))
                removed.push_back(gone.Int(0));
        }
        gone = Statement();
        if (removed.empty())
            continue;
        if (!writer.Begin())
            return fail("The library cannot be written");
        for (const std::int64_t id : removed) {
            if (!writer.RemoveFile(id))
                return fail("The library cannot be written");
        }
        if (!writer.Commit())
            return fail("The library cannot be written");
        // Counted after the commit, so a removal that was rolled back is not reported.
        summary.filesRemoved += static_cast<int>(removed.size());
    }
    return summary;
}

// Stores files that have already been read, in a single transaction: either all of them go in or
// none. Size and time are not compared, so a path already held is replaced even when nothing
// changed. An empty list opens no transaction and gives 0.
std::optional<int> VoiceLibrary::StoreFiles(std::span<const KnownFile> files) {
    Writer writer(*this);
    if (!writer.Ready())
        return std::nullopt;
    int newVoices = 0;
    for (const KnownFile& file : files) {
        writer.findFile.Bind(1, file.path);
        std::optional<std::int64_t> oldId;
        if (writer.findFile.Step() == DbStatus::Row)
            oldId = writer.findFile.Int(0);
        writer.findFile.Reset();
        const std::optional<int> added =
            writer.StoreFile(file.path, file.size, file.mtime, file.voices, oldId);
        if (!added)
            return std::nullopt;
        newVoices += *added;
    }
    if (!writer.Commit())
        return std::nullopt;
    return newVoices;
}

// Builds the SQL piece by piece and keeps the values aside until the statement exists. What the
// user typed is bound and not pasted into the text.
std::vector<FoundVoice> VoiceLibrary::Find(const Query& query) {
    std::string sql = std::string(kRowColumns);
    int next = 1;
    std::vector<std::function<void(Statement&)>> binds;
    // Number and value are tied together when the parameter is made, so it does not matter in
    // which order a line with two of these calls evaluates them. The values live in `binds`, which
    // is declared before the statement and therefore outlives it.
    const auto parameter = [&](auto value) {
        const int index = next++;
        binds.push_back([index, value](Statement& s) { s.Bind(index, value); });
        return "?" + std::to_string(index);
    };
    // A name is the most telling filter: its voices are found first (CROSS JOIN keeps that
    // order), and every other filter is tested on them alone.
    if (!query.name.empty()) {
        // The trigram index cannot find fewer than three characters, so shorter names fall back to
        // LIKE, which looks through the names one by one.
        const std::string match =
            CharacterCount(query.name) >= 3
                ? "name_search MATCH " + parameter(Phrase(query.name))
                : "names LIKE " + parameter(LikePattern(query.name)) + " ESCAPE '\\'";
        // Swaps the plain table for a join that starts from the name matches. It must come before
        // other text is added, while the one " FROM voices v" is still that of kRowColumns.
        sql.replace(sql.find(" FROM voices v"), std::string_view(" FROM voices v").size(),
                    " FROM (SELECT rowid AS id FROM name_search WHERE " + match +
                        ") named CROSS JOIN voices v ON v.id = named.id");
    }
    // A condition that is true anyway, so that the filters below can start with AND whether or not
    // another came before.
    sql += " WHERE 1";
    if (query.dx9Ready)
        sql += " AND v.dx9_ready = 1";
    // A comparison with NULL is not true, so voices without a stored loss drop out of this filter.
    if (query.maxLoss)
        sql += " AND v.loss <= " + parameter(*query.maxLoss);
    if (query.algorithm)
        sql += " AND v.algorithm = " + parameter(std::int64_t{*query.algorithm});
    if (!query.category.empty())
        sql += " AND v.category = " + parameter(query.category);
    // The tag column compares without regard to the case of ASCII letters, so "bass" also finds
    // "Bass".
    if (!query.tag.empty())
        sql += " AND v.id IN (SELECT voice_id FROM tags WHERE tag = " + parameter(query.tag) + ")";
    if (query.favourite)
        sql += " AND v.favourite = 1";
    if (!query.withHidden)
        sql += " AND v.hidden = 0";
    if (query.dx9Fingerprint) {
        sql += " AND v.dx9_fingerprint = " +
               parameter(static_cast<std::int64_t>(*query.dx9Fingerprint));
    }
    if (!query.folder.empty()) {
        const auto [from, to] = UnderFolder(fs::absolute(query.folder).lexically_normal());
        // A small folder's voices are gathered first; a large one's are looked for voice by
        // voice in the order asked for, which finds a page of them long before the end, each
        // voice's places checked against the folder's files (gathered once).
        Statement count = db_.Prepare(
            "SELECT count(*) FROM (SELECT 1 FROM files WHERE path >= ?1 AND path < ?2 LIMIT ?3)");
        // The inner LIMIT of 301 ends the count early in a huge folder. A folder with exactly 300
        // files gives 300 and is small; one with 50000 gives 301 and is not. With a name filter
        // the second form is used, since few voices are left to test.
        count.Bind(1, from).Bind(2, to).Bind(3, std::int64_t{kFilesGatheredFirst + 1});
        const bool small = query.name.empty() && count.Step() == DbStatus::Row &&
                           count.Int(0) <= kFilesGatheredFirst;
        const std::string range = "f.path >= " + parameter(from) + " AND f.path < " + parameter(to);
        sql += small ? " AND v.id IN (SELECT p.voice_id FROM files f JOIN places p ON "
                       "p.file_id = f.id WHERE " +
                           range + ")"
                     : " AND EXISTS (SELECT 1 FROM places p WHERE p.voice_id = v.id AND "
                       "p.file_id IN (SELECT f.id FROM files f WHERE " +
                           range + "))";
    }
    // The id as last key makes the order complete. Without it, voices with equal loss and name
    // could change places between queries, and pages cut by LIMIT and OFFSET could repeat or miss
    // some. Sorting by loss leaves out voices without one.
    sql += query.order == SortOrder::Loss
               ? " AND v.loss IS NOT NULL ORDER BY v.loss, v.name COLLATE NOCASE, v.id"
               : " ORDER BY v.name COLLATE NOCASE, v.id";
    sql += " LIMIT " + parameter(std::int64_t{query.limit}) + " OFFSET " +
           parameter(std::int64_t{query.offset});

    std::vector<FoundVoice> found;
    Statement statement = db_.Prepare(sql);
    if (!statement)
        return found;
    for (const auto& bind : binds)
        bind(statement);
    while (statement.Step() == DbStatus::Row)
        found.push_back(RowOf(statement));
    CompleteRows(found);
    return found;
}

// Rows come in the order of `ids`, not by name. An unknown id is left out, so the result can be
// shorter than the list and must not be matched to it by index.
std::vector<FoundVoice> VoiceLibrary::FindIds(std::span<const VoiceId> ids) {
    std::vector<FoundVoice> found;
    Statement statement = db_.Prepare(std::string(kRowColumns) + " WHERE v.id = ?1");
    for (const VoiceId id : ids) {
        statement.Bind(1, id);
        if (statement.Step() == DbStatus::Row)
            found.push_back(RowOf(statement));
        // SQLite refuses new parameters on a statement that has given a row and was not reset, so
        // the next id could not be bound without this.
        statement.Reset();
    }
    CompleteRows(found);
    return found;
}

// Fills in what one row of a search cannot hold: the lists of names and tags. It costs two queries
// for each voice, which is why it runs on the page found and not on the whole library.
void VoiceLibrary::CompleteRows(std::vector<FoundVoice>& found) {
    Statement names = db_.Prepare(kNamesOfVoice);
    Statement tags = db_.Prepare("SELECT tag FROM tags WHERE voice_id = ?1 ORDER BY tag");
    for (FoundVoice& voice : found) {
        names.Bind(1, voice.id);
        while (names.Step() == DbStatus::Row)
            voice.names.push_back(names.Text(0));
        names.Reset();
        // A marked voice whose files are gone has no places to take names from; the name kept in
        // its row stands in, so the list is not empty.
        if (voice.names.empty())
            voice.names.push_back(voice.name);
        tags.Bind(1, voice.id);
        while (tags.Step() == DbStatus::Row)
            voice.tags.push_back(tags.Text(0));
        tags.Reset();
    }
}

// A query that fails also gives 0, so 0 does not prove the library is empty.
std::int64_t VoiceLibrary::VoiceCount() {
    return db_.QueryInt("SELECT count(*) FROM voices").value_or(0);
}

std::int64_t VoiceLibrary::FileCount() {
    return db_.QueryInt("SELECT count(*) FROM files").value_or(0);
}

// Nothing comes back for an unknown id or for a blob of another length; the length has to be
// checked because the copy goes into an array of fixed size.
std::optional<PackedVoice> VoiceLibrary::Record(VoiceId id) {
    Statement statement = db_.Prepare("SELECT record FROM voices WHERE id = ?1");
    statement.Bind(1, id);
    if (statement.Step() != DbStatus::Row)
        return std::nullopt;
    const auto blob = statement.Blob(0);
    if (blob.size() != kPackedVoiceSize)
        return std::nullopt;
    PackedVoice record;
    std::copy(blob.begin(), blob.end(), record.begin());
    return record;
}

// The order of place ids is the order in which they were stored, so the voice's earliest remaining
// place comes first.
std::vector<Place> VoiceLibrary::Places(VoiceId id) {
    std::vector<Place> places;
    Statement statement = db_.Prepare(
        "SELECT f.path, p.position, p.name FROM places p JOIN files f ON f.id = p.file_id "
        "WHERE p.voice_id = ?1 ORDER BY p.id");
    statement.Bind(1, id);
    while (statement.Step() == DbStatus::Row)
        places.push_back(
            {statement.Text(0), static_cast<int>(statement.Int(1)), statement.Text(2)});
    return places;
}

// The path is made absolute and normalised as in Add, so a relative path finds the row stored
// under the full one.
std::optional<VoiceId> VoiceLibrary::VoiceAt(const fs::path& file, int position) {
    Statement statement = db_.Prepare(
        "SELECT p.voice_id FROM places p JOIN files f ON f.id = p.file_id "
        "WHERE f.path = ?1 AND p.position = ?2");
    statement.Bind(1, StoredPathText(fs::absolute(file).lexically_normal()))
        .Bind(2, std::int64_t{position});
    if (statement.Step() != DbStatus::Row)
        return std::nullopt;
    return statement.Int(0);
}

// An UPDATE that matches no row still succeeds, so the number of changed rows tells whether the
// voice exists. Setting the value it already has counts as a change and gives true.
bool VoiceLibrary::SetFavourite(VoiceId id, bool favourite) {
    Statement statement = db_.Prepare("UPDATE voices SET favourite = ?2 WHERE id = ?1");
    statement.Bind(1, id).Bind(2, std::int64_t{favourite});
    return statement.Run() == DbStatus::Ok && db_.Changes() == 1;
}

// Hiding keeps the voice and its places. Find leaves it out unless withHidden is set, and
// LoadSimilarityIndex skips it.
bool VoiceLibrary::SetHidden(VoiceId id, bool hidden) {
    Statement statement = db_.Prepare("UPDATE voices SET hidden = ?2 WHERE id = ?1");
    statement.Bind(1, id).Bind(2, std::int64_t{hidden});
    return statement.Run() == DbStatus::Ok && db_.Changes() == 1;
}

// The tags table does not check voice ids itself, so looking up the record keeps tags from being
// stored for a voice that does not exist. Adding "bass" where "Bass" is held changes nothing and
// still gives true, as the key ignores ASCII case.
bool VoiceLibrary::AddTag(VoiceId id, std::string_view tag) {
    if (tag.empty() || !Record(id))
        return false;
    Statement statement = db_.Prepare("INSERT OR IGNORE INTO tags(voice_id, tag) VALUES(?1, ?2)");
    statement.Bind(1, id).Bind(2, tag);
    return statement.Run() == DbStatus::Ok;
}

// True means the statement ran, not that the voice had the tag.
bool VoiceLibrary::RemoveTag(VoiceId id, std::string_view tag) {
    Statement statement = db_.Prepare("DELETE FROM tags WHERE voice_id = ?1 AND tag = ?2");
    statement.Bind(1, id).Bind(2, tag);
    return statement.Run() == DbStatus::Ok;
}

namespace {

// `where` becomes part of the SQL, so it has to be text from this code, and it must use ?1 for the
// version. Rows whose record has the wrong length are left out.
std::vector<std::pair<VoiceId, PackedVoice>> VoicesWhere(Database& db, std::string_view where,
                                                         int version, int limit) {
    std::vector<std::pair<VoiceId, PackedVoice>> voices;
    Statement statement = db.Prepare("SELECT id, record FROM voices WHERE " + std::string(where) +
                                     " ORDER BY id LIMIT ?2");
    statement.Bind(1, std::int64_t{version}).Bind(2, std::int64_t{limit});
    while (statement.Step() == DbStatus::Row) {
        const auto blob = statement.Blob(1);
        if (blob.size() != kPackedVoiceSize)
            continue;
        PackedVoice record;
        std::copy(blob.begin(), blob.end(), record.begin());
        voices.emplace_back(statement.Int(0), record);
    }
    return voices;
}

}  // namespace

// IS NOT also holds for NULL, which `<>` would not: were the current version 2, voices with
// version 1 and those without a signature would both be given. StoreSignatures stamps the current
// version, so repeated calls work through the library in portions.
std::vector<std::pair<VoiceId, PackedVoice>> VoiceLibrary::VoicesNeedingSignature(int limit) {
    return VoicesWhere(db_, "signature_version IS NOT ?1", kSignatureVersion, limit);
}

std::vector<std::pair<VoiceId, PackedVoice>> VoiceLibrary::VoicesNeedingLoss(int limit) {
    return VoicesWhere(db_, "loss_version IS NOT ?1", kLossVersion, limit);
}

// Stores the whole portion or nothing. An id that is no longer in the library matches no row and
// is passed over without failing the rest.
bool VoiceLibrary::StoreSignatures(std::span<const std::pair<VoiceId, Signature>> signatures) {
    if (db_.Execute("BEGIN IMMEDIATE") != DbStatus::Ok)
        return false;
    Statement update =
        db_.Prepare("UPDATE voices SET signature = ?2, signature_version = ?3 WHERE id = ?1");
    for (const auto& [id, signature] : signatures) {
        update.Bind(1, id)
            .Bind(2, std::span<const std::uint8_t>(signature))
            .Bind(3, std::int64_t{kSignatureVersion});
        if (update.Run() != DbStatus::Ok) {
            // The statement is released before the transaction ends, so it is not still in
            // progress when ROLLBACK runs.
            update = Statement();
            db_.Execute("ROLLBACK");
            return false;
        }
        update.Reset();
    }
    update = Statement();
    return db_.Execute("COMMIT") == DbStatus::Ok;
}

// Works as StoreSignatures does. Loss and version are written together, so a loss from an earlier
// version is replaced when its voice comes up in VoicesNeedingLoss.
bool VoiceLibrary::StoreLosses(std::span<const std::pair<VoiceId, double>> losses) {
    if (db_.Execute("BEGIN IMMEDIATE") != DbStatus::Ok)
        return false;
    Statement update = db_.Prepare("UPDATE voices SET loss = ?2, loss_version = ?3 WHERE id = ?1");
    for (const auto& [id, loss] : losses) {
        update.Bind(1, id).Bind(2, loss).Bind(3, std::int64_t{kLossVersion});
        if (update.Run() != DbStatus::Ok) {
            update = Statement();
            db_.Execute("ROLLBACK");
            return false;
        }
        update.Reset();
    }
    update = Statement();
    return db_.Execute("COMMIT") == DbStatus::Ok;
}

// A signature of another version counts as none, so signatures made in different ways are not
// compared with each other.
std::optional<Signature> VoiceLibrary::SignatureOfVoice(VoiceId id) {
    Statement statement =
        db_.Prepare("SELECT signature FROM voices WHERE id = ?1 AND signature_version = ?2");
    statement.Bind(1, id).Bind(2, std::int64_t{kSignatureVersion});
    if (statement.Step() != DbStatus::Row || statement.Blob(0).size() != kSignatureSize)
        return std::nullopt;
    Signature signature;
    std::copy(statement.Blob(0).begin(), statement.Blob(0).end(), signature.begin());
    return signature;
}

// Builds a copy in memory of the current signatures. Voices hidden or given signatures afterwards
// do not change it; the caller has to load it again.
SimilarityIndex VoiceLibrary::LoadSimilarityIndex() {
    SimilarityIndex index;
    Statement statement =
        db_.Prepare("SELECT id, signature FROM voices WHERE signature_version = ?1 AND hidden = 0");
    statement.Bind(1, std::int64_t{kSignatureVersion});
    while (statement.Step() == DbStatus::Row) {
        const auto blob = statement.Blob(1);
        if (blob.size() != kSignatureSize)
            continue;
        Signature signature;
        std::copy(blob.begin(), blob.end(), signature.begin());
        index.Add(statement.Int(0), signature);
    }
    return index;
}

// Reads the rules file again and settles the voices that have files, as if an add had touched
// them. SettleTouched writes just the rows whose category really changes. The new rules stay in
// use for later adds even when writing fails here.
bool VoiceLibrary::ReloadCategories() {
    rules_ = ParseCategoryRules(ReadText(rulesPath_));
    Writer writer(*this);
    if (!writer.Ready())
        return false;
    // Voices without files are left out: they have no names to judge by, so they keep the category
    // they had.
    Statement all = db_.Prepare("SELECT id FROM voices WHERE file_count > 0");
    while (all.Step() == DbStatus::Row)
        writer.touched.insert(all.Int(0));
    all = Statement();
    // The transaction is begun here and not through the Writer, so this method also has to end it,
    // with a ROLLBACK when settling fails.
    if (db_.Execute("BEGIN IMMEDIATE") != DbStatus::Ok)
        return false;
    if (!writer.SettleTouched()) {
        db_.Execute("ROLLBACK");
        return false;
    }
    return db_.Execute("COMMIT") == DbStatus::Ok;
}

}  // namespace korvane::collection
