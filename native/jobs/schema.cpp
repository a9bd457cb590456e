/*
 * Brings the jobs database file to the current layout in three steps whose order matters. Missing
 * tables are created first, then columns that older files lack are added, and last the rows of the
 * two Google Ads tables are copied into the tables shared by the ad providers. The first failing
 * step ends the run with its error. Each step leaves alone what is already in place, so initialize
 * can run again on the same file.
 */
#include "jobs/schema.h"

#include <string>

namespace talvoy::jobs {
namespace {

constexpr std::string_view kInitFailure = "Could not initialize native jobs";

// IF NOT EXISTS skips a table that is already there even when its columns differ. A column added
// to a definition here therefore reaches existing files only through an entry in kColumnAdditions.
constexpr std::string_view kTables[] = {
    "CREATE TABLE IF NOT EXISTS native_jobs ("
    "id TEXT PRIMARY KEY, type TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'queued', phase TEXT NOT NULL, "
    "progress REAL NOT NULL, retry_count INTEGER NOT NULL, cancellable INTEGER NOT NULL, payload TEXT NOT NULL, "
    "error TEXT, recovery_available INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL, "
    "updated_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS asc_publish_plans ("
    "id TEXT PRIMARY KEY, payload TEXT NOT NULL, expires_at INTEGER NOT NULL, created_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS play_publish_plans ("
    "id TEXT PRIMARY KEY, payload TEXT NOT NULL, expires_at INTEGER NOT NULL, created_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS build_uploads ("
    "id TEXT PRIMARY KEY, payload TEXT NOT NULL, created_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS play_project_bindings ("
    "project_id TEXT PRIMARY KEY, credential_id TEXT NOT NULL, updated_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS asc_published_screenshots ("
    "project_id TEXT NOT NULL, checksum TEXT NOT NULL, source_hash TEXT NOT NULL, updated_at INTEGER NOT NULL, "
    "PRIMARY KEY (project_id, checksum))",
    "CREATE TABLE IF NOT EXISTS asc_project_bindings ("
    "project_id TEXT PRIMARY KEY, credential_id TEXT NOT NULL, updated_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS google_ads_project_bindings ("
    "project_id TEXT PRIMARY KEY, credential_id TEXT NOT NULL, updated_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS google_ads_operations ("
    "id TEXT PRIMARY KEY, project_id TEXT NOT NULL, kind TEXT NOT NULL, fingerprint TEXT NOT NULL, "
    "payload TEXT NOT NULL, updated_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS ad_project_bindings ("
    "project_id TEXT NOT NULL, provider TEXT NOT NULL, credential_id TEXT NOT NULL, updated_at INTEGER NOT NULL, "
    "PRIMARY KEY (project_id, provider))",
    "CREATE TABLE IF NOT EXISTS ad_provider_operations ("
    "id TEXT PRIMARY KEY, provider TEXT NOT NULL, project_id TEXT NOT NULL, kind TEXT NOT NULL, "
    "fingerprint TEXT NOT NULL, payload TEXT NOT NULL, updated_at INTEGER NOT NULL)",
};

struct ColumnAddition {
    std::string_view table;
    std::string_view column;
    std::string_view definition;
};

// SQLite adds a NOT NULL column only with a default that is not null, and existing rows then read
// that default: an old job shows status 'queued', and an old Google Ads operation an empty
// project_id.
constexpr ColumnAddition kColumnAdditions[] = {
    {"native_jobs", "status", "TEXT NOT NULL DEFAULT 'queued'"},
    {"google_ads_operations", "project_id", "TEXT NOT NULL DEFAULT ''"},
    {"native_jobs", "error", "TEXT"},
    {"native_jobs", "recovery_available", "INTEGER NOT NULL DEFAULT 0"},
};

// Rows whose key is already in the target are skipped, so a newer binding is not overwritten by
// the old one and a repeated run adds no duplicates. The second copy reads project_id, which an
// older google_ads_operations table has only after the column step.
constexpr std::string_view kLegacyCopies[] = {
    "INSERT OR IGNORE INTO ad_project_bindings (project_id, provider, credential_id, updated_at) "
    "SELECT project_id, 'google_ads', credential_id, updated_at FROM google_ads_project_bindings",
    "INSERT OR IGNORE INTO ad_provider_operations (id, provider, project_id, kind, fingerprint, payload, updated_at) "
    "SELECT id, 'google_ads', project_id, kind, fingerprint, payload, updated_at FROM google_ads_operations",
};

}  // namespace

Result<void> ensure_column(Connection& connection, std::string_view table, std::string_view column,
                           std::string_view definition) {
    constexpr std::string_view kInspectFailure = "Could not inspect job database";
    TALVOY_TRY(auto info, connection.prepare("PRAGMA table_info(" + std::string(table) + ")", kInspectFailure));
    for (;;) {
        TALVOY_TRY(bool row, info.step(kInspectFailure));
        if (!row) break;
        // Column 1 of a table_info row is the column's name; column 0 is its position.
        auto name = info.text(1);
        if (!name) return fail(std::string(kInspectFailure));
        if (*name == column) return {};
    }
    const std::string alter =
        "ALTER TABLE " + std::string(table) + " ADD COLUMN " + std::string(column) + " " + std::string(definition);
    // Reached when no column matched. If the name belongs to a view, its columns are listed above
    // all the same, but ALTER TABLE fails here and the caller gets the migration text.
    return connection.exec(alter, "Could not migrate job database");
}

Result<void> initialize(const std::filesystem::path& db) {
    TALVOY_TRY(auto connection, Connection::open(db, "Could not open native job database"));
    // Write-ahead logging lets readers go on while one connection writes, so the many threads
    // that poll and update jobs wait on each other far less. The mode is kept in the file.
    TALVOY_TRY(auto journal, connection.prepare("PRAGMA journal_mode=WAL", kInitFailure));
    TALVOY_CHECK(journal.run(kInitFailure));
    // Must come before the column additions, since ALTER TABLE needs the table to exist. On a new
    // file the tables already have those columns, and ensure_column then changes nothing.
    for (std::string_view table : kTables) TALVOY_CHECK(connection.exec(table, kInitFailure));
    for (const auto& addition : kColumnAdditions) {
        TALVOY_CHECK(ensure_column(connection, addition.table, addition.column, addition.definition));
    }
    for (std::string_view copy : kLegacyCopies) TALVOY_CHECK(connection.exec(copy, kInitFailure));
    return {};
}

}  // namespace talvoy::jobs
