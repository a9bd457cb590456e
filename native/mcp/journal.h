// The operations journal: the page's record of each agent operation, stored per user in the
// table mcp_operations of the jobs store's file, as opaque compact JSON.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "jobs/database.h"
#include "mcp/mcp_state.h"

namespace talvoy::mcp {

inline constexpr std::size_t kMaxOperationBytes = 2'000'000;
inline constexpr const char* kJournalSchema =
    "CREATE TABLE IF NOT EXISTS mcp_operations (id TEXT PRIMARY KEY, owner TEXT NOT NULL, body TEXT NOT NULL, "
    "updated INTEGER NOT NULL); CREATE INDEX IF NOT EXISTS mcp_owner ON mcp_operations(owner, updated);";

// A connection to the journal's file with the table in place (5 s busy time-out). Fails with
// "MCP history unavailable".
Result<jobs::Connection> open_journal(const std::filesystem::path& path);

// No entry: the registered user's open records and 200 most recent ones, newest first. An
// entry: stored for the registered user (an identifier of another owner changes nothing);
// answers an empty array.
Result<json::Json> journal(const McpState& state, const std::optional<json::Json>& entry);

// The registered user's record with this identifier, or null.
Result<json::Json> find_operation(const McpState& state, const std::string& id);

// Whether the bridge call `id` still waits for its answer and its connection is still usable.
// Fails with "REQUEST_INTERRUPTED:Request ended" or the connection lookup's failure.
Result<void> validate_request(const McpState& state, const std::string& id);

}  // namespace talvoy::mcp
