// A thin hold on SQLite: a connection and its prepared statements, errors as values. Only the
// collection layer talks to SQLite, and only through this.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace korvane::collection {

// What a step or an execution came to.
enum class DbStatus { Ok, Row, Done, Busy, NotADatabase, Corrupt, Failed };

class Statement {
  public:
    Statement() = default;
    Statement(sqlite3_stmt* statement) : statement_(statement) {}
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    explicit operator bool() const { return statement_ != nullptr; }

    // Parameters count from 1, as SQLite's do.
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, double value);
    Statement& Bind(int index, std::string_view text);
    Statement& Bind(int index, std::span<const std::uint8_t> blob);
    Statement& BindNull(int index);

    // Row while a row is ready, Done at the end, or the error.
    DbStatus Step();
    // Steps to the end; Ok or the error.
    DbStatus Run();
    // Ready to run again, with its parameters cleared.
    void Reset();

    std::int64_t Int(int column) const;
    double Real(int column) const;
    bool IsNull(int column) const;
    std::string Text(int column) const;
    std::span<const std::uint8_t> Blob(int column) const;

  private:
    sqlite3_stmt* statement_ = nullptr;
};

class Database {
  public:
    // Opens (and, when `create`, makes) the file. Nothing with `error` set when it cannot.
    static std::optional<Database> Open(const std::filesystem::path& path, bool create,
                                        std::string& error);
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Runs one or more statements without results.
    DbStatus Execute(std::string_view sql);
    // A prepared statement; an empty one when the text does not compile (see LastError).
    Statement Prepare(std::string_view sql);
    // The single integer the query gives, or nothing.
    std::optional<std::int64_t> QueryInt(std::string_view sql);
    std::int64_t LastInsertId() const;
    int Changes() const;
    std::string LastError() const;
    DbStatus LastStatus() const;
    // How long a statement waits for another connection's lock before it gives up Busy.
    void SetBusyTimeout(int milliseconds);

  private:
    explicit Database(sqlite3* db) : db_(db) {}
    sqlite3* db_ = nullptr;
};

// Maps an SQLite result code.
DbStatus StatusOf(int code);

}  // namespace korvane::collection
