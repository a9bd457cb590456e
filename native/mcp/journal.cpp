/*
 * Stores agent operations per user in SQLite and tells whether a pending bridge call is still
 * live. Reads and writes of records first take the registered user as the owner, then open a
 * connection of their own, and bind that owner in their statements, so one user's records stay out
 * of another's reach. The liveness check uses only the state in memory and never opens the
 * database.
 */
#include "mcp/journal.h"

namespace talvoy::mcp {
namespace {

constexpr const char* kUnavailableHistory = "MCP history unavailable";

// Returns a copy, so a call keeps one owner throughout even if the registration changes meanwhile.
Result<std::string> registered_user(const McpState& state) {
    auto user = state.with([](const Inner& inner) { return inner.registered_user; });
    if (!user) return fail("Sign in first");
    return *user;
}

// The OR joins two sets without repeating a row: unfinished operations of whatever age, and the
// 200 newest of any status. With 250 completed records and 3 older running ones the answer has
// 203; if the running ones are the newest, it has 200.
Result<json::Json> read_all(jobs::Connection& db, const std::string& owner) {
    TALVOY_TRY(auto query,
               db.prepare("SELECT body FROM mcp_operations WHERE owner=?1 AND (json_extract(body, '$.status') IN "
                          "('ready', 'awaiting_confirmation', 'running', 'unknown') OR id IN (SELECT id FROM "
                          "mcp_operations WHERE owner=?1 ORDER BY updated DESC LIMIT 200)) ORDER BY updated DESC",
                          kUnavailableHistory));
    query.bind(1, owner);
    json::Json records = json::Json::array();
    for (;;) {
        auto row = query.step(kUnavailableHistory);
        if (!row || !*row) break;  // a failure ends the list with what was read
        const auto body = query.text(0);
        if (!body) continue;
        auto record = json::parse(*body);
        if (record) records.push_back(std::move(*record));
    }
    return records;
}

// The checks run in a fixed order: account, identifier, size. A missing userId, one that is not a
// string and another user's all give the same failure.
Result<json::Json> write(jobs::Connection& db, const std::string& owner, const json::Json& entry) {
    const json::Json* user = entry.is_object() && entry.contains("userId") ? &entry["userId"] : nullptr;
    if (!user || !user->is_string() || *user != owner) return fail("UNAUTHENTICATED:Account changed");
    const auto id = entry.find("id");
    if (id == entry.end() || !id->is_string()) return fail("Missing operation id");
    // The limit applies to the very text that is stored, and a body of exactly kMaxOperationBytes
    // passes.
    const std::string body = json::compact(entry);
    if (body.size() > kMaxOperationBytes) return fail("Operation too large");
    constexpr const char* kSaveFailed = "Could not save MCP operation";
    // The identifier is the primary key across all owners, so it can collide with another user's
    // row. The WHERE clause then turns the update into a no-op that still succeeds, and the caller
    // gets the same empty array as after a real write.
    TALVOY_TRY(auto upsert, db.prepare("INSERT INTO mcp_operations(id, owner, body, updated) VALUES (?1, ?2, ?3, "
                                       "unixepoch()) ON CONFLICT(id) DO UPDATE SET body=excluded.body, "
                                       "updated=excluded.updated WHERE owner=excluded.owner",
                                       kSaveFailed));
    upsert.bind(1, id->get<std::string>()).bind(2, owner).bind(3, body);
    TALVOY_CHECK(upsert.run(kSaveFailed));
    return json::Json::array();
}

}  // namespace

Result<jobs::Connection> open_journal(const std::filesystem::path& path) {
    TALVOY_TRY(auto db, jobs::Connection::open(path, kUnavailableHistory));
    TALVOY_CHECK(db.exec(kJournalSchema, kUnavailableHistory));
    return db;
}

// The owner is settled before the file is opened, so without a registered user the database is not
// touched. A JSON null counts as no entry and reads the list.
Result<json::Json> journal(const McpState& state, const std::optional<json::Json>& entry) {
    TALVOY_TRY(const std::string owner, registered_user(state));
    TALVOY_TRY(auto db, open_journal(state.journal_path()));
    if (!entry || entry->is_null()) return read_all(db, owner);
    return write(db, owner, *entry);
}

// Another owner's record gives null just like an unknown identifier. A body that does not parse is
// a failure here, whereas the list skips it.
Result<json::Json> find_operation(const McpState& state, const std::string& id) {
    TALVOY_TRY(const std::string owner, registered_user(state));
    TALVOY_TRY(auto db, open_journal(state.journal_path()));
    TALVOY_TRY(auto query, db.prepare("SELECT body FROM mcp_operations WHERE owner=?1 AND id=?2", kUnavailableHistory));
    query.bind(1, owner).bind(2, id);
    TALVOY_TRY(const bool found, query.step(kUnavailableHistory));
    if (!found) return json::Json(nullptr);
    const auto body = query.text(0);
    if (!body) return fail("Invalid operation");
    auto record = json::parse(*body);
    if (!record) return fail("Invalid operation");
    return std::move(*record);
}

Result<void> validate_request(const McpState& state, const std::string& id) {
    const auto now = state.clock().steady();
    const auto caller = state.with([&](const Inner& inner) -> std::optional<std::string> {
        const auto found = inner.pending.find(id);
        // The deadline itself is already too late: a call is live only while now is strictly
        // before it.
        if (found == inner.pending.end() || now >= found->second.deadline || !found->second.reply.waiting()) {
            return std::nullopt;
        }
        return found->second.connection_id;
    });
    if (!caller) return fail("REQUEST_INTERRUPTED:Request ended");
    // Only the connection's identifier leaves the first `with`, because this lookup enters the
    // state again and must not be nested in it.
    TALVOY_CHECK(state.connection(*caller));
    return {};
}

}  // namespace talvoy::mcp
