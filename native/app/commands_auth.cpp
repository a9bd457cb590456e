// Sign-in and the hosted-backend session.
#include "app/commands.h"
#include "app/placeholder.h"

namespace talvoy::app {
namespace {

struct AuthConfig {
    std::string deployment_url;
};

Result<AuthConfig> read_auth_config(const json::Json& value) {
    json::RecordReader r(value, "AuthConfig", {"deploymentUrl"});
    AuthConfig out;
    r.required("deploymentUrl", out.deployment_url);
    return r.finish(std::move(out));
}

}  // namespace

void add_auth_commands(CommandTable& t) {
    t.add("auth_start", Mode::Async, not_available({value("input")}));
    t.add("auth_handle_callback", Mode::Async, not_available({value("input")}));
    t.add("auth_get_current_user", Mode::Async, not_available({record("config", read_auth_config)}));
    t.add("auth_get_access_token", Mode::Async,
          not_available({record("config", read_auth_config), optional(boolean("forceRefreshToken"))}));
    t.add("auth_sign_out", Mode::Async, not_available({record("config", read_auth_config)}));
}

}  // namespace talvoy::app
