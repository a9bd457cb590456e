// Sign-in and the hosted-backend session.
#include "app/commands.h"
#include "app/native_state.h"
#include "mcp/mcp_state.h"
#include "oauth/sign_in.h"

namespace talvoy::app {
namespace {

constexpr const char* kVaultUnavailable = "Credential vault is unavailable";

// The sign-in services of the process, borrowed from the managed state for one call.
struct SignIn {
    // This pointer keeps alive what services borrows: the session store, the opener and the auth
    // client. It is declared first so that it is destroyed last; keep that order.
    std::shared_ptr<NativeState> state;
    oauth::SignInServices services;
};

Result<SignIn> sign_in_of(const Invocation& call) {
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    // Sign-in needs the session store, which is dereferenced below, so its absence ends the call
    // with the vault message.
    if (!state->sessions) return fail(kVaultUnavailable);
    // The callback captures a raw pointer, and ownership stays with SignIn::state. Moving the
    // shared pointer into the result does not move the object it points to, so the address stays
    // valid.
    NativeState* native = state.get();
    oauth::WithClient with_client = [native](const std::function<void(oauth::AuthClient&)>& use) {
        // The client is lent to the callback inside auth.with, so code using it must not keep the
        // reference afterwards.
        native->auth.with([&](oauth::AuthClient& client) { use(client); });
    };
    oauth::SignInServices services{std::move(with_client), *state->sessions, state->opener.get()};
    return SignIn{std::move(state), std::move(services)};
}

Result<oauth::AuthConfig> config_of(const Invocation& call) {
    return call.arg<oauth::AuthConfig>("config", oauth::read_auth_config);
}

Result<Reply> auth_start(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<oauth::StartAuthInput>("input", oauth::read_start_auth_input));
    TALVOY_TRY(SignIn sign_in, sign_in_of(call));
    TALVOY_CHECK(oauth::start_sign_in(sign_in.services, input));
    return nullptr;
}

Result<Reply> auth_handle_callback(Invocation& call) {
    TALVOY_TRY(auto input, call.arg<oauth::AuthCallbackInput>("input", oauth::read_auth_callback_input));
    TALVOY_TRY(SignIn sign_in, sign_in_of(call));
    TALVOY_TRY(oauth::AuthUser user, oauth::handle_callback(sign_in.services, input));
    return oauth::to_json(user);
}

Result<Reply> auth_sign_out(Invocation& call) {
    // The configuration and the MCP state are obtained first, because suspending needs the MCP
    // state and signing out needs the configuration.
    TALVOY_TRY(auto config, config_of(call));
    TALVOY_TRY(auto mcp, call.state<mcp::McpState>("mcpState"));
    // The MCP server stops serving agents before anything else, even when sign-in cannot go on.
    mcp->suspend();
    TALVOY_TRY(SignIn sign_in, sign_in_of(call));
    // The callback passed here does nothing, since the MCP server has already been suspended
    // above.
    TALVOY_CHECK(oauth::sign_out(sign_in.services, config, [] {}));
    return nullptr;
}

Result<Reply> auth_get_current_user(Invocation& call) {
    TALVOY_TRY(auto config, config_of(call));
    TALVOY_TRY(SignIn sign_in, sign_in_of(call));
    TALVOY_TRY(auto user, oauth::current_user(sign_in.services, config));
    // Being signed out is not an error: the reply is null, and a user object is sent only when
    // there is one.
    if (!user) return nullptr;
    return oauth::to_json(*user);
}

Result<Reply> auth_get_access_token(Invocation& call) {
    TALVOY_TRY(auto config, config_of(call));
    TALVOY_TRY(auto force, call.optional_arg<bool>("forceRefreshToken"));
    TALVOY_TRY(SignIn sign_in, sign_in_of(call));
    // An omitted forceRefreshToken counts as false, so a refresh is forced only when the caller
    // sends true.
    TALVOY_TRY(auto token, oauth::access_token(sign_in.services, config, force.value_or(false)));
    if (!token) return nullptr;
    return json::Json(*token);
}

}  // namespace

void add_auth_commands(CommandTable& t) {
    t.add("auth_start", Mode::Async, auth_start, {"input"});
    t.add("auth_handle_callback", Mode::Async, auth_handle_callback, {"input"});
    t.add("auth_get_current_user", Mode::Async, auth_get_current_user, {"config"});
    t.add("auth_get_access_token", Mode::Async, auth_get_access_token, {"config", "forceRefreshToken"});
    t.add("auth_sign_out", Mode::Async, auth_sign_out, {"config"});
}

}  // namespace talvoy::app
