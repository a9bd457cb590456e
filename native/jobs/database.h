// A thin owner of one SQLite connection and its prepared statements. Every store operation
// opens its own connection on the jobs file and closes it when done; values are always bound
// as numbered parameters and SQLite's own error texts never leave this layer.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <utility>
#include <optional>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "base/result.h"

namespace talvoy::jobs {

class Statement;

// How long a connection waits for another process's write lock before its operation fails.
inline constexpr std::chrono::milliseconds kBusyTimeout{5000};

// Replaces the busy time-out of connections opened from now on (tests shorten it; nullopt
// restores kBusyTimeout).
void set_busy_timeout(std::optional<std::chrono::milliseconds> timeout);

// Writers of this process take turns on one lock before they write, so SQLite's busy wait only
// ever waits for another process and load inside the process can never fail a write. A thread
// that already holds the turn gets an empty one (nested writes on its own connections).
class WriterTurn {
public:
    static WriterTurn take();
    // The turn when it is free right now, else an empty one (tests observe a writer's wait).
    static WriterTurn try_take();

    WriterTurn() = default;
    WriterTurn(WriterTurn&& other) noexcept : owns_(std::exchange(other.owns_, false)) {}
    WriterTurn& operator=(WriterTurn&& other) noexcept;
    WriterTurn(const WriterTurn&) = delete;
    WriterTurn& operator=(const WriterTurn&) = delete;
    ~WriterTurn() { release(); }

    bool owns() const { return owns_; }
    void release();

private:
    explicit WriterTurn(bool owns) : owns_(owns) {}
    bool owns_ = false;
};

class Connection {
public:
    // Opens the file read-write, creating it when missing. Fails with `failure` (the caller's
    // fixed sentence) when the file cannot be opened.
    static Result<Connection> open(const std::filesystem::path& path, std::string_view failure);

    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // Prepares one statement; fails with `failure`.
    Result<Statement> prepare(std::string_view sql, std::string_view failure);
    // Runs statements without parameters or results, in this process's writer turn unless a
    // transaction of this connection already holds it; fails with `failure`.
    Result<void> exec(std::string_view sql, std::string_view failure);
    // Rows changed by the last finished INSERT, UPDATE or DELETE.
    std::int64_t changes() const;

    // An explicit write transaction that takes the write lock at its start (so a read-then-write
    // sequence inside it can never lose its lock to another writer); rolled back unless committed.
    class Transaction {
    public:
        Transaction(Transaction&& other) noexcept;
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        Transaction& operator=(Transaction&&) = delete;
        ~Transaction();
        Result<void> commit(std::string_view failure);

    private:
        friend class Connection;
        Transaction(sqlite3* db, WriterTurn turn) : db_(db), turn_(std::move(turn)) {}
        sqlite3* db_;
        WriterTurn turn_;
    };
    Result<Transaction> begin(std::string_view failure);

    sqlite3* handle() const { return db_; }

private:
    explicit Connection(sqlite3* db) : db_(db) {}
    sqlite3* db_ = nullptr;
};

class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Parameters are numbered from 1 (?1, ?2, ...). A failed bind is reported by the next step().
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, double value);
    Statement& bind(int index, bool value);
    Statement& bind(int index, const std::optional<std::string>& text);

    // Advances to the next row: true with a row, false when done. Fails with `failure`. A
    // statement that writes outside a transaction holds the writer turn until it is done.
    Result<bool> step(std::string_view failure);
    // Runs a statement that returns no rows; fails with `failure`.
    Result<void> run(std::string_view failure);

    // Column readers with strict conversions: a value of another storage class is refused.
    std::optional<std::string> text(int column) const;
    std::optional<std::string> nullable_text(int column, bool& ok) const;
    std::optional<std::int64_t> integer(int column) const;
    std::optional<double> real(int column) const;
    bool is_null(int column) const;

private:
    friend class Connection;
    explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    sqlite3_stmt* stmt_ = nullptr;
    bool bind_failed_ = false;
    WriterTurn turn_;
};

}  // namespace talvoy::jobs
