/*
 * Wraps SQLite connections, statements and transactions for the jobs store, and reports errors as
 * the sentence the caller passes in. Writers of this process queue on one mutex before asking
 * SQLite for its lock, and a thread-local flag lets a thread that has the turn go on without
 * locking again. A transaction keeps the turn from BEGIN IMMEDIATE to its end, a lone write until
 * its statement is finished. SQLite's lock is given up before the turn passes on, so the next
 * writer does not run into it.
 */
#include "jobs/database.h"

#include <atomic>
#include <limits>
#include <mutex>
#include <utility>

namespace talvoy::jobs {
namespace {

std::atomic<std::int64_t> g_busy_timeout_ms{kBusyTimeout.count()};

std::mutex& writer_turns() {
    static std::mutex turns;
    return turns;
}

// Tells a nested writer that its own thread has the turn. std::mutex is not recursive, so locking
// it again would hang the thread.
thread_local bool t_holds_turn = false;

// SQLite turns autocommit off between BEGIN and the end of the transaction.
bool in_transaction(sqlite3* db) { return sqlite3_get_autocommit(db) == 0; }

Result<void> exec_text(sqlite3* db, std::string_view sql, std::string_view failure) {
    // sqlite3_exec needs a terminating zero, which a string_view does not promise.
    const std::string text(sql);
    if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        return fail(std::string(failure));
    }
    return {};
}

}  // namespace

void set_busy_timeout(std::optional<std::chrono::milliseconds> timeout) {
    g_busy_timeout_ms.store(timeout.value_or(kBusyTimeout).count());
}

// A nested call gets an object that owns nothing, so releasing it leaves the outer turn alone. The
// outer one must therefore outlive the nested work.
WriterTurn WriterTurn::take() {
    if (t_holds_turn) return WriterTurn();
    writer_turns().lock();
    t_holds_turn = true;
    return WriterTurn(true);
}

WriterTurn WriterTurn::try_take() {
    // The flag is tested first because try_lock on a std::mutex the thread already holds is
    // undefined.
    if (t_holds_turn || !writer_turns().try_lock()) return WriterTurn();
    t_holds_turn = true;
    return WriterTurn(true);
}

WriterTurn& WriterTurn::operator=(WriterTurn&& other) noexcept {
    if (this != &other) {
        release();
        owns_ = std::exchange(other.owns_, false);
    }
    return *this;
}

// Does nothing when this object owns no turn, so repeated calls are harmless. It must run on the
// thread that took the turn, as both the flag and the mutex belong to that thread.
void WriterTurn::release() {
    if (!std::exchange(owns_, false)) return;
    t_holds_turn = false;
    writer_turns().unlock();
}

Result<Connection> Connection::open(const std::filesystem::path& path, std::string_view failure) {
    sqlite3* db = nullptr;
    // NOMUTEX turns off SQLite's locking inside the connection, so two threads must not use one
    // Connection at the same time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, and it still has to be closed.
        sqlite3_close(db);
        return fail(std::string(failure));
    }
    sqlite3_extended_result_codes(db, 1);
    // The timeout is read once here, so a later set_busy_timeout affects connections opened after
    // it.
    sqlite3_busy_timeout(db, static_cast<int>(g_busy_timeout_ms.load()));
    // Every store operation opens and closes its own connection. By default the last one to
    // close copies the write-ahead log into the file under an exclusive lock, and while that
    // waits for the disk no other thread or process can even read: a slow disk turned a poll
    // into "database is locked". The log is copied back as it grows instead, which never
    // locks readers out.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return Connection(db);
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        sqlite3_close(db_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

// sqlite3_close refuses while statements are unfinalized, so a Statement must be destroyed before
// its Connection. Declaring the connection first gives that order.
Connection::~Connection() { sqlite3_close(db_); }

Result<Statement> Connection::prepare(std::string_view sql, std::string_view failure) {
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    // Empty or comment-only SQL compiles to no statement without an error, and counts as a failure
    // here.
    if (rc != SQLITE_OK || stmt == nullptr) {
        sqlite3_finalize(stmt);
        return fail(std::string(failure));
    }
    return Statement(stmt);
}

Result<void> Connection::exec(std::string_view sql, std::string_view failure) {
    WriterTurn turn;
    // Inside a transaction the turn came with begin(). Outside one it is taken for whatever SQL is
    // passed, reads included.
    if (!in_transaction(db_)) turn = WriterTurn::take();
    return exec_text(db_, sql, failure);
}

std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

Result<Connection::Transaction> Connection::begin(std::string_view failure) {
    auto turn = WriterTurn::take();
    // IMMEDIATE asks for the write lock now, so waiting for another process happens here and not
    // at the first write inside the transaction.
    TALVOY_CHECK(exec_text(db_, "BEGIN IMMEDIATE", failure));
    return Transaction(db_, std::move(turn));
}

Connection::Transaction::Transaction(Transaction&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), turn_(std::move(other.turn_)) {}

// Rolls back when commit() was not called. The turn is a member and goes after this body has run,
// hence after the rollback. A moved-from object has a null handle and is skipped.
Connection::Transaction::~Transaction() {
    if (db_ != nullptr && sqlite3_get_autocommit(db_) == 0) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

Result<void> Connection::Transaction::commit(std::string_view failure) {
    // Cleared first, so the destructor leaves the connection alone however the commit ends.
    sqlite3* db = std::exchange(db_, nullptr);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // A failed COMMIT can leave the transaction open; it is ended here before the turn is
        // released.
        if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        turn_.release();
        return fail(std::string(failure));
    }
    turn_.release();
    return {};
}

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), bind_failed_(other.bind_failed_), turn_(std::move(other.turn_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The old statement is finalized before its turn is released, which ends any write it
        // still had open.
        sqlite3_finalize(stmt_);
        turn_.release();
        stmt_ = std::exchange(other.stmt_, nullptr);
        bind_failed_ = other.bind_failed_;
        turn_ = std::move(other.turn_);
    }
    return *this;
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
    turn_.release();
}

// A failed bind sets a flag instead of returning an error, so calls can be chained; step() then
// refuses to execute. The text is copied by SQLite, so the caller's buffer may go away. The length
// check comes first because the size is cast to int.
Statement& Statement::bind(int index, std::string_view text) {
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
            SQLITE_OK) {
        bind_failed_ = true;
    }
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) bind_failed_ = true;
    return *this;
}

Statement& Statement::bind(int index, double value) {
    if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) bind_failed_ = true;
    return *this;
}

Statement& Statement::bind(int index, bool value) { return bind(index, std::int64_t{value ? 1 : 0}); }

Statement& Statement::bind(int index, const std::optional<std::string>& text) {
    if (text) return bind(index, std::string_view(*text));
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) bind_failed_ = true;
    return *this;
}

// Answers true for a row, false at the end, and a failure otherwise. A write that returns rows
// keeps its turn between steps until it is done or fails.
Result<bool> Statement::step(std::string_view failure) {
    if (bind_failed_) return fail(std::string(failure));
    // Reads need no turn, and a statement inside a transaction is covered by the transaction's
    // own.
    if (!turn_.owns() && sqlite3_stmt_readonly(stmt_) == 0 && !in_transaction(sqlite3_db_handle(stmt_))) {
        turn_ = WriterTurn::take();
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (turn_.owns()) {
        // Resetting ends the write's implicit transaction (also after an error), so SQLite's
        // lock is released before the turn passes on.
        sqlite3_reset(stmt_);
        turn_.release();
    }
    if (rc == SQLITE_DONE) return false;
    return fail(std::string(failure));
}

Result<void> Statement::run(std::string_view failure) {
    TALVOY_TRY(bool row, step(failure));
    // A write that answers a row (a pragma) is finished here too, so its turn is not kept.
    if (row && turn_.owns()) {
        sqlite3_reset(stmt_);
        turn_.release();
    }
    return {};
}

// Gives nothing for a value of another type instead of letting SQLite convert it, so the integer 5
// is not read as "5".
std::optional<std::string> Statement::text(int column) const {
    if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) return std::nullopt;
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // Asked for after the text, as the size belongs to the converted form. It also keeps zero
    // bytes inside the text.
    const int size = sqlite3_column_bytes(stmt_, column);
    if (bytes == nullptr) return std::string();
    return std::string(bytes, static_cast<std::size_t>(size));
}

// An empty result has two meanings, and `ok` separates them: true for a NULL column, false for a
// value that is not text.
std::optional<std::string> Statement::nullable_text(int column, bool& ok) const {
    if (is_null(column)) {
        ok = true;
        return std::nullopt;
    }
    auto value = text(column);
    ok = value.has_value();
    return value;
}

std::optional<std::int64_t> Statement::integer(int column) const {
    if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) return std::nullopt;
    return sqlite3_column_int64(stmt_, column);
}

std::optional<double> Statement::real(int column) const {
    const int type = sqlite3_column_type(stmt_, column);
    // Whole numbers are accepted too, so a stored integer 1 reads as 1.0.
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return std::nullopt;
    return sqlite3_column_double(stmt_, column);
}

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

}  // namespace talvoy::jobs
