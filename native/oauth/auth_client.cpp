/*
 * Drives sign-in, token refresh and sign-out over one backend connection kept between calls. An
 * exchange fixes its deadline first and passes it through connect to the backend call, so opening
 * and calling share one time budget. begin yields an authorization URL and a verifier;
 * exchange_callback trades the returned code and that verifier for tokens, loads the user and only
 * then stores the session. valid_session later reads that session and hands it to refresh when it
 * is near expiry. The connection and its URL are set and cleared together.
 */
#include "oauth/auth_client.h"

#include "base/blocking.h"

namespace talvoy::oauth {
namespace {

using Status = FunctionOutcome::Status;

// refresh compares an error with this exact text to tell a rejection from a transport failure, so
// no other failure of action may use the same wording.
constexpr const char* kRejected = "Convex rejected the authentication request";

// A function's result as JSON; the backend's own error text never reaches the caller.
Result<json::Json> function_json(const FunctionOutcome& outcome) {
    if (outcome.status == Status::function_error) return fail(kRejected);
    return outcome.value;
}

// The token's own expiry wins. Without a readable one the lifetime counts from now: at second 1000
// the result is 1000 + 900 = 1900.
std::uint64_t expiry_of(const std::string& access_token, SessionStore& sessions) {
    if (auto exp = jwt_expiry(access_token)) return *exp;
    return sessions.now_seconds() + kDefaultTokenLifetimeSeconds;
}

}  // namespace

Deadline AuthClient::deadline_from_now() const { return std::chrono::steady_clock::now() + settings_.call_limit; }

void AuthClient::reset() {
    connection_.reset();
    url_.reset();
}

Result<BackendConnection*> AuthClient::connect(const AuthConfig& config, Deadline deadline) {
    TALVOY_TRY(std::string url, validate_config(config));
    // Both sides are normalised by validate_config, so an address that differs only in a trailing
    // slash reuses the open connection.
    if (url_ == url) {
        if (!connection_) return fail("Convex client is unavailable");
        return connection_.get();
    }
    // The caller's deadline can only shorten the wait: opening gets at most one call limit from
    // this point.
    const Deadline limit = std::min(deadline, deadline_from_now());
    base::BlockingScope waiting;
    TALVOY_TRY(auto connection, BackendConnection::open(url, settings_, limit));
    // Reached only after a successful open, so a failure above leaves the old connection and URL
    // as a matching pair.
    connection_ = std::move(connection);
    url_ = std::move(url);
    return connection_.get();
}

Result<json::Json> AuthClient::action(const AuthConfig& config, const json::Json& args) {
    // Taken before connecting, so opening eats into the same limit: with 15 seconds, an opening of
    // 4 leaves 11 for the call.
    const Deadline deadline = deadline_from_now();
    TALVOY_TRY(BackendConnection * connection, connect(config, deadline));
    base::BlockingScope waiting;
    const auto outcome = connection->call(FunctionKind::action, "auth:signIn", args, deadline);
    if (outcome.status == Status::timed_out) {
        reset();
        return fail("Convex authentication request timed out");
    }
    if (outcome.status == Status::undelivered) return fail("Convex authentication request failed");
    return function_json(outcome);
}

Result<AuthUser> AuthClient::load_authenticated_user(const AuthConfig& config, const std::string& access_token,
                                                     Deadline deadline) {
    TALVOY_TRY(BackendConnection * connection, connect(config, deadline));
    // Must come before both calls below, since the backend decides by this token whose profile and
    // workspace they concern.
    connection->set_auth(access_token);
    base::BlockingScope waiting;
    const auto me = connection->call(FunctionKind::query, "users:me", json::Json::object(), deadline);
    if (me.status == Status::timed_out) return fail("Convex sign-in request timed out");
    if (me.status == Status::undelivered) return fail("Could not load the signed-in user");
    TALVOY_TRY(json::Json profile_json, function_json(me));
    auto profile = read_convex_user(profile_json);
    if (!profile) return fail("Convex returned an invalid user profile");

    // Runs under the same deadline as the query above: if that took 10 of 15 seconds, 5 remain
    // here.
    const auto workspace =
        connection->call(FunctionKind::mutation, "users:ensurePersonalWorkspace", json::Json::object(), deadline);
    if (workspace.status == Status::timed_out) return fail("Convex sign-in request timed out");
    if (workspace.status == Status::undelivered) return fail("Could not initialize the personal workspace");
    // Only the failure counts here; the value the mutation returns is dropped and the user comes
    // from the profile.
    TALVOY_CHECK(function_json(workspace));
    return user_from_profile(*profile);
}

void AuthClient::backend_sign_out(const AuthConfig& config, const std::string& access_token) {
    const Deadline deadline = deadline_from_now();
    auto connection = connect(config, deadline);
    if (!connection) {
        // A refused address or a quick connection failure keeps the current connection; only a
        // spent deadline clears it.
        if (std::chrono::steady_clock::now() >= deadline) reset();
        return;
    }
    (*connection)->set_auth(access_token);
    base::BlockingScope waiting;
    // An action: the backend's sign-out ends the session server-side only when run as one.
    const auto outcome = (*connection)->call(FunctionKind::action, "auth:signOut", json::Json::object(), deadline);
    (*connection)->set_auth(std::nullopt);
    // Stays last, because reset destroys the connection that the pointer above refers to.
    if (outcome.status == Status::timed_out) reset();
}

Result<std::optional<StoredSession>> AuthClient::valid_session(SessionStore& sessions, const AuthConfig& config,
                                                               bool force) {
    TALVOY_TRY(auto stored, sessions.load_session());
    if (!stored) return std::optional<StoredSession>();
    TALVOY_TRY(std::string url, validate_config(config));
    // Checked before any refresh, so a refresh token is not sent to a deployment other than the
    // one its session's issuer names.
    if (!issued_for(stored->access_token, url)) return std::optional<StoredSession>();
    // With an expiry of 1000, second 939 still returns the stored session (1000 > 999), while
    // second 940 refreshes (1000 > 1000 is false).
    if (!force && stored->expires_at > sessions.now_seconds() + kRefreshMarginSeconds) return stored;
    return refresh(sessions, config, *stored);
}

Result<std::optional<StoredSession>> AuthClient::refresh(SessionStore& sessions, const AuthConfig& config,
                                                         const StoredSession& session) {
    json::Json args = json::Json::object();
    args["refreshToken"] = session.refresh_token;
    auto answer = action(config, args);
    if (!answer) {
        // A time-out or lost connection says nothing about the session, so it stays stored and the
        // error is passed on.
        if (answer.error() != kRejected) return answer.failure();
        (void)sessions.forget_session();
        return std::optional<StoredSession>();
    }
    // A refresh answered without tokens means the backend no longer accepts the refresh token.
    if (answer->is_object() && answer->contains("tokens") && (*answer)["tokens"].is_null()) {
        (void)sessions.forget_session();
        return std::optional<StoredSession>();
    }
    auto tokens = read_token_response(*answer);
    if (!tokens) return fail("Convex returned an invalid refresh response");
    // The refresh response carries tokens only, so the user is copied from the old session.
    StoredSession renewed{tokens->token, tokens->refresh_token, expiry_of(tokens->token, sessions), session.user};
    // A failed save fails the refresh, so no caller receives renewed tokens that the store did not
    // accept.
    TALVOY_CHECK(sessions.save_session(renewed));
    return std::optional<StoredSession>(std::move(renewed));
}

Result<BeginResult> AuthClient::begin(SessionStore& sessions, const AuthConfig& config, const std::string& provider,
                                      const std::string& redirect_to) {
    TALVOY_CHECK(check_provider(provider));
    json::Json args = json::Json::object();
    args["provider"] = provider;
    args["params"] = json::Json::object();
    args["params"]["redirectTo"] = redirect_to;
    TALVOY_TRY(json::Json answer, action(config, args));
    auto response = read_begin_response(answer);
    if (!response) return fail("Convex returned an invalid authorization response");
    TALVOY_CHECK(validate_authorization_url(response->redirect));
    // The caller has to keep the pending part until the callback arrives, because
    // exchange_callback sends its verifier along with the code.
    return BeginResult{response->redirect, PendingAuth{response->verifier, sessions.now_seconds()}};
}

Result<AuthUser> AuthClient::exchange_callback(SessionStore& sessions, const AuthConfig& config,
                                               const std::string& callback_url, const PendingAuth& pending) {
    TALVOY_TRY(std::string code, validate_callback(callback_url));
    json::Json args = json::Json::object();
    args["params"] = json::Json::object();
    args["params"]["code"] = code;
    args["verifier"] = pending.verifier;
    TALVOY_TRY(json::Json answer, action(config, args));
    auto tokens = read_token_response(answer);
    if (!tokens) return fail("Convex returned an invalid token response");

    // Loading the user gets a fresh call limit, separate from the one the token exchange has just
    // used.
    const Deadline deadline = deadline_from_now();
    auto user = load_authenticated_user(config, tokens->token, deadline);
    if (!user) {
        // A failure that arrives after the deadline is reported as a time-out whatever its text,
        // for instance when opening the connection used up the time.
        if (user.error() != "Convex sign-in request timed out" && std::chrono::steady_clock::now() < deadline)
            return user.failure();
        reset();
        return fail("Convex sign-in request timed out");
    }
    // Built only once the user is known, so a failed profile or workspace call leaves no
    // half-finished sign-in in the store.
    const StoredSession session{tokens->token, tokens->refresh_token, expiry_of(tokens->token, sessions), *user};
    TALVOY_CHECK(sessions.save_session(session));
    return std::move(*user);
}

Result<void> AuthClient::sign_out(SessionStore& sessions, const AuthConfig& config) {
    // A store that cannot be read ends the sign-out here, before the backend is asked and before
    // anything is forgotten.
    TALVOY_TRY(auto stored, sessions.load_session());
    if (stored) backend_sign_out(config, stored->access_token);
    return sessions.forget_session();
}

}  // namespace talvoy::oauth
