/*
 * Carries out the sign-in commands by joining the session store, the one AuthClient and the
 * browser opener. Work on the client goes through with_client, under the lock that the caller
 * supplies. A sign-in spans two commands: start_sign_in saves the pending item, and
 * handle_callback takes it and exchanges the code. The user and token queries and sign_out preload
 * the stored session before they take the client lock.
 */
#include "oauth/sign_in.h"

#include "base/blocking.h"
#include "base/record.h"

namespace talvoy::oauth {
namespace {

template <class T>
Result<T> with_client(const SignInServices& services, const std::function<Result<T>(AuthClient&)>& work) {
    // Holds the result until the callback has made one. services.with_client must run the callback
    // before it returns, because *out is read right after.
    std::optional<Result<T>> out;
    base::BlockingScope waiting;  // the lock may be held through network waits
    services.with_client([&](AuthClient& client) { out.emplace(work(client)); });
    return std::move(*out);
}

Result<std::optional<StoredSession>> checked_session(const SignInServices& services, const AuthConfig& config,
                                                     bool force) {
    // Filling the cache before the lock is taken means a store that waits for the user's
    // permission doesn't hold up others who need the client.
    services.sessions.preload_session();
    return with_client<std::optional<StoredSession>>(
        services, [&](AuthClient& client) { return client.valid_session(services.sessions, config, force); });
}

}  // namespace

Result<StartAuthInput> read_start_auth_input(const json::Json& value) {
    json::RecordReader r(value, "struct StartAuthInput", {"provider", "config"});
    StartAuthInput out;
    r.required("provider", out.provider);
    r.required("config", out.config, read_auth_config);
    return r.finish(std::move(out));
}

Result<AuthCallbackInput> read_auth_callback_input(const json::Json& value) {
    json::RecordReader r(value, "struct AuthCallbackInput", {"url", "config"});
    AuthCallbackInput out;
    r.required("url", out.url);
    r.required("config", out.config, read_auth_config);
    return r.finish(std::move(out));
}

Result<void> start_sign_in(const SignInServices& services, const StartAuthInput& input) {
    TALVOY_TRY(BeginResult begun, with_client<BeginResult>(services, [&](AuthClient& client) {
                   return client.begin(services.sessions, input.config, input.provider, std::string(kRedirectTarget));
               }));
    // Saved before the browser opens, because the callback needs the item and can arrive soon
    // after. If opening fails the item stays, and a page opened by other means can still complete
    // the sign-in.
    TALVOY_CHECK(services.sessions.save_pending(begun.pending));
    if (!services.opener || !services.opener->open(begun.authorization_url))
        return fail("Could not open the system browser");
    return {};
}

Result<AuthUser> handle_callback(const SignInServices& services, const AuthCallbackInput& input) {
    // A bad URL is refused before take_pending, so it doesn't use up the attempt. Once taken, the
    // item is spent even if the exchange fails.
    TALVOY_CHECK(validate_callback(input.url));
    auto pending = services.sessions.take_pending();
    if (!pending) return fail("No authentication attempt is in progress");
    return with_client<AuthUser>(services, [&](AuthClient& client) {
        return client.exchange_callback(services.sessions, input.config, input.url, *pending);
    });
}

Result<void> sign_out(const SignInServices& services, const AuthConfig& config,
                      const std::function<void()>& suspend_mcp) {
    // An empty function is allowed. The result of deleting the pending item is ignored, so a
    // failure there doesn't stop the sign-out.
    if (suspend_mcp) suspend_mcp();
    (void)services.sessions.delete_pending();
    services.sessions.preload_session();
    return with_client<void>(services, [&](AuthClient& client) { return client.sign_out(services.sessions, config); });
}

Result<std::optional<AuthUser>> current_user(const SignInServices& services, const AuthConfig& config) {
    TALVOY_TRY(auto session, checked_session(services, config, false));
    // Having no session is a success with an empty value, not an error.
    if (!session) return std::optional<AuthUser>();
    return std::optional<AuthUser>(std::move(session->user));
}

Result<std::optional<std::string>> access_token(const SignInServices& services, const AuthConfig& config,
                                                bool force_refresh) {
    TALVOY_TRY(auto session, checked_session(services, config, force_refresh));
    if (!session) return std::optional<std::string>();
    return std::optional<std::string>(std::move(session->access_token));
}

}  // namespace talvoy::oauth
