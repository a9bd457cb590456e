// A thin owner of one SQLite connection and its prepared statements. Every store operation
// opens its own connection on the jobs file and closes it when done; values are always bound
// as numbered parameters and SQLite's own error texts never leave this layer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "base/result.h"

namespace talvoy::jobs {

class Statement;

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
    // Runs statements without parameters or results; fails with `failure`.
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
        explicit Transaction(sqlite3* db) : db_(db) {}
        sqlite3* db_;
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

    // Advances to the next row: true with a row, false when done. Fails with `failure`.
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
};

}  // namespace talvoy::jobs
