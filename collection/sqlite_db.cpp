/*
 * Wraps a SQLite connection and its prepared statements in owners that release them on
 * destruction, and reduces SQLite's result codes to DbStatus. Database::Prepare gives a Statement,
 * which is bound, stepped, read by column and reset before it is used again. Parameters are
 * numbered from 1 and columns from 0, as in SQLite.
 */
#include "collection/sqlite_db.h"

#include <sqlite3.h>

#include <utility>

namespace korvane::collection {

// The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT, 517, comes down to
// 5, SQLITE_BUSY. Without the mask such codes would fall to Failed.
DbStatus StatusOf(int code) {
    switch (code & 0xFF) {
        case SQLITE_OK:
            return DbStatus::Ok;
        case SQLITE_ROW:
            return DbStatus::Row;
        case SQLITE_DONE:
            return DbStatus::Done;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return DbStatus::Busy;
        case SQLITE_NOTADB:
            return DbStatus::NotADatabase;
        case SQLITE_CORRUPT:
            return DbStatus::Corrupt;
        default:
            return DbStatus::Failed;
    }
}

Statement::Statement(Statement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)) {}

// Finalizes the statement held so far before taking over the other; the self test keeps a move
// onto itself from destroying it.
Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(statement_);
        statement_ = std::exchange(other.statement_, nullptr);
    }
    return *this;
}

Statement::~Statement() {
    sqlite3_finalize(statement_);
}

// A statement that has been stepped must be reset before it is bound again, or SQLite refuses the
// new value. Like the other binders it returns the statement, so calls can be chained.
Statement& Statement::Bind(int index, std::int64_t value) {
    sqlite3_bind_int64(statement_, index, value);
    return *this;
}

Statement& Statement::Bind(int index, double value) {
    sqlite3_bind_double(statement_, index, value);
    return *this;
}

// SQLITE_TRANSIENT makes SQLite take its own copy, so the text need not outlive the call.
Statement& Statement::Bind(int index, std::string_view text) {
    // An empty text is still a text, never NULL.
    sqlite3_bind_text64(statement_, index, text.data() ? text.data() : "", text.size(),
                        SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
}

Statement& Statement::Bind(int index, std::span<const std::uint8_t> blob) {
    // A zero-length blob is still a blob, never NULL.
    static const std::uint8_t kNothing = 0;
    sqlite3_bind_blob64(statement_, index, blob.empty() ? &kNothing : blob.data(), blob.size(),
                        SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::BindNull(int index) {
    sqlite3_bind_null(statement_, index);
    return *this;
}

DbStatus Statement::Step() {
    return StatusOf(sqlite3_step(statement_));
}

// For statements whose rows do not matter: steps to the end, drops the rows and resets, so it can
// run again with the bindings it has. Done is turned into Ok to give callers one value for
// success.
DbStatus Statement::Run() {
    DbStatus status;
    while ((status = Step()) == DbStatus::Row) {
    }
    sqlite3_reset(statement_);
    return status == DbStatus::Done ? DbStatus::Ok : status;
}

// Unlike Run, this also sets every parameter back to NULL.
void Statement::Reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

// Like the other column readers, needs a current row, that is, a Step that has just given Row.
// NULL reads as 0, so use IsNull where the difference matters.
std::int64_t Statement::Int(int column) const {
    return sqlite3_column_int64(statement_, column);
}

double Statement::Real(int column) const {
    return sqlite3_column_double(statement_, column);
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::string Statement::Text(int column) const {
    const auto* text = sqlite3_column_text(statement_, column);
    // Asked for after the text, because fetching the text may convert the value and change its
    // size in bytes.
    const int size = sqlite3_column_bytes(statement_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
                : std::string();
}

// The span points into SQLite's own memory and holds only until the statement is stepped, reset or
// finalized; copy the bytes to keep them longer.
std::span<const std::uint8_t> Statement::Blob(int column) const {
    const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    return blob ? std::span(blob, static_cast<std::size_t>(size)) : std::span<const std::uint8_t>();
}

std::optional<Database> Database::Open(const std::filesystem::path& path, bool create,
                                       std::string& error) {
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error. SQLITE_OPEN_NOMUTEX leaves out the
    // connection's lock, so two threads must not use one Database at the same time.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    const std::u8string name = path.u8string();
    const int code =
        sqlite3_open_v2(reinterpret_cast<const char*>(name.c_str()), &db, flags, nullptr);
    if (code != SQLITE_OK) {
        // A failed open usually still hands back a handle, which holds the message and must be
        // closed, in that order. It is null only when SQLite could not allocate one.
        error = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        sqlite3_close(db);
        return std::nullopt;
    }
    return Database(db);
}

Database::Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        sqlite3_close(db_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

// Statements must be gone before this runs, as sqlite3_close refuses to close a connection that
// still has any.
Database::~Database() {
    sqlite3_close(db_);
}

DbStatus Database::Execute(std::string_view sql) {
    // sqlite3_exec needs a terminating zero, which a string_view does not promise.
    const std::string text(sql);
    return StatusOf(sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr));
}

// Compiles only the first statement in the text. A failure gives an empty Statement, to be tested
// before use, with the reason left in LastError.
Statement Database::Prepare(std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        return Statement();
    }
    return Statement(statement);
}

// No value means that the query failed or gave no row. A NULL still counts as a row and gives 0,
// as MAX over an empty table does.
std::optional<std::int64_t> Database::QueryInt(std::string_view sql) {
    Statement statement = Prepare(sql);
    if (!statement || statement.Step() != DbStatus::Row)
        return std::nullopt;
    return statement.Int(0);
}

std::int64_t Database::LastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}

int Database::Changes() const {
    return sqlite3_changes(db_);
}

// Copied into a string because SQLite may overwrite its message at the next call.
std::string Database::LastError() const {
    return sqlite3_errmsg(db_);
}

DbStatus Database::LastStatus() const {
    return StatusOf(sqlite3_extended_errcode(db_));
}

void Database::SetBusyTimeout(int milliseconds) {
    sqlite3_busy_timeout(db_, milliseconds);
}

}  // namespace korvane::collection
