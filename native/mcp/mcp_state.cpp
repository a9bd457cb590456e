/*
 * Keeps what the MCP endpoint shares between its parts: the settings, the registered user with a
 * heartbeat, and the calls and sessions in progress. McpState loads the settings once at creation
 * and then reaches the shared Inner through `with`. Saving is a separate step that writes the
 * settings it is given and leaves those in memory alone. Cancel tokens and reply senders carry the
 * end of the service or an answer to whoever waits, each under a mutex of its own.
 */
#include "mcp/mcp_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "base/files.h"
#include "base/record.h"

namespace talvoy::mcp {
namespace {

Result<Connection> read_connection(const json::Json& value) {
    json::RecordReader r(value, "Connection", {"id", "name", "userId", "assistant"});
    Connection out;
    r.required("id", out.id);
    r.required("name", out.name);
    r.required("userId", out.user_id);
    r.optional("assistant", out.assistant, json::variants({"codex", "claude"}));
    return r.finish(std::move(out));
}

// Writes `bytes` to `path` (created or truncated, owner-only) and flushes them to disk.
bool write_synced(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = base::write_all(fd, bytes) == 0 && ::fsync(fd) == 0;
    // close comes first in the condition so that the descriptor is released even when writing or
    // syncing failed.
    return ::close(fd) == 0 && ok;
}

}  // namespace

Result<Settings> read_settings(const json::Json& value) {
    json::RecordReader r(value, "Settings", {"enabled", "port", "connections"});
    Settings out;
    r.required("enabled", out.enabled);
    r.required("port", out.port);
    r.required("connections", out.connections, read_connection);
    return r.finish(std::move(out));
}

json::Json to_json(const Connection& connection) {
    json::Json out = {{"id", connection.id}, {"name", connection.name}, {"userId", connection.user_id}};
    // The key is left out rather than written as null, and read_connection takes it as optional.
    if (connection.assistant) out["assistant"] = *connection.assistant;
    return out;
}

json::Json to_json(const Settings& settings) {
    json::Json connections = json::Json::array();
    for (const auto& connection : settings.connections) connections.push_back(to_json(connection));
    return {{"enabled", settings.enabled}, {"port", settings.port}, {"connections", std::move(connections)}};
}

// The callbacks are taken out under the lock and run after it is released, so they may use this
// token themselves. A second call returns at once, so no callback runs twice, but it may return
// while the first call is still running them.
void CancelToken::cancel() {
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) return;
        cancelled_ = true;
        callbacks.swap(callbacks_);
    }
    for (auto& callback : callbacks) callback();
}

bool CancelToken::cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

// The check and the insertion share one lock, so a callback is either stored in time for cancel()
// or run right here, on the caller's thread. It cannot be lost between the two.
void CancelToken::on_cancel(std::function<void()> callback) {
    {
        std::lock_guard lock(mutex_);
        if (!cancelled_) {
            callbacks_.push_back(std::move(callback));
            return;
        }
    }
    callback();
}

// The old slot is closed before it is replaced, so whoever waits on it learns that no answer will
// come. The check for self-assignment keeps a sender from closing its own slot.
ReplySender& ReplySender::operator=(ReplySender&& other) noexcept {
    if (this != &other) {
        close();
        slot_ = std::move(other.slot_);
    }
    return *this;
}

void ReplySender::send(Result<json::Json> answer) {
    if (!slot_) return;
    {
        std::lock_guard lock(slot_->mutex);
        slot_->answer = std::move(answer);
    }
    slot_->changed.notify_all();
    // Dropping the slot makes the sender good for one answer: a later send() or close() finds none
    // and does nothing.
    slot_.reset();
}

void ReplySender::close() {
    if (!slot_) return;
    {
        std::lock_guard lock(slot_->mutex);
        // Marks the end without an answer. The flag is set under the slot's mutex, and the waiter
        // is woken after that.
        slot_->closed = true;
    }
    slot_->changed.notify_all();
    slot_.reset();
}

bool Inner::registered_at(base::SteadyTime now) const {
    // A heartbeat exactly kHeartbeatLifetime old still counts.
    return registered_user && heartbeat && now - *heartbeat <= kHeartbeatLifetime;
}

Result<Connection> Inner::connection(std::string_view id, base::SteadyTime now) const {
    // Passing this check also guarantees that registered_user has a value, which the loop
    // dereferences. Another user's connection fails as revoked, just like an unknown identifier.
    if (!settings.enabled || !registered_at(now)) return fail(kUnavailable);
    for (const auto& connection : settings.connections) {
        if (connection.id == id && connection.user_id == *registered_user) return connection;
    }
    return fail(kRevoked);
}

void Inner::stop_serving() {
    pending.clear();
    sessions.clear();
    notify_session = nullptr;
    end_sessions = nullptr;
    end_sessions_of = nullptr;
    // The token is cancelled after the calls, sessions and hooks are cleared, so its callbacks
    // find them gone. Under suspend() they run inside that method's `with`.
    if (auto token = std::move(server_token)) token->cancel();
    server_token.reset();
}

// A file that is missing, unparsable or not a valid settings record leaves the defaults, and
// nothing is taken over in part. The clock is kept by pointer and must outlive the state.
McpState McpState::create(std::filesystem::path settings_path, std::filesystem::path journal_path,
                          base::Clock& clock) {
    McpState state;
    state.settings_path_ = std::move(settings_path);
    state.journal_path_ = std::move(journal_path);
    state.clock_ = &clock;
    state.shared_ = std::make_shared<Shared>();
    auto text = base::read_file(state.settings_path_);
    if (!text) return state;
    auto parsed = json::parse(*text);
    if (!parsed || !parsed->is_object()) return state;
    auto settings = read_settings(*parsed);
    if (settings) state.shared_->inner.settings = std::move(*settings);
    return state;
}

Settings McpState::settings() const {
    return with([](const Inner& inner) { return inner.settings; });
}

// The settings go to a neighbouring file first, mcp.tmp for mcp.json, and are flushed before the
// rename puts them in place. A failed write therefore leaves the previous settings file as it was.
Result<void> McpState::persist(const Settings& settings) const {
    const std::string bytes = json::compact(to_json(settings));
    auto temporary = settings_path_;
    temporary.replace_extension("tmp");
    if (!write_synced(temporary, bytes)) return fail(kSaveFailed);
    if (std::rename(temporary.c_str(), settings_path_.c_str()) != 0) return fail(kSaveFailed);
    base::sync_folder(settings_path_.parent_path());
    return {};
}

Result<Connection> McpState::connection(std::string_view id) const {
    const auto now = clock_->steady();
    return with([&](const Inner& inner) { return inner.connection(id, now); });
}

// The settings stay, so connections work again once a user is registered with a fresh heartbeat.
void McpState::suspend() {
    with([](Inner& inner) {
        inner.registered_user.reset();
        inner.heartbeat.reset();
        inner.stop_serving();
    });
}

}  // namespace talvoy::mcp
