// The bodies of the sign-in commands: start a sign-in in the system browser, complete it from the
// callback URL, sign out, and answer the current user and access token. The command layer reads
// the arguments, supplies the services and turns failures into the command's error text.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "oauth/auth_client.h"
#include "oauth/checks.h"
#include "oauth/records.h"
#include "oauth/session_store.h"
#include "plugins/opener.h"

namespace talvoy::oauth {

// Runs `use` while holding the lock of the process's one AuthClient.
using WithClient = std::function<void(const std::function<void(AuthClient&)>& use)>;

struct SignInServices {
    WithClient with_client;
    SessionStore& sessions;
    plugins::Opener* opener = nullptr;  // the system browser; needed by auth_start only
};

struct StartAuthInput {
    std::string provider;
    AuthConfig config;
};

struct AuthCallbackInput {
    std::string url;
    AuthConfig config;
};

Result<StartAuthInput> read_start_auth_input(const json::Json& value);
Result<AuthCallbackInput> read_auth_callback_input(const json::Json& value);

// auth_start: asks the backend for the provider's authorization URL, keeps the pending sign-in
// and opens the URL in the browser.
Result<void> start_sign_in(const SignInServices& services, const StartAuthInput& input);
// auth_handle_callback: exchanges the callback's code, stores the session, answers the user.
Result<AuthUser> handle_callback(const SignInServices& services, const AuthCallbackInput& input);
// auth_sign_out: `suspend_mcp` first (the local MCP server stops serving at once), then the
// pending item, the backend session and the stored session.
Result<void> sign_out(const SignInServices& services, const AuthConfig& config,
                      const std::function<void()>& suspend_mcp);
// auth_get_current_user: the stored user, or nothing when nobody is signed in.
Result<std::optional<AuthUser>> current_user(const SignInServices& services, const AuthConfig& config);
// auth_get_access_token: the access token, refreshed first when due or forced.
Result<std::optional<std::string>> access_token(const SignInServices& services, const AuthConfig& config,
                                                bool force_refresh);

}  // namespace talvoy::oauth
