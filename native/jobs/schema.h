// The jobs database file: its tables and the migration that runs at every start.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "jobs/database.h"

namespace talvoy::jobs {

// The file name inside the application data folder.
inline constexpr std::string_view kDatabaseFileName = "native-jobs.sqlite3";

// Creates the file when missing, creates missing tables, adds missing columns and copies the
// rows of the legacy Google Ads tables. Safe to run at every start. Also switches the file to
// write-ahead logging so readers never block the writer.
Result<void> initialize(const std::filesystem::path& db);

// Adds `column` with `definition` to `table` unless it has a column of that name. Table and
// column are constants of this module, never outside input.
Result<void> ensure_column(Connection& connection, std::string_view table, std::string_view column,
                           std::string_view definition);

// The failure of every store operation that cannot open the file.
inline constexpr std::string_view kOpenFailure = "Could not open job database";

// Opens a connection for one store operation.
inline Result<Connection> open_store(const std::filesystem::path& db) {
    return Connection::open(db, kOpenFailure);
}

}  // namespace talvoy::jobs
