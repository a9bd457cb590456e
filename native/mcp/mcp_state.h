// The shared state behind the local MCP endpoint: its settings from "mcp.json", the registration
// of the signed-in user, the registered tool catalogue and the tables the running server fills,
// all behind one lock, and the connection lookup every authorised MCP operation goes through.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/json.h"
#include "base/result.h"

namespace talvoy::mcp {

inline constexpr const char* kUnavailable = "TALVOY_UNAVAILABLE:Open Talvoy and sign in";
inline constexpr const char* kRevoked = "ACCESS_REVOKED:Connection is unavailable";
inline constexpr const char* kSaveFailed = "Could not save MCP settings";

// A registration older than this no longer admits any connection.
inline constexpr std::chrono::seconds kHeartbeatLifetime{30};

struct Connection {
    std::string id;
    std::string name;
    std::string user_id;
    std::optional<std::string> assistant;  // "codex" or "claude"
    bool operator==(const Connection&) const = default;
};

struct Settings {
    bool enabled = false;
    std::uint16_t port = 0;
    std::vector<Connection> connections;
    bool operator==(const Settings&) const = default;
};

// Reads the settings object; all three keys are required, unknown keys are skipped.
Result<Settings> read_settings(const json::Json& value);
// {"id","name","userId"} and "assistant" only when there is one.
json::Json to_json(const Connection& connection);
// {"enabled","port","connections"}.
json::Json to_json(const Settings& settings);

// Stops a running server: cancelling runs the callbacks once, in the cancelling thread.
class CancelToken {
public:
    void cancel();
    bool cancelled() const;
    // Runs `callback` at once when already cancelled.
    void on_cancel(std::function<void()> callback);

private:
    mutable std::mutex mutex_;
    bool cancelled_ = false;
    std::vector<std::function<void()>> callbacks_;
};

// The thread that serves one start's listener; it ends after its token is cancelled.
class ServerTask {
public:
    virtual ~ServerTask() = default;
    // Whether the task ended within `timeout` (real time: it bounds how long a start waits).
    virtual bool wait_for(std::chrono::milliseconds timeout) = 0;
    // Stops the task's work at once; wait_for then returns soon.
    virtual void abort() = 0;
};

// The one-shot channel between a waiting tool call and the page's answer.
struct ReplySlot {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Result<json::Json>> answer;
    bool closed = false;  // the sending end went without an answer
};

// The sending end: sends at most once; dropping it unsent closes the channel, which ends the
// waiting call as interrupted.
class ReplySender {
public:
    ReplySender() = default;
    explicit ReplySender(std::shared_ptr<ReplySlot> slot) : slot_(std::move(slot)) {}
    ReplySender(ReplySender&& other) noexcept = default;
    ReplySender& operator=(ReplySender&& other) noexcept;
    ~ReplySender() { close(); }
    void send(Result<json::Json> answer);
    // Whether the waiting side still holds its end.
    bool waiting() const { return slot_ && slot_.use_count() > 1; }

private:
    void close();
    std::shared_ptr<ReplySlot> slot_;
};

// A tool call waiting for the page's answer.
struct Pending {
    std::string connection_id;
    base::SteadyTime deadline;
    ReplySender reply;
};

// The lock-protected interior. Read and written only through McpState::with.
struct Inner {
    Settings settings;
    std::vector<json::Json> tools;
    std::optional<std::string> registered_user;
    std::optional<base::SteadyTime> heartbeat;
    std::optional<std::string> last_error;
    std::map<std::string, Pending> pending;             // request id -> waiting call
    std::map<std::string, std::string> sessions;        // MCP session id -> connection id
    std::map<std::string, std::string> peers;           // MCP session id -> connection id
    std::map<std::string, std::int64_t> last_used;      // connection id -> Unix ms
    std::map<std::string, base::SteadyTime> last_activity;  // connection id -> monotonic time
    std::map<std::string, std::size_t> open_streams;    // connection id -> open event streams
    std::shared_ptr<CancelToken> server_token;
    std::shared_ptr<ServerTask> server_task;
    // Reach into the running server (set by its start): a message on a session's event stream,
    // the end of every session, and the end of one connection's sessions. Each only posts work
    // to the server, so they may be called under the lock.
    std::function<void(const std::string& session, const json::Json& message)> notify_session;
    std::function<void()> end_sessions;
    std::function<void(const std::string& connection_id)> end_sessions_of;

    // Whether the registration is present and at most kHeartbeatLifetime old at `now`.
    bool registered_at(base::SteadyTime now) const;
    // The registered user's connection `id`, or the lookup failure (see McpState::connection).
    Result<Connection> connection(std::string_view id, base::SteadyTime now) const;
    // Empties the pending calls and the sessions and cancels the running server.
    void stop_serving();
};

// A cheap handle: copies share one interior and one clock.
class McpState {
public:
    // Never fails: a missing, unreadable or invalid settings file gives the defaults
    // (disabled, port 0, no connections). Starts nothing. `clock` outlives every copy.
    static McpState create(std::filesystem::path settings_path, std::filesystem::path journal_path,
                           base::Clock& clock = base::SystemClock::instance());

    const std::filesystem::path& settings_path() const { return settings_path_; }
    const std::filesystem::path& journal_path() const { return journal_path_; }
    base::Clock& clock() const { return *clock_; }
    Settings settings() const;

    // Serialises server starts; nothing else takes it.
    std::mutex& start_gate() const { return shared_->start_gate; }

    // Runs `f` with the interior under the lock; keep it short and never wait inside.
    template <class F>
    decltype(auto) with(F&& f) const {
        std::lock_guard lock(shared_->mutex);
        return f(shared_->inner);
    }

    // Writes `settings` to the settings file through "mcp.tmp" beside it, flushed to disk before
    // the rename. Takes no lock and changes nothing in memory. Fails with kSaveFailed.
    Result<void> persist(const Settings& settings) const;

    // The registered user's connection with this identifier. Fails with kUnavailable when the
    // server is disabled or the registration is missing or older than 30 seconds, and with
    // kRevoked when the registered user has no such connection.
    Result<Connection> connection(std::string_view id) const;

    // Stops serving agents at once: the registration ends, waiting calls end as interrupted,
    // sessions are forgotten and the running server is told to stop. Never fails, never waits,
    // keeps the settings, the catalogue and the activity tables; the file is not written.
    void suspend();

private:
    struct Shared {
        std::mutex mutex;
        Inner inner;
        std::mutex start_gate;
    };

    std::filesystem::path settings_path_;
    std::filesystem::path journal_path_;
    base::Clock* clock_ = nullptr;
    std::shared_ptr<Shared> shared_;
};

}  // namespace talvoy::mcp
