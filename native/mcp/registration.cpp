/*
 * Applies one registration from the page in a single locked step, then does what must happen
 * outside the lock: ending old sessions, announcing a changed catalogue and starting the server.
 * The callbacks into the running server are copied out under the lock and called after it, and
 * start() takes the same lock itself, so it cannot be called inside.
 */
#include "mcp/registration.h"

namespace talvoy::mcp {

Result<void> register_page(const McpState& state, const std::string& user_id,
                           std::optional<std::vector<json::Json>> tools, Endpoint endpoint) {
    const auto now = state.clock().steady();
    std::vector<std::string> notified;
    std::function<void(const std::string&, const json::Json&)> notify;
    std::function<void()> end_sessions;
    state.with([&](Inner& inner) {
        // An empty registered_user also differs, so the first registration after a suspend clears
        // these tables too.
        if (inner.registered_user != user_id) {
            inner.pending.clear();
            inner.sessions.clear();
            inner.peers.clear();
            inner.open_streams.clear();
            // The server's live sessions end with their bindings, so no session outlives the
            // check that keeps it to the connection that opened it.
            end_sessions = inner.end_sessions;
        }
        // Compared before the new list is moved in. Filling an empty catalogue does not count as a
        // change, so the first registration announces nothing.
        const bool changed = tools && !inner.tools.empty() &&
                             json::compact(json::Json(*tools)) != json::compact(json::Json(inner.tools));
        inner.registered_user = user_id;
        inner.heartbeat = now;
        if (tools) inner.tools = std::move(*tools);
        if (changed) {
            // After a change of user `peers` has just been emptied, so only sessions of the same
            // user are told.
            for (const auto& [session, connection] : inner.peers) notified.push_back(session);
            notify = inner.notify_session;
        }
    });
    if (end_sessions) end_sessions();
    const json::Json message = {{"jsonrpc", "2.0"}, {"method", kListChanged}};
    if (notify) {
        for (const auto& session : notified) notify(session, message);
    }
    auto started = start(state, std::move(endpoint));
    // start() has released the lock by now, so it can be taken again to keep the failure.
    if (!started) state.with([&](Inner& inner) { inner.last_error = started.error(); });
    return started;
}

}  // namespace talvoy::mcp
