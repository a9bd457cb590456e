/*
 * Keeps a connection's token in the secret store, its cached copy and its record in the settings
 * in step. New connections store the token first, then save a changed copy of the settings, and
 * take that copy into the state only once it is saved; revocation deletes the token before the
 * record. These changes run inside state.with, so the checks on user and limit still hold when the
 * write happens. The cache has a mutex of its own, which revoke takes while holding the state, so
 * code holding the cache's mutex must not enter the state.
 */
#include "mcp/connections.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "base/encoding.h"
#include "base/utf8.h"
#include "vault/vault.h"

namespace talvoy::mcp {
namespace {

// Tokens by connection identifier. The separate mutex lets secret() work without the state.
struct SecretCache {
    std::mutex mutex;
    std::map<std::string, std::string, std::less<>> tokens;
};

SecretCache& cache() {
    static SecretCache secrets;
    return secrets;
}

std::string without_hyphens(std::string text) {
    std::erase(text, '-');
    return text;
}

// Matches on the mapped value, not the key: sessions and peers are keyed by session, and one
// connection may have several.
template <class Map>
void erase_values(Map& map, std::string_view connection_id) {
    std::erase_if(map, [&](const auto& entry) { return entry.second == connection_id; });
}

// Drops every run-time trace of a connection except its open streams, which their own guards
// count down.
void forget_traces(Inner& inner, const std::string& connection_id) {
    // Called while the session entries are still in place, and inside revoke's hold on the state.
    if (inner.end_sessions_of) inner.end_sessions_of(connection_id);  // its live sessions end too
    erase_values(inner.peers, connection_id);
    erase_values(inner.sessions, connection_id);
    inner.last_used.erase(connection_id);
    inner.last_activity.erase(connection_id);
    // Destroying an entry drops its reply sender, which closes the slot and ends the waiting call.
    std::erase_if(inner.pending, [&](const auto& entry) { return entry.second.connection_id == connection_id; });
}

}  // namespace

std::string new_connection_id() { return std::string(vault::kMcpPrefix) + base::uuid_v4(); }

// Each UUID has 36 characters, 4 of them hyphens, so two give 2 × 32 = 64 digits.
std::string new_token() { return without_hyphens(base::uuid_v4()) + without_hyphens(base::uuid_v4()); }

std::optional<std::string> secret(platform::SecretStore& store, const std::string& connection_id) {
    auto& secrets = cache();
    {
        std::lock_guard lock(secrets.mutex);
        if (auto found = secrets.tokens.find(connection_id); found != secrets.tokens.end()) return found->second;
    }
    // The store is read with the cache unlocked, so a slow read does not hold up lookups of other
    // tokens. Two threads may both miss and read; the later one simply writes the entry again.
    auto token = vault::get_secret(store, connection_id);
    if (!token) return std::nullopt;
    std::lock_guard lock(secrets.mutex);
    secrets.tokens[connection_id] = *token;
    return *token;
}

void forget_secret(const std::string& connection_id) {
    auto& secrets = cache();
    std::lock_guard lock(secrets.mutex);
    secrets.tokens.erase(connection_id);
}

json::Json to_json(const NewConnection& added) {
    return {{"connection", to_json(added.connection)}, {"token", added.token}};
}

json::Json to_json(const ConnectionConfig& config) { return {{"token", config.token}, {"url", config.url}}; }

Result<NewConnection> add_connection(const McpState& state, platform::SecretStore& store, std::string_view name) {
    const std::string_view trimmed = base::trim_white_space(name);
    // The limit applies to the bytes before trimming: 79 letters between two spaces make 81 bytes
    // and are refused.
    if (trimmed.empty() || name.size() > kMaxNameBytes) return fail("Choose a connection name");
    return state.with([&](Inner& inner) -> Result<NewConnection> {
        if (!inner.registered_user) return fail("Sign in first");
        // Counts the connections of all users, not just those of the registered one.
        if (inner.settings.connections.size() >= kMaxConnections) return fail("Remove an old connection first");
        NewConnection added{{new_connection_id(), std::string(trimmed), *inner.registered_user, std::nullopt},
                            new_token()};
        TALVOY_CHECK(vault::set_secret(store, added.connection.id, added.token));
        // The change is made on a copy, so a failed save leaves the settings in memory as they
        // were.
        Settings changed = inner.settings;
        changed.connections.push_back(added.connection);
        // A failed save takes the stored token back. The caller gets the save's failure, whatever
        // comes of that deletion.
        if (auto saved = state.persist(changed); !saved) {
            (void)vault::delete_secret(store, added.connection.id);
            return saved.failure();
        }
        inner.settings = std::move(changed);
        return added;
    });
}

Result<void> validate(const McpState& state, std::string_view connection_id) {
    TALVOY_CHECK(state.connection(connection_id));
    return {};
}

Result<ConnectionConfig> connection_config(const McpState& state, platform::SecretStore& store,
                                           std::string_view connection_id) {
    TALVOY_CHECK(state.connection(connection_id));
    // Reads the store itself, not the cache, so a token deleted there is reported as a failure.
    TALVOY_TRY(std::string token, vault::get_secret(store, connection_id));
    // The store was read without holding the state, so the connection is looked up again in case
    // it was revoked meanwhile.
    TALVOY_CHECK(state.connection(connection_id));
    const auto port = state.with([](const Inner& inner) { return inner.settings.port; });
    return ConnectionConfig{std::move(token), "http://127.0.0.1:" + std::to_string(port) + "/mcp"};
}

Result<void> revoke(const McpState& state, platform::SecretStore& store, std::string_view connection_id,
                    const std::function<Result<void>(const json::Json&)>& notify) {
    TALVOY_CHECK(state.with([&](Inner& inner) -> Result<void> {
        auto& connections = inner.settings.connections;
        // Another user's connection gives the same failure as an unknown one.
        const bool found = inner.registered_user && std::any_of(connections.begin(), connections.end(), [&](const auto& c) {
                               return c.id == connection_id && c.user_id == *inner.registered_user;
                           });
        if (!found) return fail("Connection not found");
        const std::string id(connection_id);
        const auto revoked = std::find_if(connections.begin(), connections.end(), [&](const auto& c) { return c.id == id; });
        if (revoked->assistant) {
            // The agent's entry goes first; its failure leaves the file as it is and revocation goes on.
            const auto assistant = setup::assistant_from(*revoked->assistant);
            // An assistant name that is not recognised gives an empty failure, which only makes
            // the step below be skipped.
            const auto file = assistant ? setup::path(*assistant) : Result<std::filesystem::path>(fail(""));
            const auto token = vault::get_secret(store, id);
            // The last argument, true, takes the entry out; connect_assistant passes false to
            // write it. The token is needed here, so this has to come before its deletion.
            if (file && token) (void)setup::configure_at(*file, *assistant, *token, inner.settings.port, true);
        }
        // A failure returns here with the record, the cache and the traces untouched, so
        // revocation can be tried again.
        TALVOY_CHECK(vault::delete_secret(store, id));
        forget_secret(id);
        std::erase_if(connections, [&](const Connection& c) { return c.id == id; });
        forget_traces(inner, id);
        // The record has already left memory, so a failed save is reported but the connection
        // stays revoked in this process.
        return state.persist(inner.settings);
    }));
    // Runs after the state is released, so the callback is free to use it.
    if (!notify(json::Json(connection_id))) return fail("Could not notify Talvoy");
    return {};
}

Result<void> connect_assistant(const McpState& state, platform::SecretStore& store, setup::Assistant assistant) {
    if (!setup::installed(assistant)) return fail("SETUP_NOT_INSTALLED");
    TALVOY_TRY(const auto file, setup::path(assistant));
    const std::string kind(setup::name_of(assistant));
    const std::string display(setup::display_name(assistant));
    return state.with([&](Inner& inner) -> Result<void> {
        if (!inner.settings.enabled || !inner.server_token) return fail("TALVOY_UNAVAILABLE");
        if (!inner.registered_user) return fail("UNAUTHENTICATED");
        const std::string user = *inner.registered_user;
        std::optional<Connection> found;
        for (const auto& c : inner.settings.connections) {
            // Either the stored assistant or the display name matches, so a connection made by
            // hand under the agent's name is reused. The first match in list order wins.
            if (c.user_id == user && (c.assistant == kind || c.name == display)) {
                found = c;
                break;
            }
        }
        std::string token;
        // Remembered because only a connection made here may be taken back below.
        const bool created = !found;
        if (found) {
            TALVOY_TRY(token, vault::get_secret(store, found->id));
        } else {
            if (inner.settings.connections.size() >= kMaxConnections) return fail("SETUP_LIMIT");
            found = Connection{new_connection_id(), display, user, std::nullopt};
            token = new_token();
            TALVOY_CHECK(vault::set_secret(store, found->id, token));
            Settings added = inner.settings;
            added.connections.push_back(*found);
            if (auto saved = state.persist(added); !saved) {
                (void)vault::delete_secret(store, found->id);
                return saved.failure();
            }
            inner.settings = std::move(added);
        }
        // Token and record are saved by now, so the agent is not handed a token that no connection
        // has.
        const auto configured = setup::configure_at(file, assistant, token, inner.settings.port, false);
        Settings changed = inner.settings;
        if (configured) {
            // The assistant is noted only after its entry is written; revoke relies on this mark
            // to find the entry again.
            for (auto& c : changed.connections) {
                if (c.id == found->id) c.assistant = kind;
            }
            TALVOY_CHECK(state.persist(changed));
            inner.settings = std::move(changed);
            return {};
        }
        if (created) {
            std::erase_if(changed.connections, [&](const Connection& c) { return c.id == found->id; });
            // The token goes only once the record's removal is saved; otherwise the saved record
            // would be left without its token.
            if (state.persist(changed)) {
                inner.settings = std::move(changed);
                (void)vault::delete_secret(store, found->id);
            }
        }
        return configured.failure();
    });
}

}  // namespace talvoy::mcp
