/*
 * Both commands reach the shared Inner record inside McpState::with, and call the page, start the
 * server and read secrets outside it. Switching runs as stop, save, notify, start, and the first
 * step that fails ends it. Reporting builds its JSON from one view of the record, then adds the
 * setup checks.
 */
#include "mcp/settings_commands.h"

#include "mcp/connections.h"

namespace talvoy::mcp {

Result<void> configure(const McpState& state, bool enabled, std::optional<std::uint16_t> port,
                       const std::function<Result<void>(const json::Json&)>& revoked, Endpoint endpoint) {
    TALVOY_CHECK(state.with([&](Inner& inner) {
        // Stopping comes first, so nothing is served under the old settings while the new ones are
        // saved. A failed save returns before the page is told or a server started.
        inner.stop_serving();
        inner.settings.enabled = enabled;
        if (port) inner.settings.port = *port;
        inner.last_error.reset();
        return state.persist(inner.settings);
    }));
    if (!revoked(json::Json(nullptr))) return fail("Could not notify Talvoy");
    auto started = start(state, std::move(endpoint));
    if (!started) state.with([&](Inner& inner) { inner.last_error = started.error(); });
    return started;
}

json::Json status(const McpState& state, platform::SecretStore* store, const SetupCheck& points_here) {
    struct Check {
        std::size_t position;
        std::string id;
        std::string assistant;
    };
    std::vector<Check> checks;
    const auto now = state.clock().steady();
    std::uint16_t port = 0;
    json::Json answer = state.with([&](const Inner& inner) {
        json::Json connections = json::Json::array();
        for (const auto& connection : inner.settings.connections) {
            if (!inner.registered_user || connection.user_id != *inner.registered_user) continue;
            json::Json item = to_json(connection);
            const auto streams = inner.open_streams.find(connection.id);
            const auto activity = inner.last_activity.find(connection.id);
            // Strictly less: activity 119 s ago still counts, 120 s ago does not. A stream entry
            // with count 0 does not count either.
            item["connected"] = (streams != inner.open_streams.end() && streams->second > 0) ||
                                (activity != inner.last_activity.end() && now - activity->second < kConnectedWindow);
            const auto used = inner.last_used.find(connection.id);
            item["lastUsedAt"] = used == inner.last_used.end() ? json::Json(nullptr) : json::Json(used->second);
            // The size before the push is this item's index in the answer, which can differ from
            // the stored one: with u2's connection stored before u1's and u1 registered, u1's item
            // is at 0.
            if (connection.assistant) checks.push_back({connections.size(), connection.id, *connection.assistant});
            connections.push_back(std::move(item));
        }
        port = inner.settings.port;
        return json::Json{{"enabled", inner.settings.enabled},
                          {"running", inner.server_token != nullptr},
                          {"port", inner.settings.port},
                          {"error", inner.last_error ? json::Json(*inner.last_error) : json::Json(nullptr)},
                          {"connections", std::move(connections)}};
    });
    for (const auto& check : checks) {
        const auto token = store ? secret(*store, check.id) : std::nullopt;
        // The token is dereferenced only when found; a null store, a missing secret or an empty
        // check gives false.
        answer["connections"][check.position]["setupOk"] =
            token.has_value() && points_here && points_here(check.assistant, *token, port);
    }
    return answer;
}

}  // namespace talvoy::mcp
