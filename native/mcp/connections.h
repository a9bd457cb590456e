// Agent connections and their bearer tokens: the token of each connection lives only in the
// secret store (account = the connection identifier) and in a process-wide cache; the record
// lives in the settings. The four operations behind the connection commands.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "mcp/mcp_state.h"
#include "mcp/setup.h"
#include "platform/secret_store.h"

namespace talvoy::mcp {

inline constexpr std::size_t kMaxConnections = 32;
inline constexpr std::size_t kMaxNameBytes = 80;

// "mcp:" and a new random UUID in lower-case hyphenated form (40 characters).
std::string new_connection_id();
// 64 lower-case hexadecimal digits: two new random UUIDs without hyphens.
std::string new_token();

// The token of a connection: from the cache, else from the secret store (and then cached). A
// failed read caches nothing and gives nothing.
std::optional<std::string> secret(platform::SecretStore& store, const std::string& connection_id);
// Removes the cached token.
void forget_secret(const std::string& connection_id);

struct NewConnection {
    Connection connection;
    std::string token;
};
json::Json to_json(const NewConnection& added);  // {"connection","token"}

struct ConnectionConfig {
    std::string token;
    std::string url;  // "http://127.0.0.1:<port>/mcp"
};
json::Json to_json(const ConnectionConfig& config);  // {"token","url"}

// A new connection of the registered user, its token stored first and the settings saved.
// Fails with "Choose a connection name", "Sign in first", "Remove an old connection first", the
// secret store's failure or kSaveFailed; a failure leaves no stored token behind.
Result<NewConnection> add_connection(const McpState& state, platform::SecretStore& store, std::string_view name);

// The connection lookup's failure, if any.
Result<void> validate(const McpState& state, std::string_view connection_id);

// The token and the endpoint address (the saved port, whether or not a server runs there).
Result<ConnectionConfig> connection_config(const McpState& state, platform::SecretStore& store,
                                           std::string_view connection_id);

// Removes the registered user's connection: its token, its cache entry, its record and its
// run-time traces (waiting calls end as interrupted), then tells the page through `notify`
// with the identifier. Fails with "Connection not found", the store's deletion failure (nothing
// changed), kSaveFailed or "Could not notify Talvoy" (the last two after the revocation).
Result<void> revoke(const McpState& state, platform::SecretStore& store, std::string_view connection_id,
                    const std::function<Result<void>(const json::Json&)>& notify);

// Finds or makes the registered user's connection for an agent and writes the agent's entry,
// holding the state's lock throughout (blocking work). Fails with SETUP_NOT_INSTALLED,
// SETUP_HOME, TALVOY_UNAVAILABLE (server off), UNAUTHENTICATED, SETUP_LIMIT, the vault's or the
// save's failure, or configure_at's code; a connection made here is taken back on failure.
Result<void> connect_assistant(const McpState& state, platform::SecretStore& store, setup::Assistant assistant);

}  // namespace talvoy::mcp
