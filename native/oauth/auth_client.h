// The client of the hosted backend used for sign-in and the current user: the native side's
// only path to the backend. It keeps one connection, to the last deployment it was asked for,
// and drops it whenever a call runs out of time so the next call connects afresh. Callers hold
// the process's lock around the client for the whole of each exchange.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "oauth/backend_connection.h"
#include "oauth/checks.h"
#include "oauth/records.h"
#include "oauth/session_store.h"

namespace talvoy::oauth {

// A stored session whose access token expires within this margin is refreshed before use.
inline constexpr std::uint64_t kRefreshMarginSeconds = 60;
// The lifetime given to an access token that carries no expiry.
inline constexpr std::uint64_t kDefaultTokenLifetimeSeconds = 900;

struct BeginResult {
    std::string authorization_url;
    PendingAuth pending;
};

class AuthClient {
public:
    // Not connected to any backend deployment until sign-in gives it one.
    AuthClient() = default;
    explicit AuthClient(BackendSettings settings) : settings_(std::move(settings)) {}

    // Applies to connections opened from now on.
    void set_settings(BackendSettings settings) { settings_ = std::move(settings); }
    const BackendSettings& settings() const { return settings_; }

    bool connected() const { return connection_ != nullptr; }
    const std::optional<std::string>& deployment_url() const { return url_; }

    // The connection to the configured deployment, opened when the deployment differs from the
    // current one. A failed open keeps the current connection.
    Result<BackendConnection*> connect(const AuthConfig& config, Deadline deadline);
    // Drops the connection and forgets the deployment.
    void reset();

    // Runs "auth:signIn" with `args`, connecting first, all within one call limit.
    Result<json::Json> action(const AuthConfig& config, const json::Json& args);
    // "users:me" and "users:ensurePersonalWorkspace" as the holder of `access_token`; the
    // connection keeps the token afterwards.
    Result<AuthUser> load_authenticated_user(const AuthConfig& config, const std::string& access_token,
                                             Deadline deadline);
    // Best effort, within one call limit: ends the token's session at the backend. Nothing is
    // reported; a time-out resets the client.
    void backend_sign_out(const AuthConfig& config, const std::string& access_token);

    // The stored session, refreshed when it expires within the margin or when forced. A refresh
    // the backend rejects forgets the session (no session, not a failure); a session whose token
    // names another deployment reads as no session and is kept.
    Result<std::optional<StoredSession>> valid_session(SessionStore& sessions, const AuthConfig& config,
                                                       bool force);
    Result<std::optional<StoredSession>> refresh(SessionStore& sessions, const AuthConfig& config,
                                                 const StoredSession& session);

    // The steps of the sign-in commands that need the backend.
    Result<BeginResult> begin(SessionStore& sessions, const AuthConfig& config, const std::string& provider,
                              const std::string& redirect_to);
    Result<AuthUser> exchange_callback(SessionStore& sessions, const AuthConfig& config,
                                       const std::string& callback_url, const PendingAuth& pending);
    Result<void> sign_out(SessionStore& sessions, const AuthConfig& config);

private:
    Deadline deadline_from_now() const;

    BackendSettings settings_;
    std::optional<std::string> url_;
    std::unique_ptr<BackendConnection> connection_;
};

}  // namespace talvoy::oauth
